// The pieces the governance screens draw alike: the screen's header, the empty card, a row's
// action buttons, the record form's dialog and a record's details dialog. Each screen passes
// its own texts, icon and colours.
import { Download, Eye, Pencil, Plus, Trash, type LucideIcon } from 'lucide-react';
import type { TFunction } from 'i18next';
import type { ReactNode } from 'react';

import { useTranslation } from '../../i18n';
import {
  DateField,
  FieldError,
  fieldErrorAttributes,
  FormError,
  ModalFrame,
  RequiredMark,
  Spinner,
  UserText,
  type DateFieldBinding,
} from '../../shell/ui';
import { iconButton, inputClass, labelClass, secondaryButton } from '../../shell/ui';

// The screen's coloured tile: a gradient ("from-… to-…") behind a white icon.
export function GradientTile({ icon: Icon, gradient, large }: { icon: LucideIcon; gradient: string; large?: boolean }) {
  return large ? (
    <div
      className={`flex h-12 w-12 items-center justify-center rounded-xl bg-gradient-to-br ${gradient} text-white shadow-md`}
    >
      <Icon className="h-6 w-6" />
    </div>
  ) : (
    <div
      className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-gradient-to-br ${gradient} text-white`}
    >
      <Icon className="h-5 w-5" />
    </div>
  );
}

export function ScreenHeader({
  icon,
  gradient,
  title,
  subtitle,
  children,
}: {
  icon: LucideIcon;
  gradient: string;
  title: string;
  subtitle: string;
  children?: ReactNode;
}) {
  return (
    <header className="flex flex-wrap items-center justify-between gap-4">
      <div className="flex items-center gap-4">
        <GradientTile icon={icon} gradient={gradient} large />
        <div>
          <h1 className="text-2xl font-bold text-slate-900 dark:text-slate-100">{title}</h1>
          <p className="text-sm text-slate-500 dark:text-slate-400">{subtitle}</p>
        </div>
      </div>
      {children}
    </header>
  );
}

// The header's list export and add buttons.
export function ExportAndAdd({
  exportText,
  exporting,
  canExport,
  onExport,
  addText,
  onAdd,
  primaryButtonClass,
}: {
  exportText: string;
  exporting: boolean;
  canExport: boolean;
  onExport: () => void;
  addText: string;
  onAdd: () => void;
  primaryButtonClass: string;
}) {
  return (
    <div className="flex items-center gap-3">
      <button type="button" className={secondaryButton} disabled={exporting || !canExport} onClick={onExport}>
        {exporting ? <Spinner /> : <Download className="h-4 w-4" />}
        {exportText}
      </button>
      <button type="button" className={primaryButtonClass} onClick={onAdd}>
        <Plus className="h-4 w-4" />
        {addText}
      </button>
    </div>
  );
}

export function EmptyCard({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-col items-center rounded-2xl border border-dashed border-slate-300 bg-white px-6 py-14 text-center dark:border-slate-700 dark:bg-slate-900">
      {children}
    </div>
  );
}

// The screen's body with no corporation selected.
export function NoCorporationCard({ icon: Icon, text }: { icon: LucideIcon; text: string }) {
  return (
    <EmptyCard>
      <Icon className="mb-3 h-10 w-10 text-slate-300 dark:text-slate-600" />
      <p className="text-sm text-slate-500 dark:text-slate-400">{text}</p>
    </EmptyCard>
  );
}

// The screen's body while the corporation has no record yet: an invitation to add the first.
export function FirstRecordCard({
  icon: Icon,
  tileClass,
  iconClass,
  title,
  description,
  addText,
  onAdd,
  primaryButtonClass,
}: {
  icon: LucideIcon;
  tileClass: string;
  iconClass: string;
  title: string;
  description: string;
  addText: string;
  onAdd: () => void;
  primaryButtonClass: string;
}) {
  return (
    <EmptyCard>
      <div className={`mb-4 flex h-14 w-14 items-center justify-center rounded-2xl ${tileClass}`}>
        <Icon className={`h-7 w-7 ${iconClass}`} />
      </div>
      <h3 className="text-base font-semibold text-slate-900 dark:text-slate-100">{title}</h3>
      <p className="mt-1 max-w-sm text-sm text-slate-500 dark:text-slate-400">{description}</p>
      <button type="button" className={`${primaryButtonClass} mt-5`} onClick={onAdd} data-add-record>
        <Plus className="h-4 w-4" />
        {addText}
      </button>
    </EmptyCard>
  );
}

// A row's buttons: view (where the screen has a details dialog), edit and delete, each named
// with the record's `name` for a screen reader, which hears the button without its row. The
// screen passes its `t`, so that the many rows of a long list do not each follow the language.
export function RowActions({
  t,
  name,
  className,
  onView,
  onEdit,
  onDelete,
}: {
  t: TFunction;
  name: string;
  className: string;
  onView?: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  return (
    <div className={className}>
      {onView ? (
        <button
          type="button"
          title={t('common.view')}
          aria-label={t('common.viewNamed', { name })}
          className={iconButton}
          onClick={onView}
        >
          <Eye className="h-4 w-4" />
        </button>
      ) : null}
      <button
        type="button"
        title={t('common.edit')}
        aria-label={t('common.editNamed', { name })}
        className={iconButton}
        onClick={onEdit}
      >
        <Pencil className="h-4 w-4" />
      </button>
      <button
        type="button"
        title={t('common.delete')}
        aria-label={t('common.deleteNamed', { name })}
        className={`${iconButton} hover:!bg-red-50 hover:!text-red-600 dark:hover:!bg-red-500/10`}
        onClick={onDelete}
      >
        <Trash className="h-4 w-4" />
      </button>
    </div>
  );
}

// The add or edit form in its dialog, with Cancel and the submit button in the footer. `error`
// is the form's own failure line, for the screens that show failures in the form.
export function RecordFormDialog({
  formId,
  title,
  subtitle,
  closeLabel,
  icon,
  width,
  submitText,
  primaryButtonClass,
  saving,
  error,
  onClose,
  onSubmit,
  children,
}: {
  formId: string;
  title: string;
  subtitle: string;
  closeLabel: string;
  icon: ReactNode;
  width?: 'md' | 'lg';
  submitText: string;
  primaryButtonClass: string;
  saving: boolean;
  error?: string;
  onClose: () => void;
  onSubmit: () => void;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <ModalFrame
      onClose={onClose}
      title={title}
      subtitle={subtitle}
      closeLabel={closeLabel}
      icon={icon}
      width={width}
      footer={
        <>
          <button type="button" className={secondaryButton} onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" form={formId} className={primaryButtonClass} disabled={saving}>
            {submitText}
          </button>
        </>
      }
    >
      <form
        id={formId}
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
        className="space-y-4"
      >
        {error !== undefined ? <FormError text={error} /> : null}
        {children}
      </form>
    </ModalFrame>
  );
}

// One record shown whole, with Close, its own PDF export and Edit in the footer.
export function RecordDetailsDialog({
  title,
  subtitle,
  closeLabel,
  icon,
  exportText,
  exporting,
  onExport,
  onEdit,
  onClose,
  primaryButtonClass,
  children,
}: {
  title: string;
  subtitle: string;
  closeLabel: string;
  icon: ReactNode;
  exportText: string;
  exporting: boolean;
  onExport: () => void;
  onEdit: () => void;
  onClose: () => void;
  primaryButtonClass: string;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <ModalFrame
      onClose={onClose}
      title={title}
      subtitle={subtitle}
      closeLabel={closeLabel}
      icon={icon}
      width="lg"
      footer={
        <>
          <button type="button" className={secondaryButton} onClick={onClose}>
            {t('common.close')}
          </button>
          <button type="button" className={secondaryButton} disabled={exporting} onClick={onExport}>
            {exporting ? <Spinner /> : <Download className="h-4 w-4" />}
            {exportText}
          </button>
          <button type="button" className={primaryButtonClass} onClick={onEdit}>
            <Pencil className="h-4 w-4" />
            {t('common.edit')}
          </button>
        </>
      }
    >
      <div className="space-y-5">{children}</div>
    </ModalFrame>
  );
}

export function DetailSection({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <div>
      <h3 className="mb-1.5 text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
        {heading}
      </h3>
      {children}
    </div>
  );
}

// A record's long text as typed, line breaks kept; `emptyText` in its place when there is none.
export function DetailText({ heading, text, emptyText }: { heading: string; text: string; emptyText: string }) {
  return text !== '' ? (
    <DetailSection heading={heading}>
      <p className="whitespace-pre-wrap rounded-lg bg-slate-50 p-4 text-sm leading-relaxed text-slate-800 dark:bg-slate-800/60 dark:text-slate-200">
        <UserText>{text}</UserText>
      </p>
    </DetailSection>
  ) : (
    <p className="text-sm italic text-slate-400">{emptyText}</p>
  );
}

// A meeting's or resolution's line in the accordions: the day of the month, the screen's
// marker, the record's own text and its buttons.
export function TimelineRow({
  day,
  marker,
  children,
  actions,
}: {
  day: string;
  marker: ReactNode;
  children: ReactNode;
  actions: ReactNode;
}) {
  return (
    <div className="group flex items-center gap-4 px-4 py-3 transition hover:bg-slate-50 dark:hover:bg-slate-800/50">
      <div className="flex h-11 w-11 shrink-0 items-center justify-center rounded-lg border border-slate-200 bg-slate-50 text-base font-semibold text-slate-700 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200">
        {day}
      </div>
      {marker}
      <div className="min-w-0 flex-1">{children}</div>
      {actions}
    </div>
  );
}

// A labelled text, date or long-text field of a record form; a required field's label ends in
// an asterisk, and the field is marked required for screen readers. A refused value is shown
// under the field and tied to it.
export function FormField({
  id,
  label,
  required,
  type = 'text',
  rows,
  placeholder,
  ...binding
}: DateFieldBinding & {
  id: string;
  label: string;
  required?: boolean;
  type?: 'text' | 'date';
  // A long text: a textarea of this many rows, its height adjustable.
  rows?: number;
  placeholder?: string;
}) {
  const { value, onChange, error, fieldRef } = binding;
  const needed = required;
  const marks = fieldErrorAttributes(id, error, needed);
  return (
    <div>
      <label htmlFor={id} className={labelClass}>
        {label}
        <RequiredMark required={needed} />
      </label>
      {rows !== undefined ? (
        <textarea
          ref={fieldRef}
          id={id}
          rows={rows}
          className={`${inputClass} resize-y`}
          placeholder={placeholder}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          {...marks}
        />
      ) : type === 'date' ? (
        <DateField id={id} className={inputClass} {...binding} required={needed} />
      ) : (
        <input
          ref={fieldRef}
          id={id}
          type="text"
          className={inputClass}
          placeholder={placeholder}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          {...marks}
        />
      )}
      {type === 'date' ? null : <FieldError fieldId={id} error={error} />}
    </div>
  );
}
