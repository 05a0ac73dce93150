// The embedded font subsets of one document: each face's glyphs, widths and ToUnicode map,
// written out as a Type 0 font when the writer puts its fonts.
import type { Font, Subset } from 'fontkit/core';
import { jsPDF } from 'jspdf';
import { flattenSubroutines } from './cffFlatten';

export interface Embedded {
  id: string;
  font: Font;
  subset: Subset;
  // New glyph id -> width in thousandths of an em, and the text it stands for.
  widths: Map<number, number>;
  unicode: Map<number, string>;
  tag: string;
  // Codes past the subset's own glyph ids that draw one of its glyphs with another advance
  // and text (see alias); empty for a font program that cannot map codes to glyphs.
  aliases: Map<string, number>;
  aliasGlyphs: number[];
}

// The first code of the aliases: far past the glyph ids of any subset drawn from a TrueType face.
const ALIAS_BASE = 0x8000;

// A code that draws the subset's glyph `gid` and then moves the pen by `width` (thousandths of
// an em; any amount, backwards too) and copies out as `text`: a run of glyphs of one font can so
// be written as one string in the order it was typed, each glyph at the place it was laid out.
// Only for a TrueType face: a CFF face's codes are its glyph ids.
export const aliasing = (embedded: Embedded): boolean =>
  embedded.font['CFF '] === undefined || embedded.font['CFF '] === null;

export function alias(embedded: Embedded, gid: number, width: number, text: string): number {
  const key = `${gid} ${num(width)} ${text}`;
  let code = embedded.aliases.get(key);
  if (code === undefined) {
    code = ALIAS_BASE + embedded.aliasGlyphs.length;
    embedded.aliasGlyphs.push(gid);
    embedded.aliases.set(key, code);
    embedded.widths.set(code, width);
    if (text !== '') embedded.unicode.set(code, text);
  }
  return code;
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

export const hex4 = (n: number): string => n.toString(16).padStart(4, '0');
export const utf16Hex = (text: string): string => {
  let out = '';
  for (let i = 0; i < text.length; i += 1) out += hex4(text.charCodeAt(i));
  return out;
};
export const num = (n: number): string => String(Math.round(n * 1000) / 1000);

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
  let glyphMap = ' /CIDToGIDMap /Identity';
  if (embedded.aliasGlyphs.length > 0) {
    // Codes below the aliases are glyph ids; each alias maps to its glyph, and codes between
    // draw nothing.
    const glyphCount = (subset as unknown as { glyphs: number[] }).glyphs.length;
    const gids = [...Array(ALIAS_BASE).keys()].map((code) => (code < glyphCount ? code : 0));
    gids.push(...embedded.aliasGlyphs);
    const mapId = newObject();
    putStream({
      data: gids.map((gid) => String.fromCharCode(gid >> 8, gid & 0xff)).join(''),
      filters: ['FlateEncode'],
      objectId: mapId,
    });
    out('endobj');
    glyphMap = ` /CIDToGIDMap ${mapId} 0 R`;
  }
  const descendantId = newObject();
  out(
    `<< /Type /Font /Subtype /${cff ? 'CIDFontType0' : 'CIDFontType2'} /BaseFont /${name} ` +
      `/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ${descriptorId} 0 R ` +
      `/W [${widthList.map(([gid, w]) => `${gid} [${num(w)}]`).join(' ')}]${cff ? '' : glyphMap} >>`,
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

export class DocumentFonts {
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
    const tag = Array.from({ length: 6 }, (_, i) =>
      String.fromCharCode(65 + ((this.embedded.size * 7 + i * 3) % 26)),
    ).join('');
    embedded = {
      id,
      font,
      subset: flattenSubroutines(font.createSubset()),
      widths: new Map(),
      unicode: new Map(),
      tag,
      aliases: new Map(),
      aliasGlyphs: [],
    };
    this.embedded.set(font, embedded);
    this.byResource.set(id, embedded);
    return embedded;
  }
}

export const documentFonts = new WeakMap<jsPDF, DocumentFonts>();
