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
import { HebrewShaper } from 'fontkit/shapers/HebrewShaper';
import { IndicShaper } from 'fontkit/shapers/IndicShaper';
import { MyanmarShaper } from 'fontkit/shapers/MyanmarShaper';
import { ThaiShaper } from 'fontkit/shapers/ThaiShaper';
import { UniversalShaper } from 'fontkit/shapers/UniversalShaper';
import { jsPDF } from 'jspdf';
import { flattenSubroutines } from './cffFlatten';
import { CJK_COLLECTION, CJK_SCRIPTS, pageFontSource } from './fontSource';
import { resetMissingFontsNotice, tellMissingFonts } from './fontNotice';

export { missingFontsText, setMissingFontsNotice, tellMissingFonts } from './fontNotice';

fontkit.registerFormat(TTFFont);
fontkit.registerFormat(TrueTypeCollection);
fontkit.registerShaper(ArabicShaper);
fontkit.registerShaper(IndicShaper);
fontkit.registerShaper(HangulShaper);
fontkit.registerShaper(HebrewShaper);
fontkit.registerShaper(ThaiShaper);
fontkit.registerShaper(MyanmarShaper);
fontkit.registerShaper(UniversalShaper);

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

function embeddingLevels(text: string): ReturnType<typeof bidi.getEmbeddingLevels> {
  const units = text.replace(/[\u{10000}-\u{10ffff}]/gu, (c) => {
    const unit = STAND_INS[PICTOGRAPH.test(c) ? 'ON' : bidi.getBidiCharTypeName(c)] ?? '!';
    return unit + unit;
  });
  return bidi.getEmbeddingLevels(units);
}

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
function helveticaEms(text: string, weight: Weight): number {
  const widths = HELVETICA_WIDTHS[weight];
  let units = 0;
  for (const ch of text) units += widths.get(ch) ?? 0;
  return units / 1000;
}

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

// ---- the fonts ----------------------------------------------------------------------------

type FaceKey = string;

interface FaceFile {
  file: string;
  face?: string;
  // Drawn from the regular face, stroked to look bold: for faces the package has in one weight,
  // and for CJK, whose bold collection is another 20 MB to fetch and read for a few headings.
  synthetic?: boolean;
}

