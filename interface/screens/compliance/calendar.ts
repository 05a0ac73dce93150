// Month grid and status vocabulary of the compliance calendar.
import { dateFormat } from '../../shell/utils';

export const COMPLIANCE_STATUSES = ['In Progress', 'Compliant', 'Non-Compliant'] as const;
export const RECURRENCE_TYPES = ['monthly', 'quarterly', 'yearly'] as const;

export interface MonthGrid {
  leadingBlanks: number;
  days: number;
}

// Blank cells before the first day (Sunday first) and the number of days; month from 0.
export function monthGrid(year: number, month: number): MonthGrid {
  return {
    leadingBlanks: new Date(year, month, 1).getDay(),
    days: new Date(year, month + 1, 0).getDate(),
  };
}

// The exact due-date text that places an item on a day; anything written otherwise (a time
// part, missing zeros) lands on no day.
export function dayKey(year: number, month: number, day: number): string {
  return `${year}-${String(month + 1).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

export type DotColour = 'red' | 'amber' | 'emerald';

// One dot per status present among a day's items, red before amber before emerald; statuses
// outside the vocabulary give none.
export function dayDots(statuses: readonly string[]): DotColour[] {
  const dots: DotColour[] = [];
  if (statuses.includes('Non-Compliant')) dots.push('red');
  if (statuses.includes('In Progress')) dots.push('amber');
  if (statuses.includes('Compliant')) dots.push('emerald');
  return dots;
}

export function previousMonth(viewed: Date): Date {
  return new Date(viewed.getFullYear(), viewed.getMonth() - 1, 1);
}

export function nextMonth(viewed: Date): Date {
  return new Date(viewed.getFullYear(), viewed.getMonth() + 1, 1);
}

// Narrow weekday names, Sunday first: 7 to 13 January 2024 run Sunday to Saturday.
export function weekdayNames(locale: string | undefined): string[] {
  const format = dateFormat(locale, { weekday: 'narrow', timeZone: 'UTC' });
  return Array.from({ length: 7 }, (_, i) => format.format(new Date(Date.UTC(2024, 0, 7 + i))));
}
