import { describe, expect, it } from 'vitest';

import { dayDots, dayKey, monthGrid, nextMonth, previousMonth } from './calendar';
import { COMMON_ANNUAL_EVENTS, REQUIREMENT_SUGGESTIONS, jurisdictionCountryCode, suggestionsFor } from './requirements';

describe('jurisdictionCountryCode', () => {
  it.each([
    ['Ontario, Canada', 'CA'],
    ['Federal (Canada Business Corporations Act), Canada', 'CA'],
    ['Delaware, United States', 'US'],
    ['England & Wales, United Kingdom', 'UK'],
    ['Germany, European Union', 'EU'],
    ['United Kingdom', 'UK'],
    // Table order decides, not the position in the text.
    ['United Kingdom and Canada', 'CA'],
    ['CA', null],
    ['canada', null],
    ['Delaware', null],
    ['Quebec', null],
    ['', null],
  ])('%j gives %j', (text, code) => {
    expect(jurisdictionCountryCode(text)).toBe(code);
  });

  it('gives none without a jurisdiction', () => {
    expect(jurisdictionCountryCode(null)).toBeNull();
    expect(jurisdictionCountryCode(undefined)).toBeNull();
    expect(suggestionsFor(null)).toEqual([]);
  });
});

describe('the requirement catalogue', () => {
  it('has ten entries per country with the frequencies of the table', () => {
    const all = Object.values(REQUIREMENT_SUGGESTIONS).flat();
    expect(Object.keys(REQUIREMENT_SUGGESTIONS)).toEqual(['CA', 'US', 'UK', 'EU']);
    for (const list of Object.values(REQUIREMENT_SUGGESTIONS)) expect(list).toHaveLength(10);
    const count = (f: string) => all.filter((s) => s.frequency === f).length;
    expect([count('yearly'), count('quarterly'), count('monthly'), count('one-time')]).toEqual([30, 8, 1, 1]);
    expect(all.find((s) => s.frequency === 'one-time')?.name).toBe('Beneficial Ownership Report');
    expect(REQUIREMENT_SUGGESTIONS.UK.find((s) => s.frequency === 'monthly')?.name).toBe('PAYE RTI Submissions');
    const agm = all.filter((s) => s.name === 'Annual General Meeting');
    expect(new Set(agm.map((s) => s.description)).size).toBe(3);
  });

  it('offers six generic events as key pairs', () => {
    expect(COMMON_ANNUAL_EVENTS).toHaveLength(6);
    expect(COMMON_ANNUAL_EVENTS[0]).toEqual({
      nameKey: 'compliance.annualEvents.generalMeeting',
      descriptionKey: 'compliance.annualEvents.generalMeetingDesc',
    });
  });
});

describe('the month calendar', () => {
  it('lays out a month from its first weekday, Sunday first', () => {
    expect(monthGrid(2024, 1)).toEqual({ leadingBlanks: 4, days: 29 });
    expect(monthGrid(2025, 2)).toEqual({ leadingBlanks: 6, days: 31 });
  });

  it('places items only by the exact due-date text', () => {
    expect(dayKey(2025, 2, 7)).toBe('2025-03-07');
    expect(dayKey(2025, 11, 31)).toBe('2025-12-31');
  });

  it('draws one dot per known status, red, amber, emerald', () => {
    expect(dayDots(['Compliant', 'In Progress'])).toEqual(['amber', 'emerald']);
    expect(dayDots(['Compliant', 'Non-Compliant', 'In Progress', 'Compliant'])).toEqual(['red', 'amber', 'emerald']);
    expect(dayDots(['Done', 'compliant'])).toEqual([]);
  });

  it('steps across year ends', () => {
    const back = previousMonth(new Date(2025, 0, 31));
    const ahead = nextMonth(new Date(2024, 11, 31));
    expect([back.getFullYear(), back.getMonth(), back.getDate()]).toEqual([2024, 11, 1]);
    expect([ahead.getFullYear(), ahead.getMonth(), ahead.getDate()]).toEqual([2025, 0, 1]);
  });
});