// Noto Sans faces of fonts-noto-core, one for each script a name may be typed in: the file's
// name after "NotoSans", whether a bold file stands beside the regular one, and the script's
// Unicode name where it is not the file's.
const SCRIPT_FILES: [string, boolean, string?][] = [
  ['Adlam', true],
  ['AnatolianHieroglyphs', false, 'Anatolian_Hieroglyphs'],
  ['Armenian', true],
  ['Avestan', false],
  ['Balinese', true],
  ['Bamum', true],
  ['BassaVah', false, 'Bassa_Vah'],
  ['Batak', false],
  ['Bengali', true],
  ['Bhaiksuki', false],
  ['Brahmi', false],
  ['Buginese', false],
  ['Buhid', false],
  ['CanadianAboriginal', true, 'Canadian_Aboriginal'],
  ['Carian', false],
  ['CaucasianAlbanian', false, 'Caucasian_Albanian'],
  ['Chakma', false],
  ['Cham', true],
  ['Cherokee', true],
  ['Coptic', false],
  ['Cuneiform', false],
  ['Cypriot', false],
  ['Deseret', false],
  ['Duployan', false],
  ['EgyptianHieroglyphs', false, 'Egyptian_Hieroglyphs'],
  ['Elbasan', false],
  ['Elymaic', false],
  ['Ethiopic', true],
  ['Georgian', true],
  ['Glagolitic', false],
  ['Gothic', false],
  ['Grantha', false],
  ['Gujarati', true],
  ['GunjalaGondi', false, 'Gunjala_Gondi'],
  ['Gurmukhi', true],
  ['HanifiRohingya', true, 'Hanifi_Rohingya'],
  ['Hanunoo', false],
  ['Hatran', false],
  ['Hebrew', true],
  ['ImperialAramaic', false, 'Imperial_Aramaic'],
  ['InscriptionalPahlavi', false, 'Inscriptional_Pahlavi'],
  ['InscriptionalParthian', false, 'Inscriptional_Parthian'],
  ['Javanese', true],
  ['Kaithi', false],
  ['Kannada', true],
  ['KayahLi', true, 'Kayah_Li'],
  ['Kharoshthi', false],
  ['Khmer', true],
  ['Khojki', false],
  ['Khudawadi', false],
  ['Lao', true],
  ['Lepcha', false],
  ['Limbu', false],
  ['LinearA', false, 'Linear_A'],
  ['LinearB', false, 'Linear_B'],
  ['Lisu', true],
  ['Lycian', false],
  ['Lydian', false],
  ['Mahajani', false],
  ['Malayalam', true],
  ['Mandaic', false],
  ['Manichaean', false],
  ['Marchen', false],
  ['MasaramGondi', false, 'Masaram_Gondi'],
  ['Medefaidrin', true],
  ['MeeteiMayek', true, 'Meetei_Mayek'],
  ['MendeKikakui', false, 'Mende_Kikakui'],
  ['Miao', false],
  ['Modi', false],
  ['Mongolian', false],
  ['Mro', false],
  ['Multani', false],
  ['Myanmar', true],
  ['Nabataean', false],
  ['Newa', false],
  ['NewTaiLue', false, 'New_Tai_Lue'],
  ['NKo', false, 'Nko'],
  ['Nushu', false],
  ['Ogham', false],
  ['OlChiki', true, 'Ol_Chiki'],
  ['OldHungarian', false, 'Old_Hungarian'],
  ['OldItalic', false, 'Old_Italic'],
  ['OldNorthArabian', false, 'Old_North_Arabian'],
  ['OldPermic', false, 'Old_Permic'],
  ['OldPersian', false, 'Old_Persian'],
  ['OldSogdian', false, 'Old_Sogdian'],
  ['OldSouthArabian', false, 'Old_South_Arabian'],
  ['OldTurkic', false, 'Old_Turkic'],
  ['Oriya', true],
  ['Osage', false],
  ['Osmanya', false],
  ['PahawhHmong', false, 'Pahawh_Hmong'],
  ['Palmyrene', false],
  ['PauCinHau', false, 'Pau_Cin_Hau'],
  ['PhagsPa', false, 'Phags_Pa'],
  ['Phoenician', false],
  ['PsalterPahlavi', false, 'Psalter_Pahlavi'],
  ['Rejang', false],
  ['Runic', false],
  ['Samaritan', false],
  ['Saurashtra', false],
  ['Sharada', false],
  ['Shavian', false],
  ['Siddham', false],
  ['SignWriting', false],
  ['Sinhala', true],
  ['Sogdian', false],
  ['SoraSompeng', true, 'Sora_Sompeng'],
  ['Soyombo', false],
  ['Sundanese', true],
  ['SylotiNagri', false, 'Syloti_Nagri'],
  ['Syriac', false],
  ['Tagalog', false],
  ['Tagbanwa', false],
  ['TaiLe', false, 'Tai_Le'],
  ['TaiTham', true, 'Tai_Tham'],
  ['TaiViet', false, 'Tai_Viet'],
  ['Takri', false],
  ['Tamil', true],
  ['Telugu', true],
  ['Thaana', true],
  ['Thai', true],
  ['Tifinagh', false],
  ['Tirhuta', false],
  ['Ugaritic', false],
  ['Vai', false],
  ['Wancho', false],
  ['WarangCiti', false, 'Warang_Citi'],
  ['Yi', false],
  ['ZanabazarSquare', false, 'Zanabazar_Square'],
];

// The package each file comes from, named when it is missing.
export const CORE_FONT_PACKAGE = 'fonts-noto-core';
export const CJK_FONT_PACKAGE = 'fonts-noto-cjk';
export const EMOJI_FONT_PACKAGE = 'fonts-symbola';

const notoFace = (base: string, bold: boolean): Record<Weight, FaceFile> => {
  const normal = { file: `NotoSans${base}-Regular.ttf` };
  return { normal, bold: bold ? { file: `NotoSans${base}-Bold.ttf` } : { ...normal, synthetic: true } };
};

