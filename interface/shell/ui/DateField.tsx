// The one date field of every form. Where the engine's own date field takes typed dates
// (Chromium) it is that field, which tells the form when its typed day names no day. WebKit's
// date field takes a date only from its calendar, so there the field is a text field that reads
// the interface language's short form and "YYYY-MM-DD", beside a button that opens the
// calendar of a hidden date field, seeded with the day typed so far. Both take a typed year of
// four digits from 1000 on; the day the form gave is kept as it is, whatever its year. A date
// pasted in the language's short form or as "YYYY-MM-DD" is taken in both; any other pasted
// text is refused at the field.
import { useRef, useState, type ClipboardEvent } from 'react';
import { CalendarDays } from 'lucide-react';

import { useTranslation } from '../../i18n';
import { focusInView } from '../utils';
import { FieldError, fieldErrorAttributes } from './FieldError';
import { isStoredDate, isTypedDate, readTypedDate, sampleDate, showStoredDate } from './dateText';

// The day a pasted text names, as a typed one; null when it names none.
const pastedDay = (event: ClipboardEvent<HTMLInputElement>, locale: string | undefined) => {
  const day = readTypedDate(event.clipboardData.getData('text'), locale);
  return day === '' ? null : day;
};

// Decided once for the page: WebKit's engine carries "AppleWebKit" without Chromium's "Chrome"
// (or "HeadlessChrome").
const typedIntoNativeField =
  typeof navigator === 'undefined' ||
  !/AppleWebKit\//.test(navigator.userAgent) ||
  /Chrome\//.test(navigator.userAgent);

export interface DateFieldBinding {
  // "YYYY-MM-DD", empty, or while typed text names no day, that text (the engine's own field:
  // empty).
  value: string;
  onChange: (value: string) => void;
  // Told whether the typed text names no day; a form does not store such a text.
  onTypedInvalid?: (invalid: boolean) => void;
  // The field's own error, shown under it and tied to it for screen readers.
  error?: string;
  // A field a record cannot be stored without, so marked for screen readers.
  required?: boolean;
  // Given the field's element, for the form to put the focus on it when it refuses its value.
  fieldRef?: (element: HTMLElement | null) => void;
}

type DateFieldProps = DateFieldBinding & { id: string; className: string; disabled?: boolean };

export function DateField(props: DateFieldProps) {
  const { id, error } = props;
  const { 'aria-describedby': describedBy } = fieldErrorAttributes(id, error);
  return (
    <>
      {typedIntoNativeField ? (
        <NativeDateField {...props} describedBy={describedBy} />
      ) : (
        <TypedDateField {...props} describedBy={describedBy} />
      )}
      <FieldError fieldId={id} error={error} />
    </>
  );
}

// Chromium's own field. A typed day that does not exist, or a day typed only in part, leaves
// its value empty and sets `validity.badInput`; while the value stays empty it may send no
// input event at all, so the field is read again after every key and when it loses the focus.
// Its year part takes up to six digits, and a fifth one gives a value such as "20233-03-15"
// with no bad input: a value that is no stored date (a year outside 0001-9999) is refused too,
// as the typed field refuses it. It pads a year of one to three digits ("12" is "0012"), so once
// its value has left the day the form gave (a key typed over it), a year below 1000 is refused;
// the day the form gave is kept as it is while nothing is typed over it. The field itself drops
// a paste: a pasted day is set as if typed, and a paste that names none marks the field until
// a key is typed in it.
function NativeDateField({
  value,
  onChange,
  onTypedInvalid,
  error,
  required,
  fieldRef,
  describedBy,
  ...field
}: DateFieldProps & { describedBy?: string }) {
  const { i18n } = useTranslation();
  const [badInput, setBadInput] = useState(false);
  const [refusedPaste, setRefusedPaste] = useState(false);
  // The value the form gave (the one it opened with, or set itself), the last one typed, and
  // whether the value has left the given day since.
  const [given, setGiven] = useState(value);
  const [typed, setTyped] = useState(value);
  const [typedOver, setTypedOver] = useState(false);
  if (value !== typed) {
    setTyped(value);
    setGiven(value);
    setTypedOver(false);
  }
  const read = (input: HTMLInputElement, pasteRefused = refusedPaste) => {
    const now = input.value;
    const over = typedOver || input.validity.badInput || now !== given;
    if (over !== typedOver) setTypedOver(over);
    const bad =
      pasteRefused || input.validity.badInput || (now !== '' && !(over ? isTypedDate(now) : isStoredDate(now)));
    setBadInput(bad);
    onTypedInvalid?.(bad);
  };
  const paste = (event: ClipboardEvent<HTMLInputElement>) => {
    event.preventDefault();
    const day = pastedDay(event, i18n.resolvedLanguage ?? i18n.language);
    setRefusedPaste(day === null);
    setTypedOver(true);
    if (day === null) {
      setBadInput(true);
      onTypedInvalid?.(true);
      return;
    }
    setBadInput(false);
    onTypedInvalid?.(false);
    setTyped(day);
    onChange(day);
  };
  return (
    <input
      {...field}
      ref={fieldRef}
      type="date"
      value={value}
      aria-required={required || undefined}
      // Keeps the typed parts shown when the field is left: its value is empty then.
      data-bad-input={badInput ? '' : undefined}
      aria-invalid={error || badInput ? true : undefined}
      aria-describedby={describedBy}
      onChange={(event) => {
        setRefusedPaste(false);
        read(event.currentTarget, false);
        setTyped(event.currentTarget.value);
        onChange(event.currentTarget.value);
      }}
      onPaste={paste}
      // A key that types into the field ends a refused paste's mark; Tab or Shift alone keep it.
      onKeyDown={(event) => {
        const typing =
          (event.key.length === 1 && !event.ctrlKey && !event.metaKey) || /^(Backspace|Delete)$/.test(event.key);
        if (typing && refusedPaste) setRefusedPaste(false);
      }}
      onKeyUp={(event) => read(event.currentTarget)}
      onBlur={(event) => read(event.currentTarget)}
    />
  );
}

