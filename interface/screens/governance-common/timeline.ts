// Dated records (meetings, resolutions) found by a search, sorted newest first and grouped by
// year and month for the accordions of their screens.
import { formatCount } from '../../shell/ui/digits';
import { dateFormat, parseLocalDate } from '../../shell/utils';

export interface Dated {
  date: string;
}

// A stored date that reads as no day (possible only in restored data) is kept apart: it sorts
// after every real date and is grouped under its own heading.
export const UNDATED = 'undated';

export function localTime(text: string): number {
  return parseLocalDate(text).getTime();
}

// The date as the platform's default short form shows it (3/7/2025 in a United States
// locale); an unreadable date shows nothing, so that it matches only the empty search.
export function shortDateText(text: string): string {
  const date = parseLocalDate(text);
  return Number.isNaN(date.getTime()) ? '' : dateFormat().format(date);
}

// The search text is used exactly as typed; only the free texts ignore letter case.
export function matchesSearch(record: Dated, term: string, texts: readonly string[]): boolean {
  if (shortDateText(record.date).includes(term)) return true;
  const lower = term.toLowerCase();
  return texts.some((text) => text.toLowerCase().includes(lower));
}

// Newest first; records of the same day keep the order received (the sort is stable).
export function sortNewestFirst<T extends Dated>(records: readonly T[]): T[] {
  const keyed = records.map((record) => ({ record, time: localTime(record.date) }));
  keyed.sort((a, b) => {
    const aValid = !Number.isNaN(a.time);
    const bValid = !Number.isNaN(b.time);
    if (aValid && bValid) return b.time - a.time;
    if (aValid !== bValid) return aValid ? -1 : 1;
    return 0;
  });
  return keyed.map(({ record }) => record);
}

export interface MonthGroup<T> {
  key: string; // year + "-" + month counted from 0, or UNDATED
  year: number | null;
  month: number | null;
  items: T[];
}

export interface YearGroup<T> {
  key: string; // the year, or UNDATED
  year: number | null;
  count: number;
  months: MonthGroup<T>[];
}

export function yearKey(year: number): string {
  return String(year);
}

export function monthKey(year: number, month: number): string {
  return `${year}-${month}`;
}

// Groups records already sorted newest first; years and months come out in that order.
export function groupByYearMonth<T extends Dated>(sorted: readonly T[]): YearGroup<T>[] {
  const years: YearGroup<T>[] = [];
  for (const record of sorted) {
    const date = parseLocalDate(record.date);
    const valid = !Number.isNaN(date.getTime());
    const year = valid ? date.getFullYear() : null;
    const month = valid ? date.getMonth() : null;
    const yKey = year === null ? UNDATED : yearKey(year);
    const mKey = year === null || month === null ? UNDATED : monthKey(year, month);
    let group = years[years.length - 1];
    if (!group || group.key !== yKey) {
      group = { key: yKey, year, count: 0, months: [] };
      years.push(group);
    }
    let monthGroup = group.months[group.months.length - 1];
    if (!monthGroup || monthGroup.key !== mKey) {
      monthGroup = { key: mKey, year, month, items: [] };
      group.months.push(monthGroup);
    }
    monthGroup.items.push(record);
    group.count += 1;
  }
  return years;
}

export interface OpenSections {
  years: Set<string>;
  months: Set<string>;
}

// The current year and month open, by today's local date.
export function currentSections(today: Date = new Date()): OpenSections {
  return {
    years: new Set([yearKey(today.getFullYear())]),
    months: new Set([monthKey(today.getFullYear(), today.getMonth())]),
  };
}

export function allSections<T>(groups: readonly YearGroup<T>[]): OpenSections {
  return {
    years: new Set(groups.map((group) => group.key)),
    months: new Set(groups.flatMap((group) => group.months.map((month) => month.key))),
  };
}

export function toggled(set: ReadonlySet<string>, key: string): Set<string> {
  const next = new Set(set);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

export function dayOfMonth(text: string, locale: string | undefined): string {
  const date = parseLocalDate(text);
  return Number.isNaN(date.getTime()) ? '?' : formatCount(date.getDate(), locale);
}
