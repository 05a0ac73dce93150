// Text in every script the interface speaks. Text the standard Helvetica fonts can print goes to
// the PDF writer exactly as before; a run that needs another script is shaped by fontkit
// (Arabic joining, Devanagari conjuncts and vowel signs), laid out right to left where the
// bidirectional algorithm says so, and drawn as glyphs of an embedded font subset, with the
// typed text attached so that it copies and searches as written. The font files are the
// system's Noto fonts, read through the shell's fixed font route when a report first needs
// them. A character no font covers prints as an outlined box; the rest of its line stays.
import bidiFactory from 'bidi-js';
import * as fontkit from 'fontkit/core';
import type { Font, FontCollection, Glyph, Subset } from 'fontkit/core';
import { TTFFont } from 'fontkit/formats/TTFFont';
import { TrueTypeCollection } from 'fontkit/formats/TrueTypeCollection';
import { ArabicShaper } from 'fontkit/shapers/ArabicShaper';
import { HangulShaper } from 'fontkit/shapers/HangulShaper';
import { IndicShaper } from 'fontkit/shapers/IndicShaper';
import { jsPDF } from 'jspdf';

fontkit.registerFormat(TTFFont);
fontkit.registerFormat(TrueTypeCollection);
fontkit.registerShaper(ArabicShaper);
fontkit.registerShaper(IndicShaper);
fontkit.registerShaper(HangulShaper);

const bidi = bidiFactory();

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
const CP1252_BACK: Record<string, string> = Object.fromEntries(
  Object.entries(CP1252_HIGH).map(([ch, code]) => [String.fromCharCode(code), ch]),
);

