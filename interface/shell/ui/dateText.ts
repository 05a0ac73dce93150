// A calendar date typed as text: in the interface language's short form (the order and digits
// the platform's own formatting gives that language) or as "YYYY-MM-DD"; stored as
// "YYYY-MM-DD" either way.
import { dateFormat, parseLocalDate, type DateFormat } from '../utils';
import { latinDigits } from './digits';

const SHORT_FORM: Intl.DateTimeFormatOptions = Object.freeze({
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  calendar: 'gregory',
});

const YEAR_FIRST = /^(\d{4})-(\d{1,2})-(\d{1,2})$/;
const STORED = /^(\d{4})-(\d{2})-(\d{2})$/;

// The language's short form; a tag the platform cannot read gives the platform's own.
function shortForm(locale: string | undefined): DateFormat {
  try {
    return dateFormat(locale, SHORT_FORM);
  } catch {
    return dateFormat(undefined, SHORT_FORM);
  }
}

// The order of year, month and day in the language's short form.
function partOrder(locale: string | undefined): ('year' | 'month' | 'day')[] {
  return shortForm(locale)
    .formatToParts(new Date(2003, 4, 14))
    .map((part) => part.type)
    .filter((type): type is 'year' | 'month' | 'day' => type === 'year' || type === 'month' || type === 'day');
}

// "YYYY-MM-DD" of the day, or null when the month has no such day.
function calendarDay(year: number, month: number, day: number): string | null {
  const lastDay = new Date(2000, 0, 1);
  // setFullYear keeps years below 100 as written.
  lastDay.setFullYear(year, month, 0);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > lastDay.getDate()) return null;
  const pad = (value: number, width: number) => String(value).padStart(width, '0');
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

// A typed day's year is four digits from 1000 on: Chromium's own field pads a shorter year
// ("12" is "0012"), so a year below 1000 is no typed year in either engine.
const FIRST_TYPED_YEAR = 1000;

// "YYYY-MM-DD" of a day that exists, in a year a user may type.
export function isTypedDate(value: string): boolean {
  return isStoredDate(value) && Number(value.slice(0, 4)) >= FIRST_TYPED_YEAR;
}

const typedDay = (day: string | null) => (day !== null && isTypedDate(day) ? day : null);

// What a typed text stores: '' for a blank text, the "YYYY-MM-DD" of the day it names, or null
// when it names no day (a day past its month's end, month 13, a two-digit year or one below
// 1000, words).
export function readTypedDate(text: string, locale: string | undefined): string | null {
  const typed = latinDigits(text).trim();
  if (typed === '') return '';
  const yearFirst = YEAR_FIRST.exec(typed);
  if (yearFirst) return typedDay(calendarDay(Number(yearFirst[1]), Number(yearFirst[2]), Number(yearFirst[3])));
  // The language's form: three runs of digits in its order, kept apart by anything but letters
  // and digits (its own separators, blanks, direction marks).
  const runs = typed.match(/\d+/g) ?? [];
  if (runs.length !== 3 || /[\p{L}\p{Nd}]/u.test(typed.replace(/\d+/g, ''))) return null;
  const parts: Record<string, string> = {};
  partOrder(locale).forEach((type, index) => (parts[type] = runs[index]));
  if (parts.year?.length !== 4 || parts.month.length > 2 || parts.day.length > 2) return null;
  return typedDay(calendarDay(Number(parts.year), Number(parts.month), Number(parts.day)));
}

// A stored value as the field shows it: a real day in the language's short form, anything
// else (empty, or a stored text that names no day) as it is.
export function showStoredDate(value: string, locale: string | undefined): string {
  if (!isStoredDate(value)) return value;
  return shortForm(locale).format(parseLocalDate(value));
}

// "YYYY-MM-DD" of a day that exists.
export function isStoredDate(value: string): boolean {
  const match = STORED.exec(value);
  return match !== null && calendarDay(Number(match[1]), Number(match[2]), Number(match[3])) === value;
}

// A day whose form tells the order of its parts (31 is no month), shown as the field's hint.
export function sampleDate(locale: string | undefined): string {
  return shortForm(locale).format(new Date(new Date().getFullYear(), 11, 31));
}
