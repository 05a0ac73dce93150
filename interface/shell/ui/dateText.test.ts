import { describe, expect, it } from 'vitest';

import { LANGUAGES } from '../../i18n';
import { isStoredDate, readTypedDate, sampleDate, showStoredDate } from './dateText';

describe('readTypedDate', () => {
  it.each([
    ['en', '5/14/2003'],
    ['en', '05/14/2003'],
    ['es', '14/5/2003'],
    ['fr', '14/05/2003'],
    ['hi', '14/5/2003'],
    ['hi-u-nu-deva', '१४/५/२००३'],
    ['zh-CN', '2003/5/14'],
    ['zh-TW', '2003/05/14'],
    // Full-width digits and separators, as Chinese and Japanese input gives them.
    ['ja', '２００３／５／１４'],
    ['ko', '2003. 5. 14.'],
    ['ar', '14/5/2003'],
    // Arabic-Indic digits with the right-to-left marks the platform writes between the parts.
    ['ar', '١٤\u200f/٥\u200f/٢٠٠٣'],
    ['ar', '۱۴/۵/۲۰۰۳'],
    ['en', '  5/14/2003  '],
    ['en', '5-14-2003'],
  ])('reads the short form of %s: %s', (locale, text) => {
    expect(readTypedDate(text, locale)).toBe('2003-05-14');
  });

  it('reads "YYYY-MM-DD" in every language, whatever order its short form has', () => {
    for (const { code } of LANGUAGES) {
      expect(readTypedDate('2003-05-14', code)).toBe('2003-05-14');
      expect(readTypedDate('2024-02-29', code)).toBe('2024-02-29');
    }
    expect(readTypedDate('٢٠٠٣-٠٥-١٤', 'ar')).toBe('2003-05-14');
    expect(readTypedDate('2003-5-4', 'en')).toBe('2003-05-04');
  });

  it('gives the empty text for a blank field', () => {
    expect(readTypedDate('', 'en')).toBe('');
    expect(readTypedDate('   ', 'fr')).toBe('');
  });

  it.each([
    ['en', '2023-02-30'],
    ['en', '2023-02-29'],
    ['en', '1900-02-29'],
    ['en', '2023-13-01'],
    ['en', '2023-00-10'],
    ['en', '2023-04-31'],
    ['en', '2023-04-00'],
    ['en', '2/30/2023'],
    ['en', '13/1/2023'],
    // The English order: 14 is no month.
    ['en', '14/5/2003'],
    ['fr', '5/14/2003'],
    ['zh-CN', '14/5/2003'],
    ['ar', '٣٠/٢/٢٠٢٣'],
    // Two-digit years, parts missing or too many, words.
    ['en', '5/14/03'],
    // Years below 1000, however many digits they are typed with.
    ['en', '3/15/0012'],
    ['en', '3/15/0999'],
    ['en', '0012-03-15'],
    ['ja', '0999/3/15'],
    ['en', '5/14'],
    ['en', '5/14/2003/1'],
    ['en', '5142003'],
    ['en', 'May 14 2003'],
    ['en', '5/14/2003x'],
    ['en', '123/14/2003'],
  ])('names no day in %s: %s', (locale, text) => {
    expect(readTypedDate(text, locale)).toBeNull();
  });
});

describe('showStoredDate and sampleDate', () => {
  it.each(LANGUAGES.map(({ code }) => code))('show a day that reads back as the same day in %s', (code) => {
    for (const stored of ['2003-05-14', '1987-01-02', '2024-12-31']) {
      expect(readTypedDate(showStoredDate(stored, code), code)).toBe(stored);
    }
    expect(readTypedDate(sampleDate(code), code)).toMatch(/^\d{4}-12-31$/);
  });

  it('shows the platform digits of a language that writes its own', () => {
    expect(showStoredDate('2003-05-14', 'ar-EG')).toBe('١٤\u200f/٥\u200f/٢٠٠٣');
    expect(readTypedDate(showStoredDate('2003-05-14', 'ar-EG'), 'ar-EG')).toBe('2003-05-14');
  });

  it('shows a stored text that names no day as it is', () => {
    expect(showStoredDate('', 'en')).toBe('');
    expect(showStoredDate('2024-13-01', 'en')).toBe('2024-13-01');
    expect(isStoredDate('2024-13-01')).toBe(false);
    expect(isStoredDate('2024-2-01')).toBe(false);
    expect(isStoredDate('2024-02-29')).toBe(true);
  });
});