function helveticaPrints(ch: string): boolean {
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
function plain(text: string): boolean {
  for (const ch of text) if (ch !== '\n' && !helveticaPrints(ch)) return false;
  return true;
}

const toSingleByte = (text: string): string =>
  text.replace(/[^\n\x20-\x7e\xa0-\xff]/g, (ch) => String.fromCharCode(CP1252_HIGH[ch] ?? 0x3f));
const fromSingleByte = (text: string): string => text.replace(/[\x80-\x9f]/g, (ch) => CP1252_BACK[ch] ?? ch);

// ---- the fonts ----------------------------------------------------------------------------

type FaceKey = 'sans' | 'arabic' | 'devanagari' | 'cjk';

interface FaceFile {
  file: string;
  face?: string;
  // Drawn from the regular face, stroked to look bold: the CJK bold collection is another
  // 20 MB to fetch and read for a few headings.
  synthetic?: boolean;
}

// Files of the Debian packages fonts-noto-core and fonts-noto-cjk. The shell serves exactly
// these names and nothing else. One member of the CJK collection draws Han, kana and hangul;
// Japanese and Korean lines get their own glyph forms from its language tables.
const CJK: FaceFile = { file: 'NotoSansCJK-Regular.ttc', face: 'NotoSansCJKsc-Regular' };
const FACES: Record<FaceKey, Record<Weight, FaceFile>> = {
  sans: { normal: { file: 'NotoSans-Regular.ttf' }, bold: { file: 'NotoSans-Bold.ttf' } },
  arabic: { normal: { file: 'NotoSansArabic-Regular.ttf' }, bold: { file: 'NotoSansArabic-Bold.ttf' } },
  devanagari: {
    normal: { file: 'NotoSansDevanagari-Regular.ttf' },
    bold: { file: 'NotoSansDevanagari-Bold.ttf' },
  },
  cjk: { normal: CJK, bold: { ...CJK, synthetic: true } },
};

export const REPORT_FONT_FILES: readonly string[] = [
  ...new Set(Object.values(FACES).flatMap((w) => [w.normal.file, w.bold.file])),
];

export type FontSource = (file: string) => Promise<Uint8Array | null>;

// In the page the window and the loopback server both answer GET /fonts/{file}.
const pageSource: FontSource = async (file) => {
  try {
    const response = await fetch(`/fonts/${encodeURIComponent(file)}`);
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  } catch {
    return null;
  }
};

let source: FontSource = pageSource;
// Each file and face is fetched and read once, however many faces ask for it.
const opened = new Map<string, Promise<Font | null>>();
// A face once asked for: its font, or null when the system has none.
const faces = new Map<string, Font | null>();
// Faces a report met but that were not loaded yet; the next build has them.
const wanted = new Set<string>();
// Set while a line meets a face not asked for yet, so that its layout is not kept.
let provisional = false;

export function setReportFontSource(next: FontSource): void {
  source = next;
  opened.clear();
  faces.clear();
  wanted.clear();
  layouts.clear();
}

const faceId = (key: FaceKey, weight: Weight): string => `${key}/${weight}`;

function faceFont(key: FaceKey, weight: Weight): Font | null {
  const id = faceId(key, weight);
  const font = faces.get(id);
  if (font === undefined) {
    wanted.add(id);
    provisional = true;
    return null;
  }
  return font;
}

function openFace({ file, face }: FaceFile): Promise<Font | null> {
  const key = `${file}#${face ?? ''}`;
  let font = opened.get(key);
  if (!font) {
    font = source(file)
      .catch(() => null)
      .then((data) => {
        if (!data) return null;
        try {
          const made = fontkit.create(data, face);
          return made && 'fonts' in made ? ((made as FontCollection).fonts[0] ?? null) : (made as Font | null);
        } catch {
          return null;
        }
      });
    opened.set(key, font);
  }
  return font;
}

async function loadFaces(ids: Iterable<string>): Promise<void> {
  await Promise.all(
    [...ids]
      .filter((id) => !faces.has(id))
      .map(async (id) => {
        const [key, weight] = id.split('/') as [FaceKey, Weight];
        faces.set(id, await openFace(FACES[key][weight]));
      }),
  );
}

// The faces the strings anywhere in a report's data may need, both weights of each.
function facesFor(printed: unknown): Set<string> {
  const keys = new Set<FaceKey>();
  const seen = new Set<object>();
  const visit = (value: unknown): void => {
    if (typeof value === 'string') {
      if (ASCII.test(value)) return;
      for (const ch of value) {
        if (!helveticaPrints(ch) || ATTACHES.test(ch)) keys.add(scriptFace(ch.codePointAt(0) ?? 0));
      }
    } else if (value !== null && typeof value === 'object' && !seen.has(value)) {
      seen.add(value);
      for (const item of Object.values(value)) visit(item);
    }
  };
  visit(printed);
  return new Set([...keys].flatMap((key) => [faceId(key, 'normal'), faceId(key, 'bold')]));
}

// Builds a report. The fonts that the strings of `printed` (the records the report prints)
// need are loaded first, in parallel; should the report still meet a face not loaded (text
// made elsewhere), that face is loaded and the report built again. The builders themselves
// stay synchronous.
export async function withReportFonts(
  build: () => Uint8Array | Promise<Uint8Array>,
  printed?: unknown,
): Promise<Uint8Array> {
  if (printed !== undefined) await loadFaces(facesFor(printed));
  wanted.clear();
  let bytes = await build();
  for (let round = 0; round < 3 && wanted.size > 0; round += 1) {
    const ids = [...wanted];
    wanted.clear();
    await loadFaces(ids);
    layouts.clear();
    bytes = await build();
  }
  return bytes;
}

// ---- splitting a line into runs -----------------------------------------------------------

type Face = FaceKey | 'helv' | 'box';

function scriptFace(code: number): FaceKey {
  if ((code >= 0x0600 && code <= 0x08ff) || (code >= 0xfb50 && code <= 0xfdff) || (code >= 0xfe70 && code <= 0xfeff))
    return 'arabic';
  if ((code >= 0x0900 && code <= 0x097f) || (code >= 0xa8e0 && code <= 0xa8ff) || (code >= 0x1cd0 && code <= 0x1cff))
    return 'devanagari';
  if (
    (code >= 0x1100 && code <= 0x11ff) ||
    (code >= 0x3130 && code <= 0x318f) ||
    (code >= 0xa960 && code <= 0xa97f) ||
    (code >= 0xac00 && code <= 0xd7ff) ||
    (code >= 0x3040 && code <= 0x30ff) ||
    (code >= 0x31f0 && code <= 0x31ff) ||
    (code >= 0x2e80 && code <= 0x2fdf) ||
    (code >= 0x3000 && code <= 0x303f) ||
    (code >= 0x3190 && code <= 0x4dbf) ||
    (code >= 0x4e00 && code <= 0x9fff) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xfe30 && code <= 0xfe4f) ||
    (code >= 0xff00 && code <= 0xffef) ||
    (code >= 0x20000 && code <= 0x3ffff)
  )
    return 'cjk';
  return 'sans';
}

