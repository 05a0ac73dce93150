// A row of tabs as the keyboard expects it: one stop of the Tab order (the chosen tab), Left and
// Right to the tab before or after in the reading direction (so the other way round right to
// left), wrapping at either end, and Home and End to the first and the last. The keys move the
// focus only; Enter or Space chooses the focused tab, as a click does, so that a screen that
// drops an open form on a change of tab does not drop it on a key that only looks along the row.
import type { KeyboardEvent } from 'react';

import { focusInView, keyName } from '../utils';

const STEPS: Record<string, (index: number, last: number, forward: number) => number> = {
  ArrowRight: (index, last, forward) => (index + forward + last + 1) % (last + 1),
  ArrowLeft: (index, last, forward) => (index - forward + last + 1) % (last + 1),
  Home: () => 0,
  End: (_index, last) => last,
};

// Spread on each tab: its role, whether it is the chosen one, and its place in the Tab order.
export function tabProps(chosen: boolean) {
  return { role: 'tab', 'aria-selected': chosen, tabIndex: chosen ? 0 : -1 } as const;
}

// Spread on the element around the tabs.
export const tabListProps = {
  role: 'tablist',
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => {
    const step = STEPS[keyName(event)];
    const tab = (event.target as HTMLElement).closest<HTMLElement>('[role="tab"]');
    if (!step || !tab || !event.currentTarget.contains(tab)) return;
    const tabs = Array.from(event.currentTarget.querySelectorAll<HTMLElement>('[role="tab"]:not(:disabled)'));
    const index = tabs.indexOf(tab);
    if (index < 0) return;
    event.preventDefault();
    // Right goes forward in a row read left to right, back in one read right to left.
    const forward = getComputedStyle(event.currentTarget).direction === 'rtl' ? -1 : 1;
    focusInView(tabs[step(index, tabs.length - 1, forward)]);
  },
} as const;
