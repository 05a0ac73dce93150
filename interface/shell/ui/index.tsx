// The small controls every screen shares: the modal frames, error banners, the spinner, field
// labels and the texts a failure is shown with.
import { useRef, type ReactNode } from 'react';
import { AlertCircle, Loader2, X } from 'lucide-react';

import { useModalDialog, type ModalDialog } from '../useModalDialog';
import { useScrollRegion } from './scrollRegion';
import { labelClass } from './looks';
import { UserText } from './UserText';

export { errorMessageOr, errorOrCoreMessageOr, failureText } from './failure';
export * from './looks';

export function Spinner({ className = 'h-4 w-4' }: { className?: string }) {
  return <Loader2 aria-hidden="true" className={`${className} animate-spin`} />;
}

// A banner with an alert icon, for a failure above or inside a form.
// `id`: where a field's refusal is told here, the field is described by it.
export function ErrorBanner({ text, id }: { text: string; id?: string }) {
  if (text === '') return null;
  return (
    <div
      id={id}
      role="alert"
      className="flex items-start gap-2 rounded-lg border border-red-200 bg-red-50 px-3.5 py-2.5 text-sm text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300"
    >
      <AlertCircle aria-hidden="true" className="mt-0.5 h-4 w-4 shrink-0" />
      <span>{text}</span>
    </div>
  );
}

const formErrorTones = {
  soft: 'border-red-200 bg-red-50 text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300',
  translucent: 'border-red-500/40 bg-red-500/10 text-red-600',
};
const formErrorDots = { soft: 'bg-red-500', translucent: 'bg-red-600' };

// A compact line with a red dot, for a failure of a dialog's form.
export function FormError({ text, tone = 'soft' }: { text: string; tone?: keyof typeof formErrorTones }) {
  if (!text) return null;
  return (
    <div
      role="alert"
      className={`mb-4 flex items-center gap-2 rounded-lg border px-3 py-2 text-sm ${formErrorTones[tone]}`}
    >
      <span className={`h-2 w-2 shrink-0 rounded-full ${formErrorDots[tone]}`} />
      {text}
    </div>
  );
}

export function FieldLabel({
  htmlFor,
  children,
  required,
  className = labelClass,
}: {
  htmlFor: string;
  children: ReactNode;
  required?: boolean;
  className?: string;
}) {
  return (
    <label htmlFor={htmlFor} className={className}>
      {children}
      <RequiredMark required={required} className="text-red-500" />
    </label>
  );
}

// The asterisk after a required field's label: drawn, but not read out, since the field itself
// is marked required for screen readers.
export function RequiredMark({ required, className }: { required?: boolean; className?: string }) {
  return required ? (
    <span aria-hidden="true" className={className}>
      {' *'}
    </span>
  ) : null;
}

// The backdrop of the settings dialogs, darker and more blurred.
export const blurredBackdropClass =
  'fixed inset-0 z-50 flex items-center-safe justify-center bg-black/50 p-4 backdrop-blur-sm';

const defaultBackdropClass =
  'fixed inset-0 z-50 flex items-center-safe justify-center bg-slate-900/50 p-4 backdrop-blur-[2px]';

interface ModalProps {
  dialog: ModalDialog;
  // Called for a click on the backdrop; a dialog without it stays open.
  onBackdropClick?: () => void;
  // 'click': the press and the release both land on the backdrop, so a text selection dragged
  // out of a field never closes the dialog; 'press': the press alone closes it.
  backdropGesture?: 'click' | 'press';
  widthClass?: string;
  backdropClassName?: string;
  // Replaces the look of the card entirely.
  panelClassName?: string;
  dialogAttributes?: Record<`data-${string}`, string>;
  children: ReactNode;
}

