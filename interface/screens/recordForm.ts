// The form state of the record screens: open or closed, the record being edited (none while
// adding), the values, the text shown in the form and the saving flag, with the one way a
// form is saved; and the flag of a step that runs a while (an export).
import { useEffect, useEffectEvent, useRef, useState } from 'react';

import { useTranslation } from '../i18n';
import { exportPdf } from '../reports/save';
import { fieldErrorAttributes, type DateFieldBinding } from '../shell/ui';
import { useBusy } from '../shell/useBusy';
import { focusInView } from '../shell/utils';
import type { ReportName } from '../reports/workerProtocol';
import { storeAndReload } from './recordWrites';

// The fields of a form's values that hold texts.
type DateKey<V> = { [K in keyof V]: V[K] extends string ? K : never }[keyof V] & string;

// Why a save was refused for a field: a date field's typed text names no day, a required date
// is empty, or the field's own check refused its value.
type Refusal = 'invalid' | 'required' | 'checked';

// A field's check: the text that refuses its value, or null for a value the record may hold.
type Checks<V> = { [K in keyof V]?: (value: V[K]) => string | null };

// `onClose` resets what a screen keeps beside the form (its tab, a file chooser) whenever the
// form closes, a successful save included. `requiredDates` names the date fields a record
// cannot be stored without, each with the text that says so, and `requiredTexts` the text
// fields it cannot be stored without, blank or empty; `checks` the other fields whose value is
// tested before a save. A refused save marks the refused fields and puts the focus on the first.
export function useRecordForm<V>(
  empty: V,
  {
    onClose,
    requiredDates = {},
    requiredTexts = {},
    checks: otherChecks = {},
  }: {
    onClose?: () => void;
    requiredDates?: Partial<Record<DateKey<V>, string>>;
    requiredTexts?: Partial<Record<DateKey<V>, string>>;
    checks?: Checks<V>;
  } = {},
) {
  const [isOpen, setOpen] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [values, setValues] = useState<V>(empty);
  const [errorText, setErrorText] = useState('');
  // Whether the banner tells the refused fields: it goes once none is refused any more.
  const [bannerTellsRefusals, setBannerTellsRefusals] = useState(false);
  const [saving, setSaving] = useState(false);
  // Advanced on every opening and closing, so that a save ending after the form was closed
  // or opened again leaves the form as it now is.
  const session = useRef(0);
  // The date fields whose typed text names no day; and the fields a save was refused for, which
  // show the error beside the field until their text names a day, or, a required date, until
  // something is typed into it, or, a checked field, until its value passes the check.
  const invalidDates = useRef(new Set<string>());
  const [refusedFields, setRefusedFields] = useState<ReadonlyMap<string, Refusal>>(new Map());
  // A required text is checked first, as the form reads: a blank one is refused with its text.
  const checks: Checks<V> = { ...otherChecks };
  for (const [key, text] of Object.entries(requiredTexts) as [DateKey<V>, string][]) {
    const other = otherChecks[key];
    checks[key] = ((value: string) =>
      value.trim() === '' ? text : (other?.(value as V[typeof key]) ?? null)) as Checks<V>[typeof key];
  }
  const checkOrder = [
    ...Object.keys(requiredTexts),
    ...Object.keys(otherChecks).filter((key) => !(key in requiredTexts)),
  ];
  // The fields' elements by key, and a count of refused saves: after each, once the refused
  // fields are drawn, the focus goes to the first of them in the form.
  const fieldElements = useRef(new Map<string, HTMLElement>());
  const [refusals, setRefusals] = useState(0);
  const elementOf = (key: string) => (element: HTMLElement | null) => {
    if (element) fieldElements.current.set(key, element);
    else fieldElements.current.delete(key);
  };
  const { t } = useTranslation();
  const invalidDateText = t('validation.invalidDate');
  const checkOf = (key: string) => checks[key as keyof V] as ((value: unknown) => string | null) | undefined;
  const refusalText = (key: string, refusal: Refusal) => {
    if (refusal === 'invalid') return invalidDateText;
    if (refusal === 'required') return requiredDates[key as DateKey<V>] ?? '';
    return checkOf(key)?.(values[key as keyof V]) ?? '';
  };

  const setError = (text: string) => {
    setBannerTellsRefusals(false);
    setErrorText(text);
  };
  const error = bannerTellsRefusals && refusedFields.size === 0 ? '' : errorText;

  // Ends the refusal of the field `key` for the reason `refusal`, when that is its reason.
  const lift = (key: string, refusal: Refusal) =>
    setRefusedFields((refused) => {
      if (refused.get(key) !== refusal) return refused;
      const left = new Map(refused);
      left.delete(key);
      return left;
    });

  const close = () => {
    session.current += 1;
    invalidDates.current.clear();
    setRefusedFields(new Map());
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
    setRefusedFields(new Map());
    setValues(filled);
    setEditingId(id);
    setError('');
    setOpen(true);
  };

  const update = (patch: Partial<V>) => {
    for (const [key, value] of Object.entries(patch)) {
      if (checkOf(key)?.(value) === null) lift(key, 'checked');
    }
    setValues((current) => ({ ...current, ...patch }));
  };

  // The error shown under the field `key` once a save was refused for it.
  const fieldError = (key: keyof V & string): string | undefined => {
    const refusal = refusedFields.get(key);
    return refusal ? refusalText(key, refusal) : undefined;
  };

  // With the refused fields of the render that drew them.
  const focusFirstRefused = useEffectEvent(() => {
    const refused = [...fieldElements.current]
      .filter(([key, element]) => refusedFields.has(key) && element.isConnected)
      .map(([, element]) => element)
      .sort((one, other) => (one.compareDocumentPosition(other) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
    if (refused[0]) focusInView(refused[0]);
  });
  useEffect(() => {
    if (refusals > 0) focusFirstRefused();
  }, [refusals]);

  // What the field `key` (its element `id`) shows a screen reader and gives the form: whether
  // a record needs it, its refusal while one stands, and its element, for the focus.
  const fieldAttributes = (key: keyof V & string, id: string) => ({
    id,
    ref: elementOf(key),
    ...fieldErrorAttributes(id, fieldError(key), key in requiredTexts || key in requiredDates),
  });

  // The value and callbacks of the date field `key`, and its error once a save was refused for
  // it: a typed text that names no day is never stored, a required date is never left out, and
  // every date field says so alike.
  const dateField = (key: DateKey<V>): DateFieldBinding => {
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
      error: fieldError(key),
      required: key in requiredDates,
      fieldRef: elementOf(key),
    };
  };

  // The value and callbacks of the text field `key`, with its error and marks, for a shared
  // form field.
  const textField = (key: DateKey<V>) => ({
    value: values[key] as string,
    onChange: (value: string) => update({ [key]: value } as unknown as Partial<V>),
    error: fieldError(key),
    required: key in requiredTexts,
    fieldRef: elementOf(key),
  });

  // Stores the record (an update while editing, else a create) and awaits the reload; then the
  // form closes. A failure is worded by `failureText` and shown in the form, which stays open
  // with its values. Options: `tell`, for a screen that tells failures in an alert box (told
  // even when the form has been closed meanwhile; a refused field is told in the form, as on
  // every screen); `kept`, told the id of a stored record that the open form now edits because
  // a later step failed.
  const save = async (
    create: () => Promise<{ id: string }>,
    change: (id: string) => Promise<unknown>,
    reload: () => Promise<unknown>,
    failureText: (failure: unknown) => string,
    { tell, kept }: { tell?: (text: string) => void; kept?: (id: string) => void } = {},
  ) => {
    const current = session.current;
    const refused = new Map<string, Refusal>();
    for (const key of checkOrder) {
      if (typeof checkOf(key)?.(values[key as keyof V]) === 'string') refused.set(key, 'checked');
    }
    for (const key of invalidDates.current) refused.set(key, 'invalid');
    for (const key of Object.keys(requiredDates)) {
      if (!refused.has(key) && (values[key as DateKey<V>] as string).trim() === '') refused.set(key, 'required');
    }
    const [first] = refused;
    if (first) {
      setRefusedFields(refused);
      setRefusals((count) => count + 1);
      setErrorText(refusalText(...first));
      setBannerTellsRefusals(true);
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
    textField,
    fieldAttributes,
    fieldError,
    save,
  };
}

// A screen's PDF export with its busy flag: the report is built on the report thread from
// the builder's name and records, saved under `fileName`, and any failure is told in
// `failureText`. The button pressed has the focus back once it is enabled again.
export function useReportExport(
  failureText: string,
): [boolean, (report: ReportName, args: unknown[], fileName: string) => Promise<void>] {
  const [exporting, run] = useBusy(true);
  const exportReport = (report: ReportName, args: unknown[], fileName: string) =>
    run(() => exportPdf({ report, args }, fileName, failureText));
  return [exporting, exportReport];
}
