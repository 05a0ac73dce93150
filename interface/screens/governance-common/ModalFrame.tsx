// The frame of the governance screens' dialogs: a dimmed backdrop, a card with a header
// (icon, title, subtitle, close button), a scrolling body and a footer.
import { X } from 'lucide-react';
import type { ReactNode } from 'react';

import { useModalDialog } from '../../shell/useModalDialog';

interface ModalFrameProps {
  onClose: () => void;
  title: ReactNode;
  subtitle?: ReactNode;
  icon?: ReactNode;
  closeLabel: string;
  closeOnBackdrop?: boolean;
  footer?: ReactNode;
  width?: 'md' | 'lg';
  children: ReactNode;
}

export function ModalFrame({
  onClose,
  title,
  subtitle,
  icon,
  closeLabel,
  closeOnBackdrop = false,
  footer,
  width = 'md',
  children,
}: ModalFrameProps) {
  const { dialogProps, titleProps } = useModalDialog(true, onClose);
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-slate-900/50 p-4 dark:bg-black/70"
      onMouseDown={(event) => {
        if (closeOnBackdrop && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        {...dialogProps}
        className={`flex max-h-[90vh] w-full ${width === 'lg' ? 'max-w-2xl' : 'max-w-lg'} flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white shadow-2xl outline-none dark:border-slate-700 dark:bg-slate-900`}
      >
        <div className="flex items-start gap-3 border-b border-slate-100 px-6 py-4 dark:border-slate-800">
          {icon}
          <div className="min-w-0 flex-1">
            <h2 {...titleProps} className="truncate text-lg font-semibold text-slate-900 dark:text-slate-100">
              {title}
            </h2>
            {subtitle ? <p className="mt-0.5 text-sm text-slate-500 dark:text-slate-400">{subtitle}</p> : null}
          </div>
          <button
            type="button"
            aria-label={closeLabel}
            onClick={onClose}
            className="rounded-lg p-1.5 text-slate-400 transition hover:bg-slate-100 hover:text-slate-600 dark:hover:bg-slate-800 dark:hover:text-slate-200"
          >
            <X className="h-5 w-5" />
          </button>
        </div>
        <div className="flex-1 overflow-y-auto px-6 py-5">{children}</div>
        {footer ? (
          <div className="flex items-center justify-end gap-3 border-t border-slate-100 bg-slate-50/60 px-6 py-4 dark:border-slate-800 dark:bg-slate-900/60">
            {footer}
          </div>
        ) : null}
      </div>
    </div>
  );
}

// Shared looks of form fields and buttons.
export const fieldClass =
  'w-full rounded-lg border border-slate-300 bg-white px-3 py-2 text-sm text-slate-900 shadow-sm outline-none transition placeholder:text-slate-400 focus:border-slate-500 focus:ring-2 focus:ring-slate-200 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100 dark:focus:ring-slate-700';
export const labelClass = 'mb-1.5 block text-sm font-medium text-slate-700 dark:text-slate-300';
export const secondaryButtonClass =
  'inline-flex items-center gap-2 rounded-lg border border-slate-300 bg-white px-4 py-2 text-sm font-medium text-slate-700 shadow-sm transition hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700';
export const iconButtonClass =
  'rounded-lg p-1.5 text-slate-400 transition hover:bg-slate-100 hover:text-slate-700 dark:hover:bg-slate-800 dark:hover:text-slate-200';

export function FormError({ text }: { text: string }) {
  if (!text) return null;
  return (
    <div
      role="alert"
      className="mb-4 flex items-center gap-2 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300"
    >
      <span className="h-2 w-2 shrink-0 rounded-full bg-red-500" />
      {text}
    </div>
  );
}