// One member of the CJK collection draws Han, kana and hangul; Japanese and Korean lines get
// their own glyph forms from its language tables.
const CJK: FaceFile = { file: CJK_COLLECTION, face: 'NotoSansCJKsc-Regular' };
const EMOJI_FILE = 'Symbola_hint.ttf';
const FACES = new Map<FaceKey, Record<Weight, FaceFile>>([
  ['sans', notoFace('', true)],
  ['arabic', notoFace('Arabic', true)],
  ['devanagari', notoFace('Devanagari', true)],
  ['cjk', { normal: CJK, bold: { ...CJK, synthetic: true } }],
  ['symbols2', notoFace('Symbols2', false)],
  ['symbols', notoFace('Symbols', true)],
  ['math', notoFace('Math', false)],
  // Emoji in outline: the colour emoji face is bitmaps, which a PDF font cannot carry.
  ['emoji', { normal: { file: EMOJI_FILE }, bold: { file: EMOJI_FILE, synthetic: true } }],
  ...SCRIPT_FILES.map(([base, bold]): [FaceKey, Record<Weight, FaceFile>] => [base, notoFace(base, bold)]),
]);

// Where a character that belongs to no script (a sign, an arrow, a tick, an emoji) is looked
// for after Noto Sans, in this order.
const SYMBOL_FACES: FaceKey[] = ['symbols2', 'symbols', 'math', 'emoji'];

// The shell serves exactly these names and nothing else.
export const REPORT_FONT_FILES: readonly string[] = [
  ...new Set([...FACES.values()].flatMap((w) => [w.normal.file, w.bold.file])),
];

const packageOf = (key: FaceKey): string =>
  key === 'cjk' ? CJK_FONT_PACKAGE : key === 'emoji' ? EMOJI_FONT_PACKAGE : CORE_FONT_PACKAGE;

export type FontSource = (file: string) => Promise<Uint8Array | null>;

let source: FontSource = pageFontSource;
// Each file and face is fetched and read once, however many faces ask for it.
const opened = new Map<string, Promise<Font | null>>();
// A face once asked for: its font, or null when the system has none.
const faces = new Map<string, Font | null>();
// Faces a report met but that were not loaded yet; the next build has them.
const wanted = new Set<string>();
// Set while a line meets a face not asked for yet, so that its layout is not kept.
let provisional = false;
// Packages whose fonts a build needed and did not find.
const missing = new Set<string>();

export function setReportFontSource(next: FontSource): void {
  source = next;
  opened.clear();
  faces.clear();
  wanted.clear();
  layouts.clear();
  rehearsed.clear();
  written.clear();
  resetMissingFontsNotice();
}

const faceId = (key: FaceKey, weight: Weight): string => `${key}/${weight}`;

// The face's font; undefined when it was never asked for (it is then loaded for the next
// build), null when the system has none.
function faceFont(key: FaceKey, weight: Weight): Font | null | undefined {
  const id = faceId(key, weight);
  const font = faces.get(id);
  if (font === undefined) {
    wanted.add(id);
    provisional = true;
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
        const files = FACES.get(key);
        faces.set(id, files ? await openFace(files[weight]) : null);
      }),
  );
}

// Every string anywhere in a report's data, once per object.
function eachString(printed: unknown, take: (text: string) => void): void {
  const seen = new Set<object>();
  const visit = (value: unknown): void => {
    if (typeof value === 'string') take(value);
    else if (value !== null && typeof value === 'object' && !seen.has(value)) {
      seen.add(value);
      for (const item of Object.values(value)) visit(item);
    }
  };
  visit(printed);
}

// Whether Helvetica prints the character, or the faces must be looked at.
const needsFaces = (ch: string): boolean => !helveticaPrints(ch) || ATTACHES.test(ch);

// The faces the strings anywhere in a report's data may need, both weights of each.
function facesFor(printed: unknown): Set<string> {
  const keys = new Set<FaceKey>();
  eachString(printed, (value) => {
    if (ASCII.test(value)) return;
    for (const ch of value) {
      if (!needsFaces(ch)) continue;
      const face = scriptFace(ch);
      keys.add('sans');
      if (face) keys.add(face);
      else if (!BIDI_CONTROL.test(ch)) {
        const owner = sharedBy(ch, [])[0];
        if (owner) keys.add(owner);
        // The emoji face is large: read only for a character typed as an emoji.
        for (const symbols of SYMBOL_FACES) if (symbols !== 'emoji' || EMOJI.test(ch)) keys.add(symbols);
      }
    }
  });
  // The large CJK collection first, so that it is not queued behind the small files.
  const ordered = [...keys].sort((a, b) => Number(b === 'cjk') - Number(a === 'cjk'));
  return new Set(ordered.flatMap((key) => [faceId(key, 'normal'), faceId(key, 'bold')]));
}