function TypedDateField({
  id,
  className,
  disabled,
  value,
  onChange,
  onTypedInvalid,
  error,
  required,
  fieldRef,
  describedBy,
}: DateFieldProps & { describedBy?: string }) {
  const { i18n } = useTranslation();
  const locale = i18n.resolvedLanguage ?? i18n.language;
  const picker = useRef<HTMLInputElement>(null);
  // The text as typed; shown anew whenever the value or the language changes from outside.
  const [text, setText] = useState(() => showStoredDate(value, locale));
  const [shownFor, setShownFor] = useState(`${locale}|${value}`);
  // The value the form gave (the one it opened with, or set itself).
  const [given, setGiven] = useState(value);
  if (shownFor !== `${locale}|${value}`) {
    if (shownFor.slice(shownFor.indexOf('|') + 1) !== value) setGiven(value);
    setShownFor(`${locale}|${value}`);
    setText(showStoredDate(value, locale));
  }

  // The day a text names, as `readTypedDate` reads it; the day the form gave while the text
  // shows it unchanged (typed over or erased and typed back), whatever its year.
  const dayOf = (typed: string) =>
    isStoredDate(given) && typed === showStoredDate(given, locale) ? given : readTypedDate(typed, locale);

  const take = (typed: string, stored: string, invalid: boolean) => {
    setText(typed);
    setShownFor(`${locale}|${stored}`);
    onTypedInvalid?.(invalid);
    onChange(stored);
  };

  const type = (typed: string) => {
    const stored = dayOf(typed);
    take(typed, stored ?? typed, stored === null);
  };

  const openCalendar = () => {
    const field = picker.current;
    if (!field) return;
    field.value = isStoredDate(value) ? value : '';
    try {
      field.showPicker();
    } catch {
      focusInView(field);
      field.click();
    }
  };

  return (
    <div className="relative">
      <input
        ref={fieldRef}
        id={id}
        type="text"
        inputMode="numeric"
        aria-required={required || undefined}
        autoComplete="off"
        // The sample day shows only while the field has the focus: unfocused, an empty field
        // must not read as a date that is set.
        className={`${className} pe-10 [&:not(:focus)]:placeholder:text-transparent`}
        placeholder={sampleDate(locale)}
        value={text}
        disabled={disabled}
        aria-invalid={error || dayOf(text) === null ? true : undefined}
        aria-describedby={describedBy}
        onChange={(event) => type(event.target.value)}
        // A pasted day takes the field's place whole, wherever the caret stood; any other pasted
        // text goes in as typed, and is judged so.
        onPaste={(event) => {
          if (pastedDay(event, locale) === null) return;
          event.preventDefault();
          type(event.clipboardData.getData('text').trim());
        }}
        // A typed day is shown anew in the short form; a refused text stays as typed.
        onBlur={() => {
          if (isStoredDate(value) && dayOf(text) === value) setText(showStoredDate(value, locale));
        }}
      />
      {/* Under the field, so that the calendar opens below it; never focused or clicked itself. */}
      <input
        ref={picker}
        type="date"
        tabIndex={-1}
        aria-hidden="true"
        className="pointer-events-none absolute inset-0 h-full w-full opacity-0"
        defaultValue=""
        disabled={disabled}
        onChange={(event) => {
          const chosen = event.target.value;
          if (isStoredDate(chosen)) take(showStoredDate(chosen, locale), chosen, !isTypedDate(chosen));
        }}
      />
      <button
        type="button"
        tabIndex={-1}
        aria-hidden="true"
        className="absolute inset-y-0 end-0 flex w-10 items-center justify-center text-muted-foreground hover:text-foreground disabled:cursor-not-allowed disabled:opacity-50"
        disabled={disabled}
        onClick={openCalendar}
      >
        <CalendarDays className="h-4 w-4" />
      </button>
    </div>
  );
}
