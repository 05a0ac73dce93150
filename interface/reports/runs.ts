// A line split into runs in drawn order: each cluster in the face of its script, shaped by
// fontkit (Arabic joining, Devanagari conjuncts and vowel signs), with its width in ems.
import type { Font, Glyph } from 'fontkit/core';
import { BIDI_CONTROL, embeddingLevels, mirrored, visualOrder, wrappedLevels } from './bidi';
import {
  FACES,
  SCRIPT_FILES,
  SYMBOL_FACES,
  faceFont,
  faceId,
  faces,
  layoutProvisional,
  missing,
  onFontSourceChange,
  packageOf,
  startLayout,
  type FaceKey,
} from './faces';
import { CJK_SCRIPTS } from './fontSource';
import { helveticaPrints, type Weight } from './helvetica';

// A face of FACES, Helvetica ('helv'), or the box drawn for a character no face has ('box').
type Face = FaceKey;

// Full-width forms and CJK punctuation belong to no script but are drawn by the CJK face.
const CJK_COMMON = /^[\u3000-\u303f\u30fb\u30fc\uff00-\uffef\ufe30-\ufe4f]$/u;

const SCRIPT_FACES: [RegExp, FaceKey][] = [
  [/^[\p{Script=Latin}\p{Script=Greek}\p{Script=Cyrillic}]/u, 'sans'],
  [/^\p{Script=Arabic}/u, 'arabic'],
  [/^\p{Script=Devanagari}/u, 'devanagari'],
  [new RegExp(`^${CJK_SCRIPTS.source}`, 'u'), 'cjk'],
  ...SCRIPT_FILES.map(([base, , script]): [RegExp, FaceKey] => [
    new RegExp(`^\\p{Script=${script ?? base}}`, 'u'),
    base,
  ]),
];

const scriptFaces = new Map<number, FaceKey | null>();

// The scripts that use a character of no script of its own (the Arabic comma, the danda), as
// Unicode's Script_Extensions name them, in the order of the faces above.
const SCRIPT_EXTENSIONS: [RegExp, FaceKey][] = SCRIPT_FACES.map(([test, key]) => [
  new RegExp(test.source.replaceAll('Script=', 'Script_Extensions='), 'u'),
  key,
]);
const sharers = new Map<number, FaceKey[]>();

// The faces of the scripts that use the character, those of the text beside it first.
export function sharedBy(ch: string, near: readonly FaceKey[]): FaceKey[] {
  const code = ch.codePointAt(0) ?? 0;
  let keys = sharers.get(code);
  if (keys === undefined) {
    keys = SCRIPT_EXTENSIONS.filter(([test]) => test.test(ch)).map(([, key]) => key);
    sharers.set(code, keys);
  }
  return [...near.filter((key) => keys.includes(key)), ...keys.filter((key) => !near.includes(key))];
}

// The face of the character's script; null for characters of no script (blanks, digits,
// punctuation, signs), which take the face of the text around them.
export function scriptFace(ch: string): FaceKey | null {
  const code = ch.codePointAt(0) ?? 0;
  let face = scriptFaces.get(code);
  if (face === undefined) {
    face = CJK_COMMON.test(ch) ? 'cjk' : (SCRIPT_FACES.find(([test]) => test.test(ch))?.[1] ?? null);
    scriptFaces.set(code, face);
  }
  return face;
}

// The variation selectors are marks (Mn) too.
export const ATTACHES = /^[\p{M}\u200c\u200d]$/u;
export const EMOJI = /^\p{Emoji_Presentation}/u;
const LATIN_LETTER = /^[\p{Script=Latin}\p{Script=Greek}\p{Script=Cyrillic}]/u;

interface Item {
  text: string;
  // The face of its script, or of the text around it for a character of no script.
  script: FaceKey | null;
  // Whether it has no script of its own, and then the faces of the text on either side.
  common: boolean;
  near: FaceKey[];
  face: Face;
  level: number;
  // Its place in the typed text.
  at: number;
}

// Each run knows its bidi level, where it starts in the typed text and its typed text, for
// readers that take the text in the order it is drawn.
export type Run = (
  | { kind: 'helv'; text: string; width: number }
  | { kind: 'face'; face: FaceKey; font: Font; text: string; shaped: Shaped; width: number; stroked: boolean }
  | { kind: 'box'; text: string; width: number }
) & { level: number; at: number; typed: string };