// A dialog card over a dimmed backdrop; the backdrop is the dialog element, so everything the
// dialog covers belongs to it.
export function Modal({
  dialog,
  onBackdropClick,
  backdropGesture = 'click',
  widthClass = 'max-w-lg',
  backdropClassName = defaultBackdropClass,
  panelClassName,
  dialogAttributes,
  children,
}: ModalProps) {
  const pressedOnBackdrop = useRef(false);
  return (
    // eslint-disable-next-line jsx-a11y/click-events-have-key-events, jsx-a11y/no-static-element-interactions -- the element is the dialog (its role comes with dialogProps); the click is a press on its backdrop, whose keyboard twin is Escape
    <div
      {...dialog.dialogProps}
      {...dialogAttributes}
      // A card taller than a small page scrolls with its backdrop, its top never out of reach.
      className={`${backdropClassName} overflow-y-auto outline-none`}
      onPointerDown={(event) => {
        const onBackdrop = event.target === event.currentTarget;
        pressedOnBackdrop.current = onBackdrop;
        if (onBackdrop && backdropGesture === 'press') onBackdropClick?.();
      }}
      onClick={(event) => {
        const onBackdrop = pressedOnBackdrop.current && event.target === event.currentTarget;
        pressedOnBackdrop.current = false;
        if (onBackdrop && backdropGesture === 'click') onBackdropClick?.();
      }}
    >
      <div
        className={
          panelClassName ??
          `flex max-h-[90vh] w-full ${widthClass} flex-col overflow-hidden rounded-2xl border border-border bg-card text-foreground shadow-2xl outline-none`
        }
      >
        {children}
      </div>
    </div>
  );
}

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

// A dialog with a header (icon, title, subtitle, close button), a scrolling body and a footer.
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
  const dialog = useModalDialog(true, onClose);
  const body = useScrollRegion({ 'aria-labelledby': dialog.titleProps.id });
  return (
    <Modal
      dialog={dialog}
      onBackdropClick={closeOnBackdrop ? onClose : undefined}
      backdropGesture="press"
      backdropClassName="fixed inset-0 z-50 flex items-center-safe justify-center bg-slate-900/50 p-4 dark:bg-black/70"
      panelClassName={`flex max-h-[90vh] w-full ${width === 'lg' ? 'max-w-2xl' : 'max-w-lg'} flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white shadow-2xl outline-none dark:border-slate-700 dark:bg-slate-900`}
    >
      <div className="flex items-start gap-3 border-b border-slate-100 px-6 py-4 dark:border-slate-800">
        {icon}
        <div className="min-w-0 flex-1">
          <h2 {...dialog.titleProps} className="truncate text-lg font-semibold text-slate-900 dark:text-slate-100">
            {/* The title may be a record's own title, typed in any script. */}
            <UserText>{title}</UserText>
          </h2>
          {subtitle ? (
            <p {...dialog.descriptionProps} className="mt-0.5 text-sm text-slate-500 dark:text-slate-400">
              {subtitle}
            </p>
          ) : null}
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
      {/* The focus scrolls a field into view with room round it, a text box with its first lines. */}
      <div {...body} className="flex-1 scroll-py-6 overflow-y-auto px-6 py-5 focus-visible:-outline-offset-2">
        {children}
      </div>
      {footer ? (
        // On a narrow page the footer's buttons go onto more rows rather than out of the card.
        <div className="flex flex-wrap items-center justify-end gap-3 border-t border-slate-100 bg-slate-50/60 px-6 py-4 dark:border-slate-800 dark:bg-slate-900/60">
          {footer}
        </div>
      ) : null}
    </Modal>
  );
}

export { DateField, type DateFieldBinding } from './DateField';
export { useScrollRegion } from './scrollRegion';
export { FieldError, fieldErrorAttributes, fieldErrorId } from './FieldError';
export { inRowsOf, useGridColumns, useVirtualRows } from './virtualRows';
export { threeColumnCards, VirtualCardGrid, type CardSection } from './VirtualCardGrid';
export { VirtualList } from './VirtualList';
export { VirtualTable } from './VirtualTable';
export { tabListProps, tabProps } from './tabs';
export { BackArrow, BackChevron, ForwardArrow, ForwardChevron } from './DirectionalIcons';
export { UserText } from './UserText';
