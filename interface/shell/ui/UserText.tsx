// A text the user typed (a name, a title, a note), shown apart from the text around it: its
// own direction is taken from its first strong letter, so in a right-to-left page a Latin name
// keeps its closing full stop after it, and an Arabic name in a left-to-right page its order.
import type { ReactNode } from 'react';

export function UserText({ children, className }: { children: ReactNode; className?: string }) {
  return <bdi className={className}>{children}</bdi>;
}
