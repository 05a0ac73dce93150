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