// Builds a report. The fonts that the strings of `printed` (the records the report prints)
// need are loaded first, in parallel; should the report still meet a face not loaded (text
// made elsewhere), that face is loaded and the report built again. The builders themselves
// stay synchronous. When the report needed fonts the system lacks, the user is told once.
export async function withReportFonts(
  build: () => Uint8Array | Promise<Uint8Array>,
  printed?: unknown,
): Promise<Uint8Array> {
  const { bytes, missingPackages } = await buildWithFonts(build, printed);
  tellMissingFonts(missingPackages);
  return bytes;
}

// The same, leaving the notice to the caller (a worker hands the packages to the page).
export async function buildWithFonts(
  build: () => Uint8Array | Promise<Uint8Array>,
  printed?: unknown,
): Promise<{ bytes: Uint8Array; missingPackages: string[] }> {
  if (printed !== undefined) await loadFaces(facesFor(printed));
  wanted.clear();
  missing.clear();
  let bytes = await build();
  for (let round = 0; round < 3 && wanted.size > 0; round += 1) {
    const ids = [...wanted];
    wanted.clear();
    missing.clear();
    await loadFaces(ids);
    layouts.clear();
    bytes = await build();
  }
  return { bytes, missingPackages: [...missing] };
}

// Characters already laid out ahead of a report, so that records loaded again cost nothing.
const rehearsed = new Set<string>();
const REHEARSAL_LINES = 64;
// Faces whose subsets a rehearsal has written out once.
const written = new Set<string>();

// Readies the report fonts for the records a report will print, before it is asked for: the
// faces their strings need are read, and a few of those strings that between them hold every
// character not laid out before are laid out in throwaway documents: each in the regular weight
// as soon as its faces have arrived (the large CJK collection arrives last), then all in both
// weights and written out. That parses each face's tables and warms the writer, which a first
// report would otherwise wait for. A report asked for meanwhile (`reportWaiting`) waits only
// for the line in hand: the rehearsal then stops once every face is in. Nothing is told to the
// user here; the report itself does that.
export async function prepareReportFonts(printed: unknown, reportWaiting: () => boolean = () => false): Promise<void> {
  const arriving = new Map([...facesFor(printed)].map((id) => [id, loadFaces([id]).then(() => id)]));
  const lines: { text: string; faces: Set<string> }[] = [];
  eachString(printed, (value) => {
    if (lines.length >= REHEARSAL_LINES || ASCII.test(value)) return;
    for (const line of cleanText(value).split('\n')) {
      const chars = [...line].slice(0, 200);
      const fresh = chars.filter((ch) => needsFaces(ch) && !rehearsed.has(ch));
      if (fresh.length === 0 || lines.length >= REHEARSAL_LINES) continue;
      for (const ch of fresh) rehearsed.add(ch);
      const text = chars.join('');
      lines.push({ text, faces: facesFor(text) });
    }
  });
  // First the regular weight of each line, which most of a report's text is drawn in, as soon
  // as its faces are in.
  const scratch = new jsPDF({ unit: 'pt', format: 'letter' });
  installScripts(scratch);
  scratch.setFontSize(10);
  const waiting = [...lines];
  while (waiting.length > 0) {
    for (const id of [...arriving.keys()]) if (faces.has(id)) arriving.delete(id);
    const ready = waiting.findIndex((line) => [...line.faces].every((id) => faces.has(id)));
    if (ready < 0) {
      if (arriving.size === 0) break;
      arriving.delete(await Promise.race(arriving.values()));
      continue;
    }
    if (arriving.size === 0 && reportWaiting()) break;
    scratch.text(waiting.splice(ready, 1)[0].text, 40, 40);
    // Between two lines the thread answers its messages.
    await new Promise((next) => setTimeout(next, 0));
  }
  // Then, with no report waiting, both weights, each line in a document of its own that is
  // written out when it brings a face not written before (the first subset of a face reads its
  // outline tables), so that no step is long.
  while (waiting.length === 0 && lines.length > 0 && !reportWaiting()) {
    const line = lines.shift() as (typeof lines)[number];
    const doc = new jsPDF({ unit: 'pt', format: 'letter' });
    installScripts(doc);
    doc.setFontSize(10);
    for (const weight of ['normal', 'bold'] as const) {
      doc.setFont('helvetica', weight);
      doc.text(line.text, 40, 40);
    }
    if ([...line.faces].some((id) => !written.has(id))) {
      doc.output('arraybuffer');
      for (const id of line.faces) written.add(id);
    }
    await new Promise((next) => setTimeout(next, 0));
  }
  for (const { text } of lines) for (const ch of text) rehearsed.delete(ch);
  await Promise.all(arriving.values());
}

