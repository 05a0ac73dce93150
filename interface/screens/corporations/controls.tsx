// Small pieces shared by the corporation, director and cap-table screens: the modal frame,
// the error banner, the spinner, field labels, failure texts and the PDF save flow.
import { useRef, type ReactNode } from 'react';
import { AlertCircle, Loader2 } from 'lucide-react';

import type { ModalDialog } from '../../shell/useModalDialog';

export function Spinner({ className = 'h-4 w-4' }: { className?: string }) {
  return <Loader2 aria-hidden="true" className={`${className} animate-spin`} />;
}

export function ErrorBanner({ text }: { text: string }) {
  if (text === '') return null;
  return (
    <div
      role="alert"
      className="flex items-start gap-2 rounded-lg border border-red-200 bg-red-50 px-3.5 py-2.5 text-sm text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300"
    >
      <AlertCircle aria-hidden="true" className="mt-0.5 h-4 w-4 shrink-0" />
      <span>{text}</span>
    </div>
  );
}

export const inputClass =
  'w-full rounded-lg border border-border bg-card px-3.5 py-2.5 text-sm text-foreground placeholder:text-muted-foreground/70 focus:border-primary focus:outline-none focus:ring-3 focus:ring-primary/10 disabled:cursor-not-allowed disabled:opacity-60';

export const labelClass = 'mb-1.5 block text-sm font-medium text-foreground';

export function FieldLabel({
  htmlFor,
  children,
  required,
}: {
  htmlFor: string;
  children: ReactNode;
  required?: boolean;
}) {
  return (
    <label htmlFor={htmlFor} className={labelClass}>
      {children}
      {required ? <span className="text-red-500"> *</span> : null}
    </label>
  );
}

export const secondaryButtonClass =
  'inline-flex items-center justify-center gap-2 rounded-lg border border-border bg-card px-4 py-2.5 text-sm font-medium text-foreground transition-colors hover:bg-muted disabled:cursor-not-allowed disabled:opacity-50';

export const iconButtonClass =
  'inline-flex h-8 w-8 items-center justify-center rounded-lg text-muted-foreground transition-colors hover:bg-muted hover:text-foreground disabled:cursor-not-allowed disabled:opacity-50';

export const dangerIconButtonClass =
  'inline-flex h-8 w-8 items-center justify-center rounded-lg text-muted-foreground transition-colors hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10 dark:hover:text-red-400 disabled:cursor-not-allowed disabled:opacity-50';

interface ModalProps {
  dialog: ModalDialog;
  onBackdropClick?: () => void;
  widthClass?: string;
  children: ReactNode;
}

// A dialog over a dimmed backdrop; the backdrop is the dialog element, so everything the dialog
// covers belongs to it. Only a click that both starts and ends on the backdrop
// counts as one on it, so a text selection dragged out of a field never closes the dialog.
export function Modal({ dialog, onBackdropClick, widthClass = 'max-w-lg', children }: ModalProps) {
  const pressedOnBackdrop = useRef(false);
  return (
    <div
      {...dialog.dialogProps}
      className="fixed inset-0 z-50 flex items-center justify-center bg-slate-900/50 p-4 outline-none backdrop-blur-[2px]"
      onPointerDown={(event) => {
        pressedOnBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={(event) => {
        const onBackdrop = pressedOnBackdrop.current && event.target === event.currentTarget;
        pressedOnBackdrop.current = false;
        if (onBackdrop) onBackdropClick?.();
      }}
    >
      <div
        className={`flex max-h-[90vh] w-full ${widthClass} flex-col overflow-hidden rounded-2xl border border-border bg-card text-foreground shadow-2xl`}
      >
        {children}
      </div>
    </div>
  );
}

// A failure as the user should read it: an error's message, the core's own text (a failed
// command arrives as a plain string), or the JSON text of anything else.
export function failureMessage(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  try {
    return JSON.stringify(failure) ?? '';
  } catch {
    return '';
  }
}

export function errorMessageOr(failure: unknown, fallback: string): string {
  return failure instanceof Error ? failure.message : fallback;
}

export { saveReport } from '../../reports/save';

export function localeOf(language: string | undefined): string {
  if (!language) return 'en';
  try {
    return Intl.getCanonicalLocales(language)[0] ?? 'en';
  } catch {
    return 'en';
  }
}
