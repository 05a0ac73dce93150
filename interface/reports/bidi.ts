// The bidirectional order of a line: the levels of its characters (resolved over the whole
// paragraph for a line that was wrapped), and the reordering from typed to drawn order.
import bidiFactory from 'bidi-js';

const bidi = bidiFactory();

// bidi-js classes each UTF-16 unit on its own, so both halves of an emoji (or of any other
// character past U+FFFF) would count as left-to-right letters. Such a character is handed over
// as two units of a stand-in of its own class; pictographs newer than the library's table are
// neutral signs like the rest.
const STAND_INS: Record<string, string> = {
  L: 'A',
  R: '\u05d0',
  AL: '\u0627',
  EN: '0',
  AN: '\u0660',
  ET: '#',
  NSM: '\u0300',
  BN: '\u00ad',
};
const PICTOGRAPH = /^(?=[\u{1f300}-\u{1faff}])\p{Extended_Pictographic}$/u;

export function embeddingLevels(text: string): ReturnType<typeof bidi.getEmbeddingLevels> {
  const units = text.replace(/[\u{10000}-\u{10ffff}]/gu, (c) => {
    const unit = STAND_INS[PICTOGRAPH.test(c) ? 'ON' : bidi.getBidiCharTypeName(c)] ?? '!';
    return unit + unit;
  });
  return bidi.getEmbeddingLevels(units);
}

export const BIDI_CONTROL = /^[\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069]$/u;

// Unicode rule L2: from the highest level down to the lowest odd one, reverse every stretch
// at that level or above.
export function visualOrder<T extends { level: number }>(items: T[]): T[] {
  const out = [...items];
  const max = Math.max(0, ...out.map((it) => it.level));
  const minOdd = Math.min(...out.map((it) => it.level).filter((l) => l % 2 === 1), max + 1);
  for (let level = max; level >= minOdd && level > 0; level -= 1) {
    for (let i = 0; i < out.length;) {
      if (out[i].level < level) {
        i += 1;
        continue;
      }
      let j = i;
      while (j < out.length && out[j].level >= level) j += 1;
      const reversed = out.slice(i, j).reverse();
      out.splice(i, j - i, ...reversed);
      i = j;
    }
  }
  return out;
}

// Right to left, a bracket is drawn as its mirror image.
export const mirrored = (text: string): string => [...text].map((c) => bidi.getMirroredCharacter(c) ?? c).join('');

const LTR_MARK = '\u200e';
const NO_BREAK_SPACE = '\u00a0';

// The typed text of a stretch of right-to-left text, in the form pdftotext turns back into the
// typed order: it keeps a span's text in its order and spells backwards each stretch that starts
// at a right-to-left letter and runs up to a left-to-right letter or a digit; so each
// right-to-left stretch is given spelt backwards from its first to its last right-to-left letter.
// A blank or sign after it pdftotext would move before it: a blank there is given as a no-break
// space, which ends the stretch for pdftotext as a digit does (and is a blank to whoever copies
// it), and a left-to-right mark ends it before any other sign.
const rightToLeft = (c: string): boolean => /^(R|AL)$/.test(bidi.getBidiCharTypeName(c));
const endsRightToLeft = (c: string): boolean => /^(L|EN|AN|ES|ET|CS)$/.test(bidi.getBidiCharTypeName(c));

export function spanText(text: string): string {
  const chars = [...text];
  let out = '';
  for (let i = 0; i < chars.length;) {
    if (!rightToLeft(chars[i])) {
      out += chars[i];
      i += 1;
      continue;
    }
    let last = i;
    for (let j = i; j < chars.length && !endsRightToLeft(chars[j]); j += 1) if (rightToLeft(chars[j])) last = j;
    out += chars
      .slice(i, last + 1)
      .reverse()
      .join('');
    i = last + 1;
    if (chars[i] === ' ') {
      out += NO_BREAK_SPACE;
      i += 1;
    } else if (i < chars.length && !endsRightToLeft(chars[i])) out += LTR_MARK;
  }
  return out;
}

export const HAS_RTL = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;

// The bidirectional levels of each wrapped line of a paragraph that mixes directions, as the
// whole paragraph resolves them: a line laid out on its own would take the digits at its start
// for left to right, and lose the direction of the words on the line before. Kept by the line's
// text, which is all that comes back to the drawing call.
export const wrappedLevels = new Map<string, Uint8Array>();

// Unicode rule L1: blanks at a line's end stand at the paragraph's level.
function lineLevels(paragraph: string, levels: Uint8Array, base: number, start: number, end: number): Uint8Array {
  const own = levels.slice(start, end);
  for (let k = own.length - 1; k >= 0 && /\s/.test(paragraph[start + k]); k -= 1) own[k] = base;
  return own;
}

export function keepParagraphLevels(paragraph: string, lines: string[]): void {
  if (lines.length < 2 || !HAS_RTL.test(paragraph)) return;
  const { levels, paragraphs } = embeddingLevels(paragraph);
  const base = paragraphs[0]?.level ?? 0;
  let cursor = 0;
  for (const line of lines) {
    const start = paragraph.indexOf(line, cursor);
    if (start < 0) continue;
    cursor = start + line.length;
    if (wrappedLevels.size > 20000) wrappedLevels.clear();
    wrappedLevels.set(line, lineLevels(paragraph, levels, base, start, cursor));
  }
}