// ---- splitting a line into runs -----------------------------------------------------------

type Face = FaceKey | 'helv' | 'box';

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
function sharedBy(ch: string, near: readonly FaceKey[]): FaceKey[] {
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
function scriptFace(ch: string): FaceKey | null {
  const code = ch.codePointAt(0) ?? 0;
  let face = scriptFaces.get(code);
  if (face === undefined) {
    face = CJK_COMMON.test(ch) ? 'cjk' : (SCRIPT_FACES.find(([test]) => test.test(ch))?.[1] ?? null);
    scriptFaces.set(code, face);
  }
  return face;
}

const RTL_MARK = '\u200f';
const LTR_MARK = '\u200e';
const ATTACHES = /^[\p{M}\u200c\u200d\ufe00-\ufe0f]$/u;
const EMOJI = /^\p{Emoji_Presentation}/u;
const BIDI_CONTROL = /^[\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069]$/u;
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
}

export type Run =
  | { kind: 'helv'; text: string; width: number }
  | { kind: 'face'; face: FaceKey; font: Font; text: string; shaped: Shaped; width: number; stroked: boolean }
  | { kind: 'box'; text: string; width: number };

export interface LineLayout {
  runs: Run[];
  // In ems of the font size.
  width: number;
  // Whether any of it runs right to left; its typed text then goes with the whole line.
  rtl: boolean;
  // That typed text, in the order readers copy out as typed (see copyOrder).
  text: string;
  // Packages whose fonts the line needed and did not find.
  missing: string[];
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

const covers = (font: Font, text: string): boolean =>
  [...text].every((c) => ATTACHES.test(c) || font.hasGlyphForCodePoint(c.codePointAt(0) ?? 0));

// The face each cluster of the line is drawn in, in logical order, with its bidi level. Each
// character goes down its own chain of faces (its script's face, or for a mark of no script the
// faces of the scripts that use it, then Noto Sans, Helvetica, the symbol faces and the faces of
// the text on either side) to the first that has it, and prints as a box when none has.
function itemsOf(line: string, weight: Weight, lost: Set<string>): Item[] {
  const { levels } = embeddingLevels(line);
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
    items.push({ text: ch, script, common: script === null, near: [], face: 'box', level });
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

const layouts = new Map<string, LineLayout>();

// Right to left, a bracket is drawn as its mirror image.
const mirrored = (text: string): string => [...text].map((c) => bidi.getMirroredCharacter(c) ?? c).join('');

// The typed text of a line with right-to-left parts, in the form readers turn back into the
// typed order. A reader keeps the parts of a line in their order and spells backwards each
// stretch that starts at a right-to-left letter and runs up to a left-to-right letter or a
// digit; so each right-to-left stretch is given spelt backwards from its first to its last
// right-to-left letter, and a left-to-right mark ends it where a blank or sign follows.
const rightToLeft = (c: string): boolean => /^(R|AL)$/.test(bidi.getBidiCharTypeName(c));
const endsRightToLeft = (c: string): boolean => /^(L|EN|AN|ES|ET|CS)$/.test(bidi.getBidiCharTypeName(c));

function copyOrder(items: Item[]): string {
  const chars = [...items.map((it) => it.text).join('')];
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
    if (i < chars.length && !endsRightToLeft(chars[i])) out += LTR_MARK;
  }
  return out;
}

// A line that is not plain, split into runs in visual order, with widths in ems.
export function layoutLine(line: string, weight: Weight, helveticaWidth: (text: string) => number): LineLayout {
  const cacheKey = `${weight}\u0000${line}`;
  const known = layouts.get(cacheKey);
  if (known) {
    for (const name of known.missing) missing.add(name);
    return known;
  }
  provisional = false;
  const lost = new Set<string>();
  const logicalItems = itemsOf(line, weight, lost);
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
    let run: Run;
    if (face === 'helv') {
      const text = group.map((it) => (rtl ? mirrored(it.text) : it.text)).join('');
      run = { kind: 'helv', text, width: helveticaWidth(text) };
    } else if (face === 'box') {
      run = { kind: 'box', text: group[0].text, width: BOX_WIDTH };
    } else {
      const font = faceFont(face, weight) as Font;
      const logical = (rtl ? [...group].reverse() : group).map((it) => it.text).join('');
      const language = face === 'cjk' ? cjkLanguage(line) : undefined;
      const shaped = shape(font, faceId(face, weight), rtl ? mirrored(logical) : logical, rtl, language);
      const units = shaped.advances.reduce((sum, a) => sum + a, 0);
      const stroked = FACES.get(face)?.[weight].synthetic === true;
      run = { kind: 'face', face, font, text: logical, shaped, width: units / font.unitsPerEm, stroked };
    }
    runs.push(run);
    width += run.width;
    i = j;
  }
  const layout: LineLayout = {
    runs,
    width,
    rtl: logicalItems.some((it) => it.level % 2 === 1),
    text: copyOrder(logicalItems),
    missing: [...lost],
  };
  for (const name of lost) missing.add(name);
  if (layouts.size > 20000) layouts.clear();
  if (!provisional) layouts.set(cacheKey, layout);
  return layout;
}

