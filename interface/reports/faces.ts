// The report fonts: the system's Noto faces for every script, read through the shell's fixed
// font route when a report first needs them, each file once.
import * as fontkit from 'fontkit/core';
import type { Font } from 'fontkit/core';
import { TTFFont } from 'fontkit/formats/TTFFont';
import { TrueTypeCollection } from 'fontkit/formats/TrueTypeCollection';
import { ArabicShaper } from 'fontkit/shapers/ArabicShaper';
import { HangulShaper } from 'fontkit/shapers/HangulShaper';
import { HebrewShaper } from 'fontkit/shapers/HebrewShaper';
import { IndicShaper } from 'fontkit/shapers/IndicShaper';
import { MyanmarShaper } from 'fontkit/shapers/MyanmarShaper';
import { ThaiShaper } from 'fontkit/shapers/ThaiShaper';
import { UniversalShaper } from 'fontkit/shapers/UniversalShaper';
import { CJK_COLLECTION, pageFontSource } from './fontSource';
import { resetMissingFontsNotice } from './fontNotice';
import type { Weight } from './helvetica';

fontkit.registerFormat(TTFFont);
fontkit.registerFormat(TrueTypeCollection);
fontkit.registerShaper(ArabicShaper);
fontkit.registerShaper(IndicShaper);
fontkit.registerShaper(HangulShaper);
fontkit.registerShaper(HebrewShaper);
fontkit.registerShaper(ThaiShaper);
fontkit.registerShaper(MyanmarShaper);
fontkit.registerShaper(UniversalShaper);

// ---- the fonts ----------------------------------------------------------------------------

export type FaceKey = string;

export interface FaceFile {
  file: string;
  face?: string;
  // Drawn from the regular face, stroked to look bold: for faces the package has in one weight,
  // and for CJK, whose bold collection is another 20 MB to fetch and read for a few headings.
  synthetic?: boolean;
}

// Noto Sans faces of fonts-noto-core, one for each script a name may be typed in: the file's
// name after "NotoSans", whether a bold file stands beside the regular one, and the script's
// Unicode name where it is not the file's.
export const SCRIPT_FILES: [string, boolean, string?][] = [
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
export const FACES = new Map<FaceKey, Record<Weight, FaceFile>>([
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
export const SYMBOL_FACES: FaceKey[] = ['symbols2', 'symbols', 'math', 'emoji'];

// The shell serves exactly these names and nothing else.
export const REPORT_FONT_FILES: readonly string[] = [
  ...new Set([...FACES.values()].flatMap((w) => [w.normal.file, w.bold.file])),
];

export const packageOf = (key: FaceKey): string =>
  key === 'cjk' ? CJK_FONT_PACKAGE : key === 'emoji' ? EMOJI_FONT_PACKAGE : CORE_FONT_PACKAGE;

export type FontSource = (file: string) => Promise<Uint8Array | null>;

let source: FontSource = pageFontSource;
// Each file and face is fetched and read once, however many faces ask for it.
const opened = new Map<string, Promise<Font | null>>();
// A face once asked for: its font, or null when the system has none.
export const faces = new Map<string, Font | null>();
// Faces a report met but that were not loaded yet; the next build has them.
export const wanted = new Set<string>();
// Set while a line meets a face not asked for yet, so that its layout is not kept.
let provisional = false;
// Packages whose fonts a build needed and did not find.
export const missing = new Set<string>();

// What is kept from the fonts of the source before (laid-out lines, rehearsed characters).
const forgetters: (() => void)[] = [];
export function onFontSourceChange(forget: () => void): void {
  forgetters.push(forget);
}

export function setReportFontSource(next: FontSource): void {
  source = next;
  opened.clear();
  faces.clear();
  wanted.clear();
  for (const forget of forgetters) forget();
  resetMissingFontsNotice();
}

// Whether a line laid out since `startLayout` met a face not loaded yet.
export function startLayout(): void {
  provisional = false;
}
export const layoutProvisional = (): boolean => provisional;

export const faceId = (key: FaceKey, weight: Weight): string => `${key}/${weight}`;

// The face's font; undefined when it was never asked for (it is then loaded for the next
// build), null when the system has none.
export function faceFont(key: FaceKey, weight: Weight): Font | null | undefined {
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
          return made && 'fonts' in made ? (made.fonts[0] ?? null) : made;
        } catch {
          return null;
        }
      });
    opened.set(key, font);
  }
  return font;
}

export async function loadFaces(ids: Iterable<string>): Promise<void> {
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
