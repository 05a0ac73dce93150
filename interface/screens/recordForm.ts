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

// Why a save was refused for a date field: its typed text names no day, or it is required and
// empty.
type DateRefusal = 'invalid' | 'required';

// `onClose` resets what a screen keeps beside the form (its tab, a file chooser) whenever the
// form closes, a successful save included. `requiredDates` names the date fields a record
// cannot be stored without, each with the text that says so.
export function useRecordForm<V>(
  empty: V,
  { onClose, requiredDates = {} }: { onClose?: () => void; requiredDates?: Partial<Record<DateKey<V>, string>> } = {},
) {
  const [isOpen, setOpen] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [values, setValues] = useState<V>(empty);
  const [errorText, setErrorText] = useState('');
  // Whether the banner tells the refused dates: it goes once none is refused any more.
  const [bannerTellsDates, setBannerTellsDates] = useState(false);
  const [saving, setSaving] = useState(false);
  // Advanced on every opening and closing, so that a save ending after the form was closed
  // or opened again leaves the form as it now is.
  const session = useRef(0);
  // The date fields whose typed text names no day; and the ones a save was refused for, which
  // show the error beside the field until their text names a day, or, a required one, until
  // something is typed into it.
  const invalidDates = useRef(new Set<string>());
  const [refusedDates, setRefusedDates] = useState<ReadonlyMap<string, DateRefusal>>(new Map());
  const { t } = useTranslation();
  const invalidDateText = t('validation.invalidDate');
  const refusalText = (key: string, refusal: DateRefusal) =>
    refusal === 'invalid' ? invalidDateText : (requiredDates[key as DateKey<V>] ?? '');

  const setError = (text: string) => {
    setBannerTellsDates(false);
    setErrorText(text);
  };
  const error = bannerTellsDates && refusedDates.size === 0 ? '' : errorText;

  // Ends the refusal of the date field `key` for the reason `refusal`, when that is its reason.
  const lift = (key: string, refusal: DateRefusal) =>
    setRefusedDates((refused) => {
      if (refused.get(key) !== refusal) return refused;
      const left = new Map(refused);
      left.delete(key);
      return left;
    });

  const close = () => {
    session.current += 1;
    invalidDates.current.clear();
    setRefusedDates(new Map());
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
    setRefusedDates(new Map());
    setValues(filled);
    setEditingId(id);
    setError('');
    setOpen(true);
  };

  const update = (patch: Partial<V>) => setValues((current) => ({ ...current, ...patch }));

  // The value and callbacks of the date field `key`, and its error once a save was refused for
  // it: a typed text that names no day is never stored, a required date is never left out, and
  // every date field says so alike.
  const dateField = (key: DateKey<V>): DateFieldBinding => {
    const refusal = refusedDates.get(key);
    return {
      value: values[key] as string,
      onChange: (value) => {
        if (value !== '') lift(key, 'required');
        update({ [key]: value } as unknown as Partial<V>);
      },
      onTypedInvalid: (invalid) => {
        if (invalid) {
          invalidDates.current.add(key);
          lift(key, 'required');
        } else {
          invalidDates.current.delete(key);
          lift(key, 'invalid');
        }
      },
      error: refusal ? refusalText(key, refusal) : undefined,
    };
  };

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
    const refused = new Map<string, DateRefusal>();
    for (const key of invalidDates.current) refused.set(key, 'invalid');
    for (const key of Object.keys(requiredDates)) {
      if (!refused.has(key) && (values[key as DateKey<V>] as string).trim() === '') refused.set(key, 'required');
    }
    const [first] = refused;
    if (first) {
      setRefusedDates(refused);
      const text = refusalText(...first);
      if (tell) tell(text);
      else {
        setErrorText(text);
        setBannerTellsDates(true);
      }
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