// ---- wrapping -----------------------------------------------------------------------------

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// The characters of a text as a reader sees them: a letter with its marks, a conjunct, an emoji
// with its modifiers; a text is only ever cut between two of them.
export function characters(text: string): string[] {
  return [...graphemes.segment(text)].map(({ segment }) => segment);
}

const HAS_RTL = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;

// Own line breaks end lines, words fill greedily, and a word wider than the whole width breaks
// between characters (never inside a character's cluster). A line of a paragraph that mixes
// directions starts with the paragraph's direction mark, so that it is laid out in the
// paragraph's direction whatever word it starts with.
function wrapMixed(text: string, width: number, measure: (line: string) => number): string[] {
  const out: string[] = [];
  for (const paragraph of text.split('\n')) {
    const mark = HAS_RTL.test(paragraph)
      ? embeddingLevels(paragraph).paragraphs[0]?.level === 1
        ? RTL_MARK
        : LTR_MARK
      : '';
    const first = out.length;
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
      for (const segment of characters(word)) {
        if (piece !== '' && measure(piece + segment) > width) {
          out.push(piece);
          piece = '';
        }
        piece += segment;
      }
      line = piece;
    }
    out.push(line);
    if (mark !== '' && out.length - first > 1) for (let i = first; i < out.length; i += 1) out[i] = mark + out[i];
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
    alreadyAppliedFilters?: string[];
    objectId?: number;
    additionalKeyValues?: { key: string; value: string | number }[];
  }) => void;
}

