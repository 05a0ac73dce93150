// Dates and month names in the interface language. A language code the platform cannot format
// (a test mode, a typo) falls back to the platform's own locale rather than failing the screen.
import { dateFormat, parseLocalDate } from '../../shell/utils';

export function formatLocale(language: string | undefined): string | undefined {
  if (!language) return undefined;
  try {
    return Intl.DateTimeFormat.supportedLocalesOf([language]).length > 0 ? language : undefined;
  } catch {
    return undefined;
  }
}

export function monthName(locale: string | undefined, year: number, month: number): string {
  return dateFormat(locale, { month: 'long' }).format(new Date(year, month, 1));
}

export function monthTitle(locale: string | undefined, date: Date): string {
  return dateFormat(locale, { month: 'long', year: 'numeric' }).format(date);
}

// "Friday, March 7, 2025" in English; the stored text itself when it reads as no day.
export function longDateWithWeekday(locale: string | undefined, text: string): string {
  const date = parseLocalDate(text);
  if (Number.isNaN(date.getTime())) return text;
  return dateFormat(locale, { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' }).format(date);
}