const ATTACHES = /^[\p{M}\u200c\u200d\ufe00-\ufe0f]$/u;
const BIDI_CONTROL = /^[\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069]$/u;
const NEUTRAL = /^[^\p{L}\p{N}]$/u;

interface Item {
  text: string;
  face: Face;
  level: number;
}

export type Run =
  | { kind: 'helv'; text: string; width: number }
  | { kind: 'face'; face: FaceKey; font: Font; text: string; shaped: Shaped; width: number; stroked: boolean }
  | { kind: 'box'; text: string; width: number };

export interface LineLayout {
  runs: Run[];
  // In ems of the font size.
  width: number;
}

interface Shaped {
  rtl: boolean;
  glyphs: Glyph[];
  advances: number[];
  offsets: [number, number][];
}

const BOX_WIDTH = 0.6;

// The language whose glyph forms a line's Han characters take: Japanese or Korean where the
// line also has kana or hangul, else Simplified Chinese (the face's own).
function cjkLanguage(line: string): string | undefined {
  if (/[\u3040-\u30ff\u31f0-\u31ff\uff65-\uff9f]/u.test(line)) return 'JAN';
  if (/[\u1100-\u11ff\u3130-\u318f\uac00-\ud7af]/u.test(line)) return 'KOR';
  return undefined;
}

// The face each cluster of the line is drawn in, in logical order, with its bidi level.
function itemsOf(line: string, weight: Weight): Item[] {
  const { levels } = bidi.getEmbeddingLevels(line);
  const items: Item[] = [];
  let unit = 0;
  for (const ch of line) {
    const level = levels[unit];
    unit += ch.length;
    if (BIDI_CONTROL.test(ch)) continue;
    const last = items[items.length - 1];
    if (last && ATTACHES.test(ch)) {
      last.text += ch;
      if (last.face === 'helv') last.face = 'sans';
      continue;
    }
    let face: Face;
    if (helveticaPrints(ch)) face = 'helv';
    else {
      face = scriptFace(ch.codePointAt(0) ?? 0);
    }
    items.push({ text: ch, face, level });
  }

  // A word with a letter Helvetica lacks is drawn wholly in Noto Sans, so it does not change
  // typeface in the middle.
  let start = 0;
  for (let i = 0; i <= items.length; i += 1) {
    if (i === items.length || items[i].text === ' ') {
      if (items.slice(start, i).some((it) => it.face === 'sans'))
        for (let j = start; j < i; j += 1) if (items[j].face === 'helv') items[j].face = 'sans';
      start = i + 1;
    }
  }
  // Blanks and punctuation between two runs of one face belong to that run (one shaped run per
  // phrase, so a name copies as one piece).
  for (let i = 0; i < items.length;) {
    if (items[i].face !== 'helv' || !NEUTRAL.test(items[i].text)) {
      i += 1;
      continue;
    }
    let j = i;
    while (j < items.length && items[j].face === 'helv' && NEUTRAL.test(items[j].text)) j += 1;
    const before = items[i - 1]?.face;
    if (before && before !== 'helv' && before === items[j]?.face) for (let k = i; k < j; k += 1) items[k].face = before;
    i = j;
  }
  // Faces the system lacks, and characters their face lacks, print as boxes.
  for (const item of items) {
    if (item.face === 'helv' || item.face === 'box') continue;
    const font = faceFont(item.face, weight);
    if (!font || ![...item.text].every((c) => ATTACHES.test(c) || font.hasGlyphForCodePoint(c.codePointAt(0) ?? 0)))
      item.face = 'box';
  }
  return items;
}

