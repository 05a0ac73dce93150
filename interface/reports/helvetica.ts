// Helvetica's own characters: the standard fonts' single-byte encoding, their advances as
// viewers draw them, and the cleaning every printed text goes through.
export type Weight = 'normal' | 'bold';

// ---- Helvetica's own characters -----------------------------------------------------------

// The standard fonts carry Windows-1252 only, and the writer garbles a whole string as soon as
// one character lies outside it; text for them is passed as single-byte characters.
const CP1252_HIGH: Record<string, number> = {
  '\u20ac': 0x80,
  '\u201a': 0x82,
  '\u0192': 0x83,
  '\u201e': 0x84,
  '\u2026': 0x85,
  '\u2020': 0x86,
  '\u2021': 0x87,
  '\u02c6': 0x88,
  '\u2030': 0x89,
  '\u0160': 0x8a,
  '\u2039': 0x8b,
  '\u0152': 0x8c,
  '\u017d': 0x8e,
  '\u2018': 0x91,
  '\u2019': 0x92,
  '\u201c': 0x93,
  '\u201d': 0x94,
  '\u2022': 0x95,
  '\u2013': 0x96,
  '\u2014': 0x97,
  '\u02dc': 0x98,
  '\u2122': 0x99,
  '\u0161': 0x9a,
  '\u203a': 0x9b,
  '\u0153': 0x9c,
  '\u017e': 0x9e,
  '\u0178': 0x9f,
};
// Helvetica's advances in thousandths of an em, as viewers draw the standard fonts: for
// printable ASCII, then the characters above in their byte order, then U+00A0 to U+00FF. The
// writer's own table rounds them to tens (and lacks some), and the text after a run measured
// with it would be placed short of the run's end, over the blank between them.
const HELVETICA_ADVANCES: Record<Weight, number[]> = {
  normal: [
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556, 556,
    556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556,
    556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334,
    260, 334, 584, 556, 222, 556, 333, 1000, 556, 556, 333, 1000, 667, 333, 1000, 611, 222, 222, 333, 333, 350, 556,
    1000, 333, 1000, 500, 333, 944, 500, 667, 278, 333, 556, 556, 556, 556, 260, 556, 333, 737, 370, 556, 584, 333, 737,
    333, 400, 584, 333, 333, 333, 556, 537, 278, 333, 333, 365, 556, 834, 834, 834, 611, 667, 667, 667, 667, 667, 667,
    1000, 722, 667, 667, 667, 667, 278, 278, 278, 278, 722, 722, 778, 778, 778, 778, 778, 584, 778, 722, 722, 722, 722,
    667, 667, 611, 556, 556, 556, 556, 556, 556, 889, 500, 556, 556, 556, 556, 278, 278, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 584, 611, 556, 556, 556, 556, 500, 556, 500,
  ],
  bold: [
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556, 556,
    556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833,
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611,
    556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389,
    280, 389, 584, 556, 278, 556, 500, 1000, 556, 556, 333, 1000, 667, 333, 1000, 611, 278, 278, 500, 500, 350, 556,
    1000, 333, 1000, 556, 333, 944, 500, 667, 278, 333, 556, 556, 556, 556, 280, 556, 333, 737, 370, 556, 584, 333, 737,
    333, 400, 584, 333, 333, 333, 611, 556, 278, 333, 333, 365, 556, 834, 834, 834, 611, 722, 722, 722, 722, 722, 722,
    1000, 722, 667, 667, 667, 667, 278, 278, 278, 278, 722, 722, 778, 778, 778, 778, 778, 584, 778, 722, 722, 722, 722,
    667, 667, 611, 556, 556, 556, 556, 556, 556, 889, 556, 556, 556, 556, 556, 278, 278, 278, 278, 611, 611, 611, 611,
    611, 611, 611, 584, 611, 611, 611, 611, 611, 556, 611, 556,
  ],
};
const helveticaAdvances = (weight: Weight): Map<string, number> => {
  const characters = [
    ...Array.from({ length: 0x7f - 0x20 }, (_, i) => String.fromCharCode(0x20 + i)),
    ...Object.keys(CP1252_HIGH),
    ...Array.from({ length: 0x100 - 0xa0 }, (_, i) => String.fromCharCode(0xa0 + i)),
  ];
  return new Map(characters.map((ch, i) => [ch, HELVETICA_ADVANCES[weight][i]]));
};
const HELVETICA_WIDTHS: Record<Weight, Map<string, number>> = {
  normal: helveticaAdvances('normal'),
  bold: helveticaAdvances('bold'),
};

// The width in ems of text Helvetica prints, drawn without kerning as the writer draws it.
export function helveticaEms(text: string, weight: Weight): number {
  const widths = HELVETICA_WIDTHS[weight];
  let units = 0;
  for (const ch of text) units += widths.get(ch) ?? 0;
  return units / 1000;
}

export function helveticaPrints(ch: string): boolean {
  const code = ch.codePointAt(0) ?? 0;
  return (code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff) || ch in CP1252_HIGH;
}

// Normalised (NFC), with tabs as blanks and other control characters as blanks or nothing.
export function cleanText(text: string): string {
  let out = '';
  for (const ch of String(text ?? '').normalize('NFC')) {
    const code = ch.codePointAt(0) ?? 0;
    if (ch === '\n') out += ch;
    else if (code === 0x0d) continue;
    else if (code < 0x20 || code === 0x7f || (code >= 0x80 && code < 0xa0)) out += ' ';
    else out += ch;
  }
  return out;
}

// Clean text that Helvetica prints whole.
export function plain(text: string): boolean {
  for (const ch of text) if (ch !== '\n' && !helveticaPrints(ch)) return false;
  return true;
}

export const toSingleByte = (text: string): string =>
  text.replace(/[^\n\x20-\x7e\xa0-\xff]/g, (ch) => String.fromCharCode(CP1252_HIGH[ch] ?? 0x3f));

// Clean text, and its single-byte form where Helvetica prints it whole; the table layout asks
// for the same cell texts many times.
const preparedTexts = new Map<string, { clean: string; encoded: string | null }>();
export function prepared(text: string): { clean: string; encoded: string | null } {
  let known = preparedTexts.get(text);
  if (!known) {
    const clean = cleanText(text);
    known = { clean, encoded: plain(clean) ? toSingleByte(clean) : null };
    if (preparedTexts.size > 50000) preparedTexts.clear();
    preparedTexts.set(text, known);
  }
  return known;
}

// Printable ASCII needs no cleaning and no other font: the common case takes the shortest path.
export const ASCII = /^[\x20-\x7e\n]*$/;
