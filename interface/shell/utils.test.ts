import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { numberingSystem } from './ui/digits';
import { DATE_AND_TIME, dateFormat, formatLocalDate, parseLocalDate, readAuditLogLimit, STORAGE_KEYS } from './utils';

const originalTz = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalTz;
});

const parts = (d: Date) => [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes()];

describe('parseLocalDate', () => {
  it.each(['America/Los_Angeles', 'UTC', 'Asia/Tokyo', 'Pacific/Kiritimati', 'Pacific/Pago_Pago'])(
    'reads a calendar date as local midnight of that day in %s',
    (tz) => {
      process.env.TZ = tz;
      expect(parts(parseLocalDate('2024-03-01'))).toEqual([2024, 3, 1, 0, 0]);
      expect(formatLocalDate(parseLocalDate('2024-03-01'))).toBe('2024-03-01');
    },
  );

  it.each([
    ['2024-13-01', [2025, 1, 1]],
    ['2024-01-32', [2024, 2, 1]],
    ['2024-03-00', [2024, 2, 29]],
    ['0099-06-15', [99, 6, 15]],
  ])('carries out-of-range parts over: %s', (text, expected) => {
    expect(parts(parseLocalDate(text)).slice(0, 3)).toEqual(expected);
  });

  it('hands any other text to the general parser', () => {
    process.env.TZ = 'America/New_York';
    expect(parseLocalDate('2024-03-01T12:00:00+00:00').getTime()).toBe(Date.UTC(2024, 2, 1, 12));
    // One-digit month or day and surrounding blanks are not the calendar form.
    expect(parseLocalDate('2024-3-1').getTime()).toBe(new Date('2024-3-1').getTime());
    expect(Number.isNaN(parseLocalDate('not a date').getTime())).toBe(true);
    expect(Number.isNaN(parseLocalDate(undefined).getTime())).toBe(true);
    expect(Number.isNaN(parseLocalDate(null).getTime())).toBe(true);
  });
});

describe('formatLocalDate', () => {
  it('gives the local day even when UTC is still on the previous one', () => {
    process.env.TZ = 'Asia/Tokyo';
    expect(formatLocalDate(new Date('2024-03-01T15:30:00Z'))).toBe('2024-03-02');
    process.env.TZ = 'America/Los_Angeles';
    expect(formatLocalDate(new Date('2024-03-02T05:00:00Z'))).toBe('2024-03-01');
  });

  it('defaults to today', () => {
    expect(formatLocalDate()).toBe(formatLocalDate(new Date()));
    expect(formatLocalDate()).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });
});

describe('readAuditLogLimit', () => {
  const store = new Map<string, string>();
  beforeEach(() => {
    store.clear();
    globalThis.localStorage = {
      getItem: (key: string) => store.get(key) ?? null,
      setItem: (key: string, value: string) => void store.set(key, value),
      removeItem: (key: string) => void store.delete(key),
      clear: () => store.clear(),
      key: () => null,
      length: 0,
    };
  });

  it.each([
    [undefined, 50],
    ['50', 50],
    ['500', 500],
    ['100', 50],
    ['200', 50],
    ['lots', 50],
    ['', 50],
  ])('stored %s asks for %i entries', (stored, expected) => {
    if (stored !== undefined) store.set(STORAGE_KEYS.AUDIT_LOG_LIMIT, stored);
    expect(readAuditLogLimit()).toBe(expected);
  });
});

describe('dateFormat', () => {
  const moment = new Date(2025, 2, 7, 14, 5, 9);
  it.each([
    ['en-US', undefined],
    ['fr', { month: 'short', day: 'numeric' }],
    ['ja', { month: 'short', year: 'numeric' }],
    ['ar', { month: 'short', day: 'numeric', year: 'numeric' }],
    [undefined, { month: 'short', day: 'numeric' }],
  ] as const)("writes what toLocaleDateString(%s, %o) writes in the language's own digits", (locale, options) => {
    const named = { ...options, numberingSystem: numberingSystem(locale) };
    expect(dateFormat(locale, options).format(moment)).toBe(moment.toLocaleDateString(locale, named));
  });

  // The platform writes "12" and "Mar 12": a year that would read as 2012.
  it.each([
    ['en-US', { year: 'numeric', month: 'numeric', day: 'numeric' }, '3/15/0012'],
    ['en-US', { month: 'short', year: 'numeric' }, 'Mar 0012'],
    ['ar', { year: 'numeric', month: 'numeric', day: 'numeric' }, '١٥\u200f/٣\u200f/٠٠١٢'],
  ] as const)('writes a year below 1000 with four digits (%s, %o)', (locale, options, shown) => {
    const day = new Date(2000, 0, 1);
    day.setFullYear(12, 2, 15);
    expect(dateFormat(locale, options).format(day)).toBe(shown);
    expect(
      dateFormat(locale, options)
        .formatToParts(day)
        .find((part) => part.type === 'year')?.value,
    ).toHaveLength(4);
  });

  it('writes times and full moments as toLocaleTimeString and toLocaleString do', () => {
    const time = { hour: '2-digit', minute: '2-digit' } as const;
    expect(dateFormat('ko', time).format(moment)).toBe(moment.toLocaleTimeString('ko', time));
    for (const locale of ['en-US', 'de', 'zh-TW']) {
      expect(dateFormat(locale, DATE_AND_TIME).format(moment)).toBe(moment.toLocaleString(locale));
    }
  });

  it('makes one formatter per locale and options', () => {
    expect(dateFormat('es', { month: 'long' })).toBe(dateFormat('es', { month: 'long' }));
    expect(dateFormat('es', { month: 'long' })).not.toBe(dateFormat('es', { month: 'short' }));
  });
});
