// Small helpers shared by the shell and the screens: calendar dates read and written as local
// days, the focus rules of dialogs, the names of the keys pressed, and the names of the
// preferences kept in local storage.
import { AUDIT_LOG_LIMITS } from '../data-access/api';
import { fourDigitYear, numberingSystem } from './ui/digits';

// ---- Calendar dates ----

const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

// Making a date formatter costs far more than using one, so each locale and set of options
// gets one, kept for the page's life: a list of a thousand dated rows then makes only a few.
// `format(date)` of the answer writes what `toLocaleDateString(locale, options)` does with the
// language's numbering system named (`numberingSystem`), and with `DATE_AND_TIME` what
// `toLocaleString(locale)` does; a year is always written with four digits.
export interface DateFormat {
  format(date?: Date | number): string;
  formatToParts(date?: Date | number): Intl.DateTimeFormatPart[];
}
const dateFormats = new Map<string, DateFormat>();
export const DATE_AND_TIME: Intl.DateTimeFormatOptions = Object.freeze({
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  minute: 'numeric',
  second: 'numeric',
});
export function dateFormat(locale?: string, options: Intl.DateTimeFormatOptions = {}): DateFormat {
  const key = `${locale ?? ''}|${JSON.stringify(options)}`;
  let format = dateFormats.get(key);
  if (!format) {
    format = fourDigitYears(locale, options);
    dateFormats.set(key, format);
  }
  return format;
}

// The platform writes the year 12 as "12"; its year part is padded to four digits. Only a
// moment near or before the year 1000 needs its parts taken apart.
function fourDigitYears(locale: string | undefined, options: Intl.DateTimeFormatOptions): DateFormat {
  const platform = new Intl.DateTimeFormat(locale, { ...options, numberingSystem: numberingSystem(locale) });
  const formatToParts = (date?: Date | number) =>
    platform
      .formatToParts(date)
      .map((part) => (part.type === 'year' ? { ...part, value: fourDigitYear(part.value, locale) } : part));
  return {
    formatToParts,
    format: (date) =>
      new Date(date ?? Date.now()).getFullYear() > 1001
        ? platform.format(date)
        : formatToParts(date)
            .map((part) => part.value)
            .join(''),
  };
}

// A "YYYY-MM-DD" text names a day of the user's own calendar, so it becomes local midnight of
// that day (reading it as UTC would show the previous day west of Greenwich). Out-of-range
// parts carry over as calendar arithmetic does. Any other text goes to the general parser.
export function parseLocalDate(text: string | null | undefined): Date {
  if (text === null || text === undefined) return new Date(Number.NaN);
  const match = CALENDAR_DATE.exec(text);
  if (!match) return new Date(text);
  const date = new Date(2000, 0, 1, 0, 0, 0, 0);
  // setFullYear keeps years below 100 as written (the Date constructor maps them to 19xx).
  date.setFullYear(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return date;
}

// The local calendar day of a moment as "YYYY-MM-DD"; today when no moment is given.
export function formatLocalDate(date: Date = new Date()): string {
  const month = String(date.getMonth() + 1).padStart(2, '0');
  const day = String(date.getDate()).padStart(2, '0');
  return `${date.getFullYear()}-${month}-${day}`;
}

// ---- Dialog focus ----

const FOCUSABLE_INPUT = 'input:not([disabled]):not([type="hidden"]):not([tabindex="-1"])';
const FOCUSABLE_SELECT = 'select:not([disabled]):not([tabindex="-1"])';
const FOCUSABLE_TEXTAREA = 'textarea:not([disabled]):not([tabindex="-1"])';

// What Tab may reach inside a dialog.
export const FOCUSABLE_SELECTOR = [
  'a[href]:not([tabindex="-1"])',
  'button:not([disabled]):not([tabindex="-1"])',
  FOCUSABLE_INPUT,
  FOCUSABLE_SELECT,
  FOCUSABLE_TEXTAREA,
  // The line that opens and closes a collapsible section (the audit log's hashes).
  'details > summary:first-of-type:not([tabindex="-1"])',
  '[contenteditable="true"]:not([tabindex="-1"])',
  '[tabindex]:not([tabindex="-1"])',
].join(', ');

// The candidates for a dialog's first focus; the first one in document order wins.
export const INITIAL_FOCUS_SELECTOR = [
  '[data-dialog-initial-focus]',
  FOCUSABLE_INPUT,
  FOCUSABLE_SELECT,
  FOCUSABLE_TEXTAREA,
].join(', ');

// An element that can really take the focus: laid out, and not hidden from assistive tools.
export function isFocusTarget(element: Element): boolean {
  return (
    element.getClientRects().length > 0 &&
    element.getAttribute('aria-hidden') !== 'true' &&
    !element.hasAttribute('hidden')
  );
}

// The controls Tab reaches inside the container, in document order.
export function focusablesIn(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR)).filter(isFocusTarget);
}

// Whether the user's last input was a key rather than a pointer.
let lastInputByKey = false;
if (typeof document !== 'undefined') {
  document.addEventListener('keydown', () => (lastInputByKey = true), true);
  document.addEventListener('pointerdown', () => (lastInputByKey = false), true);
}