export interface LineLayout {
  runs: Run[];
  // In ems of the font size.
  width: number;
  // Whether any of it runs right to left; it is then drawn in its typed order.
  rtl: boolean;
  // Packages whose fonts the line needed and did not find.
  missing: string[];
}

interface Shaped {
  rtl: boolean;
  glyphs: Glyph[];
  advances: number[];
  offsets: [number, number][];
}

export const BOX_WIDTH = 0.6;

// The language whose glyph forms a line's Han characters take: Japanese or Korean where the
// line also has kana or hangul, else Simplified Chinese (the face's own).
function cjkLanguage(line: string): string | undefined {
  if (/[\u3040-\u30ff\u31f0-\u31ff\uff65-\uff9f]/u.test(line)) return 'JAN';
  if (/[\u1100-\u11ff\u3130-\u318f\uac00-\ud7af]/u.test(line)) return 'KOR';
  return undefined;
}

const covers = (font: Font, text: string): boolean =>
  [...text].every((c) => ATTACHES.test(c) || font.hasGlyphForCodePoint(c.codePointAt(0) ?? 0));

// The face each cluster of the line is drawn in, in logical order, with its bidi level. Each
// character goes down its own chain of faces (its script's face, or for a mark of no script the
// faces of the scripts that use it, then Noto Sans, Helvetica, the symbol faces and the faces of
// the text on either side) to the first that has it, and prints as a box when none has.
function itemsOf(line: string, weight: Weight, lost: Set<string>, given?: ArrayLike<number>): Item[] {
  const levels = given ?? embeddingLevels(line).levels;
  const items: Item[] = [];
  let unit = 0;
  for (const ch of line) {
    const level = levels[unit];
    unit += ch.length;
    if (BIDI_CONTROL.test(ch)) continue;
    const last = items[items.length - 1];
    if (last && ATTACHES.test(ch)) {
      last.text += ch;
      continue;
    }
    const script = scriptFace(ch);
    items.push({ text: ch, script, common: script === null, near: [], face: 'box', level, at: items.length });
  }

  // A character of no script between two of one script (or at the end of a stretch of one)
  // belongs to that script: blanks, digits and punctuation inside an Arabic phrase are drawn by
  // the Arabic face where it has them.
  for (let i = 0; i < items.length;) {
    if (items[i].script !== null) {
      i += 1;
      continue;
    }
    let j = i;
    while (j < items.length && items[j].script === null) j += 1;
    const before = items[i - 1]?.script ?? null;
    const after = items[j]?.script ?? null;
    const around = before === after || after === null ? before : before === null ? after : null;
    const near = [...new Set([before, after])].filter((key): key is FaceKey => key !== null);
    for (let k = i; k < j; k += 1) {
      items[k].near = near;
      if (around !== null && around !== 'sans') items[k].script = around;
    }
    i = j;
  }

  for (const item of items) {
    const { text, script, common, near } = item;
    const absent = new Set<string>();
    const usable = (key: FaceKey, text: string): boolean => {
      const font = faceFont(key, weight);
      if (font === null) absent.add(packageOf(key));
      return !!font && covers(font, text);
    };
    const helvetica = helveticaPrints(text);
    const chain: FaceKey[] = [];
    if (script !== null && script !== 'sans') chain.push(script);
    // A mark that scripts share (the Arabic comma, the danda) is drawn by a script that uses it,
    // whatever script the text beside it is in.
    if (common && !helvetica) chain.push(...sharedBy(text, near));
    if (!helvetica || chain.length > 0) chain.push('sans');
    let face: Face | undefined = [...new Set(chain)].find((key) => usable(key, text));
    if (face === undefined && helvetica) face = 'helv';
    // Last, the symbol faces, and the faces of the text on either side, which may have a sign
    // their script uses.
    if (face === undefined && common) face = [...SYMBOL_FACES, ...near].find((key) => usable(key, text));
    item.face = face ?? 'box';
    // A box for want of a font the system lacks: its package is named to the user.
    if (item.face === 'box') for (const name of absent) lost.add(name);
  }

  // A word with a letter Helvetica lacks is drawn wholly in Noto Sans where Noto Sans has the
  // rest of it, so it does not change typeface in the middle.
  let start = 0;
  for (let i = 0; i <= items.length; i += 1) {
    if (i === items.length || items[i].text === ' ') {
      const word = items.slice(start, i);
      if (word.some((it) => it.face === 'sans' && LATIN_LETTER.test(it.text))) {
        const sans = faces.get(faceId('sans', weight));
        for (const it of word) if (it.face === 'helv' && sans && covers(sans, it.text)) it.face = 'sans';
      }
      start = i + 1;
    }
  }
  return items;
}