// Unicode rule L2: from the highest level down to the lowest odd one, reverse every stretch
// at that level or above.
function visualOrder(items: Item[]): Item[] {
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

const shapedCache = new Map<string, Shaped>();

function shape(font: Font, key: string, text: string, rtl: boolean, language?: string): Shaped {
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

const layouts = new Map<string, LineLayout>();

// A line that is not plain, split into runs in visual order, with widths in ems.
export function layoutLine(line: string, weight: Weight, helveticaWidth: (text: string) => number): LineLayout {
  const cacheKey = `${weight}\u0000${line}`;
  const known = layouts.get(cacheKey);
  if (known) return known;
  provisional = false;
  const visual = visualOrder(itemsOf(line, weight));
  const runs: Run[] = [];
  let width = 0;
  for (let i = 0; i < visual.length;) {
    const { face, level } = visual[i];
    let j = i;
    while (j < visual.length && visual[j].face === face && visual[j].level === level && face !== 'box') j += 1;
    if (face === 'box') j = i + 1;
    const group = visual.slice(i, j);
    const rtl = level % 2 === 1;
    let run: Run;
    if (face === 'helv') {
      const text = group.map((it) => (rtl ? (bidi.getMirroredCharacter(it.text) ?? it.text) : it.text)).join('');
      run = { kind: 'helv', text, width: helveticaWidth(text) };
    } else if (face === 'box') {
      run = { kind: 'box', text: group[0].text, width: BOX_WIDTH };
    } else {
      const font = faceFont(face, weight) as Font;
      const logical = (rtl ? [...group].reverse() : group).map((it) => it.text).join('');
      const language = face === 'cjk' ? cjkLanguage(line) : undefined;
      const shaped = shape(font, faceId(face, weight), logical, rtl, language);
      const units = shaped.advances.reduce((sum, a) => sum + a, 0);
      const stroked = FACES[face][weight].synthetic === true;
      run = { kind: 'face', face, font, text: logical, shaped, width: units / font.unitsPerEm, stroked };
    }
    runs.push(run);
    width += run.width;
    i = j;
  }
  const layout = { runs, width };
  if (layouts.size > 20000) layouts.clear();
  if (!provisional) layouts.set(cacheKey, layout);
  return layout;
}

// ---- wrapping -----------------------------------------------------------------------------

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// Own line breaks end lines, words fill greedily, and a word wider than the whole width breaks
// between characters (never inside a character's cluster).
function wrapMixed(text: string, width: number, measure: (line: string) => number): string[] {
  const out: string[] = [];
  for (const paragraph of text.split('\n')) {
    let line = '';
    for (const word of paragraph.split(' ')) {
      const candidate = line === '' ? word : `${line} ${word}`;
      if (measure(candidate) <= width || (line === '' && word === '')) {
        line = candidate;
        continue;
      }
      if (line !== '') out.push(line);
      line = '';
      if (measure(word) <= width) {
        line = word;
        continue;
      }
      let piece = '';
      for (const { segment } of graphemes.segment(word)) {
        if (piece !== '' && measure(piece + segment) > width) {
          out.push(piece);
          piece = '';
        }
        piece += segment;
      }
      line = piece;
    }
    out.push(line);
  }
  return out;
}

// ---- the embedded fonts of one document ---------------------------------------------------

interface Embedded {
  id: string;
  font: Font;
  subset: Subset;
  // New glyph id -> width in thousandths of an em, and the text it stands for.
  widths: Map<number, number>;
  unicode: Map<number, string>;
  tag: string;
}

interface JsPdfFont {
  id: string;
  postScriptName: string;
  fontName: string;
  fontStyle: string;
  encoding: string;
  isStandardFont: boolean;
  metadata: object;
  objectNumber?: number;
  isAlreadyPutted?: boolean;
}

interface PutFontArgs {
  font: JsPdfFont;
  out: (line: string) => void;
  newObject: () => number;
  putStream: (options: {
    data: string;
    filters?: string[];
    objectId?: number;
    additionalKeyValues?: { key: string; value: string | number }[];
  }) => void;
}

// The writer's table of fonts, which becomes each page's font resources.
const fontTables = new WeakMap<object, Record<string, JsPdfFont>>();
(jsPDF.API as unknown as { events: unknown[] }).events.push([
  'addFonts',
  function (this: object, data: { fonts: Record<string, JsPdfFont> }) {
    fontTables.set(this, data.fonts);
  },
]);

const binary = (bytes: Uint8Array): string => {
  let out = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    out += String.fromCharCode(...bytes.subarray(i, Math.min(bytes.length, i + 0x8000)));
  return out;
};

const hex4 = (n: number): string => n.toString(16).padStart(4, '0');
const utf16Hex = (text: string): string => {
  let out = '';
  for (let i = 0; i < text.length; i += 1) out += hex4(text.charCodeAt(i));
  return out;
};
const num = (n: number): string => String(Math.round(n * 1000) / 1000);

function toUnicodeCmap(unicode: Map<number, string>): string {
  const entries = [...unicode.entries()].sort((a, b) => a[0] - b[0]);
  const lines = [
    '/CIDInit /ProcSet findresource begin',
    '12 dict begin',
    'begincmap',
    '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
    '/CMapName /Adobe-Identity-UCS def',
    '/CMapType 2 def',
    '1 begincodespacerange',
    '<0000> <ffff>',
    'endcodespacerange',
  ];
  for (let i = 0; i < entries.length; i += 100) {
    const chunk = entries.slice(i, i + 100);
    lines.push(`${chunk.length} beginbfchar`);
    for (const [gid, text] of chunk) lines.push(`<${hex4(gid)}> <${utf16Hex(text)}>`);
    lines.push('endbfchar');
  }
  lines.push('endcmap', 'CMapName currentdict /CIDInit /ProcSet findresource /defineresource pop', 'end', 'end');
  return lines.join('\n');
}

function putEmbedded(embedded: Embedded, args: PutFontArgs): void {
  const { font, subset, widths, unicode, tag } = embedded;
  const { out, newObject, putStream } = args;
  const scale = 1000 / font.unitsPerEm;
  const cff = font['CFF '] !== undefined && font['CFF '] !== null;
  const name = `${tag}+${font.postscriptName.replace(/[^A-Za-z0-9-]/g, '')}`;
  const program = subset.encode();

  const fileId = newObject();
  putStream({
    data: binary(program),
    filters: ['FlateEncode'],
    objectId: fileId,
    additionalKeyValues: cff
      ? [{ key: 'Subtype', value: '/CIDFontType0C' }]
      : [{ key: 'Length1', value: program.length }],
  });
  out('endobj');

  const descriptorId = newObject();
  const box = font.bbox;
  out(
    `<< /Type /FontDescriptor /FontName /${name} /Flags 4 /FontBBox [${[box.minX, box.minY, box.maxX, box.maxY]
      .map((v) => num(v * scale))
      .join(' ')}] /ItalicAngle ${num(font.italicAngle)} /Ascent ${num(font.ascent * scale)} /Descent ${num(
      font.descent * scale,
    )} /CapHeight ${num((font.capHeight || font.ascent) * scale)} /StemV 80 /${cff ? 'FontFile3' : 'FontFile2'} ${fileId} 0 R >>`,
  );
  out('endobj');

  const widthList = [...widths.entries()].sort((a, b) => a[0] - b[0]);
  const descendantId = newObject();
  out(
    `<< /Type /Font /Subtype /${cff ? 'CIDFontType0' : 'CIDFontType2'} /BaseFont /${name} ` +
      `/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ${descriptorId} 0 R ` +
      `/W [${widthList.map(([gid, w]) => `${gid} [${num(w)}]`).join(' ')}]${cff ? '' : ' /CIDToGIDMap /Identity'} >>`,
  );
  out('endobj');

  const cmapId = newObject();
  putStream({ data: toUnicodeCmap(unicode), filters: ['FlateEncode'], objectId: cmapId });
  out('endobj');

  args.font.objectNumber = newObject();
  out(
    `<< /Type /Font /Subtype /Type0 /BaseFont /${name} /Encoding /Identity-H /DescendantFonts [${descendantId} 0 R] /ToUnicode ${cmapId} 0 R >>`,
  );
  out('endobj');
  args.font.isAlreadyPutted = true;
}

class DocumentFonts {
  private readonly embedded = new Map<Font, Embedded>();
  private readonly byResource = new Map<string, Embedded>();

  constructor(private readonly doc: jsPDF) {
    doc.internal.events.subscribe('putFont', (args: PutFontArgs) => {
      const embedded = this.byResource.get(args.font.id);
      if (embedded) putEmbedded(embedded, args);
    });
  }

  use(font: Font): Embedded {
    let embedded = this.embedded.get(font);
    if (embedded) return embedded;
    const table = fontTables.get(this.doc);
    if (!table) throw new Error('The PDF writer offered no font table');
    const id = `F${Object.keys(table).length + 1}`;
    table[id] = {
      id,
      postScriptName: font.postscriptName,
      fontName: id,
      fontStyle: 'normal',
      encoding: 'Identity-H',
      isStandardFont: false,
      metadata: {},
    };
    // A subset's name carries a tag of six capital letters, different for each subset.
    const tag = [...Array(6)].map((_, i) => String.fromCharCode(65 + ((this.embedded.size * 7 + i * 3) % 26))).join('');
    embedded = { id, font, subset: font.createSubset(), widths: new Map(), unicode: new Map(), tag };
    this.embedded.set(font, embedded);
    this.byResource.set(id, embedded);
    return embedded;
  }
}

const documentFonts = new WeakMap<jsPDF, DocumentFonts>();

// ---- drawing ------------------------------------------------------------------------------

const write = (doc: jsPDF, operators: string): void =>
  (doc.internal as unknown as { write: (text: string) => void }).write(operators);

function colourOperator(doc: jsPDF): string {
  const hex = String(doc.getTextColor());
  const match = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!match) return '0 g';
  return match
    .slice(1)
    .map((h) => num(parseInt(h, 16) / 255))
    .join(' ')
    .concat(' rg');
}

const strokeColour = (fill: string): string => fill.replace(/ rg$/, ' RG').replace(/ g$/, ' G');

function drawFaceRun(doc: jsPDF, run: Extract<Run, { kind: 'face' }>, x: number, y: number, size: number): void {
  const fonts = documentFonts.get(doc) as DocumentFonts;
  const embedded = fonts.use(run.font);
  const scale = size / run.font.unitsPerEm;
  const pageHeight = doc.internal.pageSize.getHeight();
  // Left-to-right runs carry their typed text, since their glyphs may stand in another order
  // (a Devanagari vowel sign before its consonant). Right-to-left runs are read back from the
  // glyphs, which readers order right to left themselves.
  const rtl = run.shaped.rtl;
  const colour = colourOperator(doc);
  const parts: string[] = [rtl ? '/Span << >> BDC' : `/Span << /ActualText <FEFF${utf16Hex(run.text)}> >> BDC`];
  // A bold drawn from the regular face: its outlines filled and stroked in the text colour.
  if (run.stroked) parts.push('q', strokeColour(colour), `${num(size * 0.03)} w`);
  parts.push('BT', `/${embedded.id} ${num(size)} Tf`, colour);
  if (run.stroked) parts.push('2 Tr');
  let pen = x;
  let open = false;
  const { glyphs, advances, offsets } = run.shaped;
  glyphs.forEach((glyph, i) => {
    const gid = embedded.subset.includeGlyph(glyph);
    const width = (glyph.advanceWidth * 1000) / run.font.unitsPerEm;
    embedded.widths.set(gid, width);
    // Readers order a right-to-left run's glyphs right to left and then spell each glyph's
    // text out in the same direction, so a ligature there (lam-alef) is mapped backwards to
    // come out as typed.
    if (!embedded.unicode.has(gid) && glyph.codePoints.length > 0)
      embedded.unicode.set(gid, String.fromCodePoint(...(rtl ? [...glyph.codePoints].reverse() : glyph.codePoints)));
    const [dx, dy] = offsets[i];
    if (!open || dx !== 0 || dy !== 0 || offsets[i - 1]?.[0] !== 0 || offsets[i - 1]?.[1] !== 0) {
      if (open) parts.push('] TJ');
      parts.push(`1 0 0 1 ${num(pen + dx * scale)} ${num(pageHeight - y - dy * scale)} Tm [`);
      open = true;
    }
    parts.push(`<${hex4(gid)}>`);
    // The shaped advance, where it differs from the glyph's own width.
    const adjust = width - (advances[i] * 1000) / run.font.unitsPerEm;
    if (Math.abs(adjust) > 0.001) parts.push(num(adjust));
    pen += advances[i] * scale;
  });
  if (open) parts.push('] TJ');
  parts.push('ET');
  if (run.stroked) parts.push('Q');
  parts.push('EMC');
  write(doc, parts.join('\n'));
}

function drawBox(doc: jsPDF, x: number, y: number, size: number): void {
  const pageHeight = doc.internal.pageSize.getHeight();
  const colour = strokeColour(colourOperator(doc));
  const w = size * (BOX_WIDTH - 0.15);
  const h = size * 0.7;
  write(
    doc,
    `q ${colour} ${num(size * 0.05)} w ${num(x + size * 0.075)} ${num(pageHeight - y)} ${num(w)} ${num(h)} re S Q`,
  );
}

// Clean text, and its single-byte form where Helvetica prints it whole; the table layout asks
// for the same cell texts many times.
const preparedTexts = new Map<string, { clean: string; encoded: string | null }>();
function prepared(text: string): { clean: string; encoded: string | null } {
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
const ASCII = /^[\x20-\x7e\n]*$/;

type TextFn = (text: string | string[], x: number, y: number, options?: Record<string, unknown>) => jsPDF;

// Makes the document's text calls, measurements and line splitting work for every script;
// plain text takes the writer's own paths unchanged.
export function installScripts(doc: jsPDF): void {
  documentFonts.set(doc, new DocumentFonts(doc));
  const originalText = doc.text.bind(doc) as TextFn;
  const originalUnitWidth = doc.getStringUnitWidth.bind(doc);
  const originalSplit = doc.splitTextToSize.bind(doc);
  const weight = (): Weight => (doc.getFont().fontStyle === 'bold' ? 'bold' : 'normal');
  const helvetica = (w: Weight) => (text: string) =>
    originalUnitWidth(toSingleByte(text), { fontName: 'helvetica', fontStyle: w });
  const layout = (line: string, w: Weight = weight()) => layoutLine(line, w, helvetica(w));

  doc.getStringUnitWidth = (text: string, options?: { fontName?: string; fontStyle?: string }) => {
    if (ASCII.test(text)) return originalUnitWidth(text, options);
    const { clean, encoded } = prepared(text);
    if (encoded !== null) return originalUnitWidth(encoded, options);
    const w: Weight = options?.fontStyle === 'bold' ? 'bold' : options?.fontStyle ? 'normal' : weight();
    return Math.max(...clean.split('\n').map((line) => layout(line, w).width));
  };

  (doc as unknown as { splitTextToSize: unknown }).splitTextToSize = (
    text: string,
    width: number,
    options?: { fontSize?: number },
  ): string[] => {
    if (ASCII.test(text)) return originalSplit(text, width, options) as string[];
    const { clean, encoded } = prepared(text);
    if (encoded !== null) return (originalSplit(encoded, width, options) as string[]).map(fromSingleByte);
    const size = options?.fontSize ?? doc.getFontSize();
    return wrapMixed(clean, width, (line) => (plain(line) ? helvetica(weight())(line) : layout(line).width) * size);
  };

  (doc as unknown as { text: TextFn }).text = (text, x, y, options = {}) => {
    if (Array.isArray(text) ? text.every((t) => ASCII.test(t)) : ASCII.test(text))
      return originalText(text, x, y, options);
    const ready = (Array.isArray(text) ? text : [text]).map(prepared);
    if (ready.every((r) => r.encoded !== null)) {
      const encoded = ready.map((r) => r.encoded as string);
      return originalText(Array.isArray(text) ? encoded : encoded[0], x, y, options);
    }
    const lines = ready.map((r) => r.clean);
    const size = doc.getFontSize();
    const step = size * doc.getLineHeightFactor();
    const align = options.align ?? 'left';
    const rest = { ...options, align: 'left' };
    lines
      .flatMap((l) => l.split('\n'))
      .forEach((line, i) => {
        const lineY = y + i * step;
        if (plain(line)) {
          const w = helvetica(weight())(line) * size;
          const left = align === 'center' ? x - w / 2 : align === 'right' ? x - w : x;
          originalText(toSingleByte(line), left, lineY, rest);
          return;
        }
        const { runs, width } = layout(line);
        let pen = align === 'center' ? x - (width * size) / 2 : align === 'right' ? x - width * size : x;
        for (const run of runs) {
          if (run.kind === 'helv') originalText(toSingleByte(run.text), pen, lineY, rest);
          else if (run.kind === 'box') drawBox(doc, pen, lineY, size);
          else drawFaceRun(doc, run, pen, lineY, size);
          pen += run.width * size;
        }
      });
    return doc;
  };
}
