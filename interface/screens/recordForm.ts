// The form state of the record screens: open or closed, the record being edited (none while
// adding), the values, the text shown in the form and the saving flag, with the one way a
// form is saved; and the flag of a step that runs a while (an export).
import { useRef, useState } from 'react';

import { useTranslation } from '../i18n';
import { exportPdf } from '../reports/save';
import type { DateFieldBinding } from '../shell/ui';
import type { ReportName } from '../reports/workerProtocol';
import { storeAndReload } from './recordWrites';

// The fields of a form's values that hold texts.
type DateKey<V> = { [K in keyof V]: V[K] extends string ? K : never }[keyof V] & string;

// `onClose` resets what a screen keeps beside the form (its tab, a file chooser) whenever the
// form closes, a successful save included.
export function useRecordForm<V>(empty: V, { onClose }: { onClose?: () => void } = {}) {
  const [isOpen, setOpen] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [values, setValues] = useState<V>(empty);
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  // Advanced on every opening and closing, so that a save ending after the form was closed
  // or opened again leaves the form as it now is.
  const session = useRef(0);
  // The date fields whose typed text names no day; and of those, the ones a save was refused
  // for, which show the error beside the field until their text names a day.
  const invalidDates = useRef(new Set<string>());
  const [refusedDates, setRefusedDates] = useState<ReadonlySet<string>>(new Set());
  const { t } = useTranslation();
  const invalidDateText = t('validation.invalidDate');

  const close = () => {
    session.current += 1;
    invalidDates.current.clear();
    setRefusedDates(new Set());
    setOpen(false);
    setEditingId(null);
    setValues(empty);
    setError('');
    onClose?.();
  };

  // Blank, prefilled, or filled from the record `id` for editing.
  const open = (filled: V = empty, id: string | null = null) => {
    session.current += 1;
    invalidDates.current.clear();
    setRefusedDates(new Set());
    setValues(filled);
    setEditingId(id);
    setError('');
    setOpen(true);
  };

  const update = (patch: Partial<V>) => setValues((current) => ({ ...current, ...patch }));

  // The value and callbacks of the date field `key`, and its error once a save was refused for
  // it: a typed text that names no day is never stored, and every date field says so alike.
  const dateField = (key: DateKey<V>): DateFieldBinding => ({
    value: values[key] as string,
    onChange: (value) => update({ [key]: value } as unknown as Partial<V>),
    onTypedInvalid: (invalid) => {
      if (invalid) invalidDates.current.add(key);
      else {
        invalidDates.current.delete(key);
        setRefusedDates((refused) => {
          if (!refused.has(key)) return refused;
          const left = new Set(refused);
          left.delete(key);
          return left;
        });
      }
    },
    error: refusedDates.has(key) ? invalidDateText : undefined,
  });

  // Stores the record (an update while editing, else a create) and awaits the reload; then the
  // form closes. A failure is worded by `failureText` and shown in the form, which stays open
  // with its values. Options: `tell`, for a screen that tells failures in an alert box (told
  // even when the form has been closed meanwhile); `kept`, told the id of a stored record that
  // the open form now edits because a later step failed.
  const save = async (
    create: () => Promise<{ id: string }>,
    change: (id: string) => Promise<unknown>,
    reload: () => Promise<unknown>,
    failureText: (failure: unknown) => string,
    { tell, kept }: { tell?: (text: string) => void; kept?: (id: string) => void } = {},
  ) => {
    const current = session.current;
    if (invalidDates.current.size > 0) {
      setRefusedDates(new Set(invalidDates.current));
      if (tell) tell(invalidDateText);
      else setError(invalidDateText);
      return;
    }
    setError('');
    setSaving(true);
    try {
      await storeAndReload(editingId, create, change, reload, (id) => {
        if (session.current !== current) return;
        kept?.(id);
        setEditingId(id);
      });
      if (session.current === current) close();
    } catch (failure) {
      if (tell) tell(failureText(failure));
      else if (session.current === current) setError(failureText(failure));
    } finally {
      setSaving(false);
    }
  };

  return {
    isOpen,
    editingId,
    values,
    setValues,
    error,
    setError,
    saving,
    setSaving,
    open,
    close,
    update,
    dateField,
    save,
  };
}

// A flag set while `run`'s step runs, cleared however it ends.
export function useBusy(): [boolean, (step: () => Promise<unknown>) => Promise<void>] {
  const [busy, setBusy] = useState(false);
  const run = async (step: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await step();
    } finally {
      setBusy(false);
    }
  };
  return [busy, run];
}

// A screen's PDF export with its busy flag: the report is built on the report thread from
// the builder's name and records, saved under `fileName`, and any failure is told in
// `failureText`.
export function useReportExport(
  failureText: string,
): [boolean, (report: ReportName, args: unknown[], fileName: string) => Promise<void>] {
  const [exporting, run] = useBusy();
  const exportReport = (report: ReportName, args: unknown[], fileName: string) =>
    run(() => exportPdf({ report, args }, fileName, failureText));
  return [exporting, exportReport];
}