// The writer's table of fonts, which becomes each page's font resources.
const fontTables = new WeakMap<object, Record<string, JsPdfFont>>();
jsPDF.API.events.push([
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

// The subset font programs last written, compressed, by face and by the glyphs they hold in
// order: a report saved again draws the same glyphs, and encoding and compressing the subsets
// is the largest part of writing it out.
const programs = new WeakMap<Font, { glyphs: string; data: string; length: number }[]>();
const flate = (data: string): string =>
  (
    jsPDF.API as unknown as { processDataByFilters(data: string, filters: string[]): { data: string } }
  ).processDataByFilters(data, ['FlateEncode']).data;

function compressedProgram(font: Font, subset: Subset): { data: string; length: number } {
  const glyphs = (subset as unknown as { glyphs?: number[] }).glyphs?.join(',');
  const kept = programs.get(font) ?? [];
  const known = glyphs === undefined ? undefined : kept.find((program) => program.glyphs === glyphs);
  if (known) return known;
  const encoded = subset.encode();
  const program = { glyphs: glyphs ?? '', data: flate(binary(encoded)), length: encoded.length };
  if (glyphs !== undefined) programs.set(font, [program, ...kept].slice(0, 2));
  return program;
}

function putEmbedded(embedded: Embedded, args: PutFontArgs): void {
  const { font, subset, widths, unicode, tag } = embedded;
  const { out, newObject, putStream } = args;
  const scale = 1000 / font.unitsPerEm;
  const cff = font['CFF '] !== undefined && font['CFF '] !== null;
  const name = `${tag}+${font.postscriptName.replace(/[^A-Za-z0-9-]/g, '')}`;
  const program = compressedProgram(font, subset);

  const fileId = newObject();
  putStream({
    data: program.data,
    filters: [],
    alreadyAppliedFilters: ['/FlateDecode'],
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
    embedded = {
      id,
      font,
      subset: flattenSubroutines(font.createSubset()),
      widths: new Map(),
      unicode: new Map(),
      tag,
    };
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

// The text a span of drawing copies out as.
const actualText = (text: string): string => `/Span << /ActualText <FEFF${utf16Hex(text)}> >> BDC`;

// `lineTagged`: the whole line already carries its typed text (a line with right-to-left text,
// whose runs readers would otherwise put in their own order).
function drawFaceRun(
  doc: jsPDF,
  run: Extract<Run, { kind: 'face' }>,
  x: number,
  y: number,
  size: number,
  lineTagged: boolean,
): void {
  const fonts = documentFonts.get(doc) as DocumentFonts;
  const embedded = fonts.use(run.font);
  const unitsPerEm = run.font.unitsPerEm;
  const scale = size / unitsPerEm;
  const pageHeight = doc.internal.pageSize.getHeight();
  // A run carries its typed text, since its glyphs may stand in another order (a Devanagari
  // vowel sign before its consonant).
  const rtl = run.shaped.rtl;
  const colour = colourOperator(doc);
  const parts: string[] = [];
  // A bold drawn from the regular face: its outlines filled and stroked in the text colour. The
  // state is saved around the span, not inside it: readers place a span's typed text by the
  // glyphs drawn in it, and lose them behind a restore.
  if (run.stroked) parts.push('q', strokeColour(colour), `${num(size * 0.03)} w`);
  parts.push(lineTagged ? '/Span << >> BDC' : actualText(run.text));
  parts.push('BT', `/${embedded.id} ${num(size)} Tf`, colour);
  if (run.stroked) parts.push('2 Tr');
  let pen = x;
  let open = false;
  const { glyphs, advances, offsets } = run.shaped;
  glyphs.forEach((glyph, i) => {
    const gid = embedded.subset.includeGlyph(glyph);
    const width = (glyph.advanceWidth * 1000) / unitsPerEm;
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
    const adjust = width - (advances[i] * 1000) / unitsPerEm;
    if (Math.abs(adjust) > 0.001) parts.push(num(adjust));
    pen += advances[i] * scale;
  });
  if (open) parts.push('] TJ');
  parts.push('ET', 'EMC');
  if (run.stroked) parts.push('Q');
  write(doc, parts.join('\n'));
}

// An outlined box for a character no font has. It still copies out as the character: readers
// take a span's typed text only from drawn text, so an invisible letter as wide as the box
// (`stand`) stands in it.
function drawBox(
  doc: jsPDF,
  text: string,
  x: number,
  y: number,
  size: number,
  lineTagged: boolean,
  stand: () => void,
): void {
  const pageHeight = doc.internal.pageSize.getHeight();
  const colour = strokeColour(colourOperator(doc));
  const w = size * (BOX_WIDTH - 0.15);
  const h = size * 0.7;
  if (!lineTagged) write(doc, actualText(text));
  write(
    doc,
    `q ${colour} ${num(size * 0.05)} w ${num(x + size * 0.075)} ${num(pageHeight - y)} ${num(w)} ${num(h)} re S Q`,
  );
  write(doc, 'q');
  stand();
  write(doc, 'Q');
  if (!lineTagged) write(doc, 'EMC');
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
  // Text reaches the writer only in Helvetica's own characters, where its Arabic letter-form
  // pass finds nothing to do and only scans every string once more.
  const events = doc.internal.events as unknown as {
    getTopics(): Record<string, Record<string, [unknown, boolean]>>;
    unsubscribe(token: string): boolean;
  };
  const arabicForms = (jsPDF.API as unknown as { processArabic?: unknown }).processArabic;
  for (const [token, [callback]] of Object.entries(events.getTopics().preProcessText ?? {}))
    if (callback === arabicForms) events.unsubscribe(token);
  const originalText = doc.text.bind(doc) as TextFn;
  const originalUnitWidth = doc.getStringUnitWidth.bind(doc);
  const originalSplit = doc.splitTextToSize.bind(doc);
  // The table layout asks for the list of fonts for every cell it styles, and the writer
  // builds it anew each time; it changes only when a font is added.
  const originalFontList = doc.getFontList.bind(doc);
  const originalAddFont = doc.addFont.bind(doc) as (...args: unknown[]) => string;
  let fontList: ReturnType<jsPDF['getFontList']> | null = null;
  doc.getFontList = () => (fontList ??= originalFontList());
  (doc as unknown as { addFont: unknown }).addFont = (...args: unknown[]) => {
    fontList = null;
    return originalAddFont(...args);
  };
  const weight = (): Weight => (doc.getFont().fontStyle === 'bold' ? 'bold' : 'normal');
  // Helvetica's widths are kept by Unicode character, so text is measured as typed, not in
  // its single-byte form.
  const helvetica = (w: Weight) => (text: string) => helveticaEms(text, w);
  const layout = (line: string, w: Weight = weight()) => layoutLine(line, w, helvetica(w));

  doc.getStringUnitWidth = (text: string, options?: { fontName?: string; fontStyle?: string }) => {
    if (ASCII.test(text)) return originalUnitWidth(text, options);
    const { clean, encoded } = prepared(text);
    if (encoded !== null) return originalUnitWidth(clean, options);
    const w: Weight = options?.fontStyle === 'bold' ? 'bold' : options?.fontStyle ? 'normal' : weight();
    return Math.max(...clean.split('\n').map((line) => layout(line, w).width));
  };

  // The table layout hands a cell's lines over as an array; each is split on its own.
  const splitOne = (text: string, width: number, options?: { fontSize?: number }): string[] => {
    if (ASCII.test(text)) return originalSplit(text, width, options) as string[];
    const { clean, encoded } = prepared(text);
    if (encoded !== null) return originalSplit(clean, width, options) as string[];
    const size = options?.fontSize ?? doc.getFontSize();
    return wrapMixed(clean, width, (line) => (plain(line) ? helvetica(weight())(line) : layout(line).width) * size);
  };
  (doc as unknown as { splitTextToSize: unknown }).splitTextToSize = (
    text: string | string[],
    width: number,
    options?: { fontSize?: number },
  ): string[] =>
    Array.isArray(text) ? text.flatMap((t) => splitOne(String(t), width, options)) : splitOne(text, width, options);

  (doc as unknown as { text: TextFn }).text = (text, x, y, options = {}) => {
    if (Array.isArray(text) ? text.every((t) => ASCII.test(t)) : ASCII.test(text))
      return originalText(text, x, y, options);
    const lines = (Array.isArray(text) ? text : [text]).map((t) => prepared(t).clean);
    const size = doc.getFontSize();
    const step = size * doc.getLineHeightFactor();
    const align = options.align ?? 'left';
    const rest = { ...options, align: 'left' };
    const leftOf = (width: number) => (align === 'center' ? x - width / 2 : align === 'right' ? x - width : x);
    lines
      .flatMap((l) => l.split('\n'))
      .forEach((line, i) => {
        const lineY = y + i * step;
        if (plain(line)) {
          originalText(toSingleByte(line), leftOf(helvetica(weight())(line) * size), lineY, rest);
          return;
        }
        const { runs, width, rtl, text: typed } = layout(line);
        if (rtl) write(doc, actualText(typed));
        let pen = leftOf(width * size);
        for (const run of runs) {
          if (run.kind === 'helv') originalText(toSingleByte(run.text), pen, lineY, rest);
          else if (run.kind === 'box') {
            const at = pen;
            drawBox(doc, run.text, pen, lineY, size, rtl, () =>
              originalText('T', at, lineY, { ...rest, renderingMode: 'invisible' }),
            );
          } else drawFaceRun(doc, run, pen, lineY, size, rtl);
          pen += run.width * size;
        }
        if (rtl) write(doc, 'EMC');
      });
    return doc;
  };
}