const shapedCache = new Map<string, Shaped>();

// Shaping never reaches across a blank, and ASCII digits take nothing from their neighbours;
// so a run is shaped word by word and digit by digit, each piece once per face, and a thousand
// records that share names and numbers cost a few dozen shapings, not thousands.
const PIECES = / +|[0-9](?![\p{M}\u200c\u200d])|(?:[0-9](?=[\p{M}\u200c\u200d])|[^ 0-9])+/gu;

function shape(font: Font, key: string, text: string, rtl: boolean, language?: string): Shaped {
  const pieces = text.match(PIECES) ?? [];
  if (pieces.length <= 1 || pieces.join('') !== text) return shapePiece(font, key, text, rtl, language);
  const parts = pieces.map((piece) => shapePiece(font, key, piece, rtl, language));
  // A right-to-left run's glyphs come in visual order, its last piece first.
  if (rtl) parts.reverse();
  return {
    rtl,
    glyphs: parts.flatMap((part) => part.glyphs),
    advances: parts.flatMap((part) => part.advances),
    offsets: parts.flatMap((part) => part.offsets),
  };
}

function shapePiece(font: Font, key: string, text: string, rtl: boolean, language?: string): Shaped {
  const cacheKey = `${key}\u0000${rtl ? 'r' : 'l'}\u0000${language ?? ''}\u0000${text}`;
  let shaped = shapedCache.get(cacheKey);
  if (!shaped) {
    const run = font.layout(text, undefined, undefined, language, rtl ? 'rtl' : 'ltr');
    shaped = {
      rtl,
      glyphs: run.glyphs,
      advances: run.positions.map((p) => p.xAdvance),
      offsets: run.positions.map((p) => [p.xOffset, p.yOffset]),
    };
    if (shapedCache.size > 20000) shapedCache.clear();
    shapedCache.set(cacheKey, shaped);
  }
  return shaped;
}

export const layouts = new Map<string, LineLayout>();

// A line that is not plain, split into runs in visual order, with widths in ems.
export function layoutLine(line: string, weight: Weight, helveticaWidth: (text: string) => number): LineLayout {
  const levels = wrappedLevels.get(line);
  const cacheKey = `${weight}\u0000${levels ? levels.join(',') : ''}\u0000${line}`;
  const known = layouts.get(cacheKey);
  if (known) {
    for (const name of known.missing) missing.add(name);
    return known;
  }
  startLayout();
  const lost = new Set<string>();
  const logicalItems = itemsOf(line, weight, lost, levels);
  const visual = visualOrder(logicalItems);
  const runs: Run[] = [];
  let width = 0;
  for (let i = 0; i < visual.length;) {
    const { face, level } = visual[i];
    let j = i;
    while (j < visual.length && visual[j].face === face && visual[j].level === level && face !== 'box') j += 1;
    if (face === 'box') j = i + 1;
    const group = visual.slice(i, j);
    const rtl = level % 2 === 1;
    const typed = (rtl ? [...group].reverse() : group).map((it) => it.text).join('');
    const place = { level, at: Math.min(...group.map((it) => it.at)), typed };
    let run: Run;
    if (face === 'helv') {
      const text = group.map((it) => (rtl ? mirrored(it.text) : it.text)).join('');
      run = { kind: 'helv', text, width: helveticaWidth(text), ...place };
    } else if (face === 'box') {
      run = { kind: 'box', text: group[0].text, width: BOX_WIDTH, ...place };
    } else {
      const font = faceFont(face, weight) as Font;
      const language = face === 'cjk' ? cjkLanguage(line) : undefined;
      const shaped = shape(font, faceId(face, weight), rtl ? mirrored(typed) : typed, rtl, language);
      const units = shaped.advances.reduce((sum, a) => sum + a, 0);
      const stroked = FACES.get(face)?.[weight].synthetic === true;
      run = { kind: 'face', face, font, text: typed, shaped, width: units / font.unitsPerEm, stroked, ...place };
    }
    runs.push(run);
    width += run.width;
    i = j;
  }
  const layout: LineLayout = {
    runs,
    width,
    rtl: logicalItems.some((it) => it.level % 2 === 1),
    missing: [...lost],
  };
  for (const name of lost) missing.add(name);
  if (layouts.size > 20000) layouts.clear();
  if (!layoutProvisional()) layouts.set(cacheKey, layout);
  return layout;
}

onFontSourceChange(() => layouts.clear());
