// The digits of numbers and dates. Every number and date the interface shows or prints is
// formatted here, with the interface language's numbering system named: an engine's default
// for a language follows its own ICU (Chromium's writes Arabic with Latin digits, the window's
// system ICU with Arabic-Indic ones), and a formatter given no language follows the engine's
// default locale, so both engines would otherwise disagree.

// The numbering system of each interface language; every language not named here writes 0-9.
const NUMBERING_SYSTEMS: Readonly<Record<string, string>> = Object.freeze({ ar: 'arab' });

// The numbering system of a language tag ("ar", "ar-EG", "zh-TW"); 'latn' without one.
export function numberingSystem(locale: string | undefined): string {
  return NUMBERING_SYSTEMS[(locale ?? '').split('-')[0].toLowerCase()] ?? 'latn';
}

// Making a formatter costs far more than using one, so each locale and set of options gets
// one, kept for the page's life.
const numberFormats = new Map<string, Intl.NumberFormat>();
export function numberFormat(locale: string | undefined, options: Intl.NumberFormatOptions = {}): Intl.NumberFormat {
  const key = `${locale ?? ''}|${JSON.stringify(options)}`;
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, { ...options, numberingSystem: numberingSystem(locale) });
    numberFormats.set(key, format);
  }
  return format;
}

// A whole number (a count, a day of the month) with the language's digits and grouping.
export function formatCount(value: number, locale: string | undefined): string {
  return numberFormat(locale).format(value);
}

// A share in percent with exactly `decimals` decimals and no grouping, then "%".
export function formatPercent(value: number, decimals: number, locale: string | undefined): string {
  const digits = { minimumFractionDigits: decimals, maximumFractionDigits: decimals, useGrouping: false };
  return `${numberFormat(locale, digits).format(value)}%`;
}

// A year part written with fewer than four digits ("12" of the year 12), padded with the
// language's zeros: a year is always shown with four digits, so that 0012 never reads as 2012.
export function fourDigitYear(year: string, locale: string | undefined): string {
  if (!/^\p{Nd}{1,3}$/u.test(year)) return year;
  return formatCount(0, locale).repeat(4 - [...year].length) + year;
}

// The decimal digits a user may type besides 0-9, read as 0-9: Arabic-Indic, Eastern
// Arabic-Indic, Devanagari and the full-width digits of Chinese and Japanese input.
const OTHER_ZEROS = [0x0660, 0x06f0, 0x0966, 0xff10];

// The text with those digits written as 0-9, everything else as it is.
export function latinDigits(text: string): string {
  return text.replace(/\p{Nd}/gu, (digit) => {
    const code = digit.codePointAt(0)!;
    const zero = OTHER_ZEROS.find((start) => code >= start && code <= start + 9);
    return zero === undefined ? digit : String(code - zero);
  });
}
