import { describe, expect, it } from 'vitest';

import { getTemplatesForJurisdiction } from '../../template-library';
import { resolveJurisdictionCode } from './jurisdiction';
import { categoryOptions, shownTemplates } from './library';

describe('resolveJurisdictionCode', () => {
  it('reads a bare code in any case, else the first English country name written with its capitals', () => {
    const cases: [string | null | undefined, string | null][] = [
      ['Ontario, Canada', 'CA'],
      ['Quebec, Canada', 'CA'],
      [' ca ', 'CA'],
      ['uk', 'UK'],
      ['Delaware, United States', 'US'],
      ['England & Wales, United Kingdom', 'UK'],
      ['Germany, European Union', 'EU'],
      ['canada', null],
      ['Ontario', null],
      ['', null],
      [null, null],
      [undefined, null],
      // Table order decides when two names stand in the text.
      ['United States and Canada', 'CA'],
    ];
    expect(cases.map(([text]) => resolveJurisdictionCode(text))).toEqual(cases.map(([, code]) => code));
  });
});

describe('the offered templates', () => {
  const universal = getTemplatesForJurisdiction(null);
  const canadian = getTemplatesForJurisdiction('CA');

  it('offers the category options of the selection, in character-code order', () => {
    expect(categoryOptions(universal)).toEqual([
      'all',
      'Appointments',
      'Financial',
      'Minutes',
      'Notices',
      'Resignations',
      'Resolutions',
      'Stock',
    ]);
    expect(categoryOptions(canadian)).toEqual([
      'all',
      'Appointments',
      'Compliance',
      'Filings',
      'Financial',
      'Minutes',
      'Notices',
      'Resignations',
      'Resolutions',
      'Stock',
    ]);
  });

  it('searches name and description without regard to case, blanks included, and filters by category', () => {
    const ids = (search: string, category = 'all') => shownTemplates(canadian, search, category).map((t) => t.id);
    expect(ids('DIVIDEND')).toEqual(['universal-5']);
    expect(ids('SHAREHOLDERS')).toEqual(['universal-5', 'universal-6']);
    expect(ids('shareholders ')).toEqual(['universal-6']);
    expect(ids('', 'Filings')).toEqual(['ca-3', 'ca-4']);
    expect(ids('annual', 'Filings')).toEqual(['ca-3']);
    expect(ids('', 'Compliance')).toEqual(['ca-6', 'ca-7']);
    expect(shownTemplates(universal, '', 'Filings')).toEqual([]);
  });
});