// Focuses the element where it is, the view left as it stands. A focus the page moves on a key
// (a dialog's wrap, an arrow along tabs or rows) shows the ring, as the key's own move would:
// Chromium decides so by itself, but WebKit only carries over the ring of the control the focus
// leaves, so a dialog's wrap from a control the page had focused after a click showed none.
export function focusWithoutScroll(element: HTMLElement): void {
  element.focus({ preventScroll: true, ...(lastInputByKey ? { focusVisible: true } : {}) });
}

// Moves the focus to the element and brings it into view at once. A plain focus() leaves its
// scroll to the engine's next frame (WebKit), which then scrolls to whatever holds the focus by
// then and throws back a list scrolled in between; every focus the page moves goes this way.
// `block` places it vertically, as scrollIntoView does (by default just inside the view).
export function focusInView(element: HTMLElement, block: ScrollLogicalPosition = 'nearest'): void {
  element.scrollIntoView({ block, inline: 'nearest' });
  focusWithoutScroll(element);
}

// Whether the focus has fallen where no control holds it: to the page's body (its control
// removed or disabled) or to the main content, which takes it where nothing else is left.
export function focusFell(): boolean {
  const active = document.activeElement;
  return !active || active === document.body || active.matches('main');
}

// ---- The focus after the page loads again ----

const FOCUS_AFTER_RELOAD = 'quillstack_focus_after_reload';

// Loads the page again (a restore or a fresh start done); once it is back, the focus goes to the
// first control of the screen shown rather than staying on the page's body.
export function reloadPage(): void {
  sessionStorage.setItem(FOCUS_AFTER_RELOAD, '1');
  window.location.reload();
}

// Called once the screens are shown after the page loaded: gives the screen shown the focus
// (see focusScreenWhenDrawn) where the page was loaded again by reloadPage.
export function focusAfterReload(main: HTMLElement | null): () => void {
  if (sessionStorage.getItem(FOCUS_AFTER_RELOAD) === null) return () => {};
  // The request stays until it is met: the screens may be drawn anew (the data loading) first.
  return focusScreenWhenDrawn(main, () => sessionStorage.removeItem(FOCUS_AFTER_RELOAD));
}

// Gives the first control of the main content the focus once the screen is drawn (a screen
// just chosen may still be loading, its controls disabled while it reads its list), where the
// focus has fallen: the control that chose it left with the menu, panel or dialog it was in. A
// screen drawn without a control yet leaves the focus on the main content meanwhile. A focus
// the user (or a dialog) has put elsewhere stays there. `done` is called once the focus is placed.
export function focusScreenWhenDrawn(main: HTMLElement | null, done: () => void = () => {}): () => void {
  if (!main) return () => {};
  let placed = false;
  const settle = () => {
    if (!placed) done();
    placed = true;
  };
  const observer = new MutationObserver(() => place());
  const place = () => {
    if (!main.isConnected) return;
    if (!focusFell()) {
      observer.disconnect();
      settle();
      return;
    }
    const first = focusablesIn(main)[0];
    if (first) {
      observer.disconnect();
      settle();
      focusInView(first);
    } else if (main.querySelector('[data-screen]')) {
      settle();
      if (document.activeElement !== main) focusInView(main);
    }
  };
  observer.observe(main, { childList: true, subtree: true, attributes: true });
  place();
  return () => observer.disconnect();
}

// ---- Keys ----

// The keys the page acts on, by the physical key's `code`, for the engines that name one of
// them "Unidentified": WebKitGTK does so for Shift+Tab, which the X server sends as its own
// key (ISO_Left_Tab), while the code still says Tab.
const KEYS_BY_CODE: Readonly<Record<string, string>> = {
  Tab: 'Tab',
  Escape: 'Escape',
  Enter: 'Enter',
  NumpadEnter: 'Enter',
  Space: ' ',
  ArrowUp: 'ArrowUp',
  ArrowDown: 'ArrowDown',
  ArrowLeft: 'ArrowLeft',
  ArrowRight: 'ArrowRight',
  Home: 'Home',
  End: 'End',
  PageUp: 'PageUp',
  PageDown: 'PageDown',
};

// The name of the key pressed, as `KeyboardEvent.key` gives it where the engine names it; every
// key handler of the page reads the key through here.
export function keyName(event: Pick<KeyboardEvent, 'key' | 'code'>): string {
  if (event.key !== 'Unidentified') return event.key;
  return KEYS_BY_CODE[event.code] ?? event.key;
}

// ---- Preferences in local storage ----

export const STORAGE_KEYS = {
  DARK_MODE: 'quillstack-dark-mode',
  SELECTED_CORPORATION: 'quillstack_selected_corporation',
  SIDEBAR_OPEN: 'quillstack_sidebar_open',
  AUDIT_LOG_LIMIT: 'quillstack_audit_log_limit',
} as const;

// The two keys that their own modules read and write by name.
export const LANGUAGE_STORAGE_KEY = 'quillstack_language';
export const THEME_STORAGE_KEY = 'quillstack-theme';

// The number of audit entries to ask for: the stored limit when it is one of the two offered,
// else the default. Read afresh before every request so a change applies at the next reload.
export function readAuditLogLimit(): number {
  const stored = localStorage.getItem(STORAGE_KEYS.AUDIT_LOG_LIMIT);
  if (stored !== null && /^[+-]?\d+$/.test(stored.trim())) {
    const value = Number.parseInt(stored.trim(), 10);
    if (value === AUDIT_LOG_LIMITS.DEFAULT || value === AUDIT_LOG_LIMITS.EXTENDED) return value;
  }
  return AUDIT_LOG_LIMITS.DEFAULT;
}
