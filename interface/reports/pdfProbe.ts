// Reads back what the reports wrote, for the tests: the pages of an uncompressed PDF with each
// text run (font, size, colour, position with y measured from the top, as the reports place
// them), each run of glyphs of an embedded font, and each straight rule.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

// Writes a report to a file of its own, for the tools that read files; the files stay for the
// test run, in one folder.
let pdfFolder: string | undefined;
let pdfSerial = 0;
export function pdfFile(bytes: Uint8Array): string {
  pdfFolder ??= mkdtempSync(join(tmpdir(), 'quillstack-reports-'));
  pdfSerial += 1;
  const file = join(pdfFolder, `report-${pdfSerial}.pdf`);
  writeFileSync(file, bytes);
  return file;
}

export interface TextRun {
  text: string;
  font: string;
  size: number;
  color: string;
  x: number;
  y: number;
}

// A run drawn from an embedded subset: each glyph's code (its id in the subset, 0 being .notdef,
// or a code standing for one), the text its ToUnicode map gives it and where it is drawn.
export interface GlyphRun {
  font: string;
  size: number;
  x: number;
  y: number;
  glyphs: { gid: number; text: string; x: number }[];
}

export interface Rule {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

export interface ProbedPage {
  width: number;
  height: number;
  texts: TextRun[];
  glyphRuns: GlyphRun[];
  rules: Rule[];
  // The number of path segments ("l") and fills ("f") in the page's drawing.
  segments: number;
  fills: number;
}

function unescape(raw: string): string {
  return raw.replace(/\\([0-7]{1,3}|.)/g, (_, c: string) =>
    /^[0-7]+$/.test(c) ? String.fromCharCode(parseInt(c, 8)) : c,
  );
}

function objectBody(pdf: string, id: number): string {
  const start = pdf.indexOf(`\n${id} 0 obj`);
  if (start < 0) throw new Error(`object ${id} missing`);
  return pdf.slice(start, pdf.indexOf('endobj', start));
}

const round = (n: number): number => Math.round(n * 100) / 100;

// A font's ToUnicode map: glyph id to text.
function toUnicode(pdf: string, font: string): Map<number, string> {
  const map = new Map<number, string>();
  const ref = /\/ToUnicode (\d+) 0 R/.exec(font);
  if (!ref) return map;
  const body = objectBody(pdf, Number(ref[1]));
  let data = body.slice(body.indexOf('stream') + 6, body.lastIndexOf('endstream')).replace(/^\r?\n/, '');
  if (body.includes('/FlateDecode')) data = inflateSync(Buffer.from(data, 'latin1')).toString('latin1');
  for (const m of data.matchAll(/<([0-9a-f]{4})> <([0-9a-f]+)>/gi)) {
    const units = m[2].match(/.{4}/g) ?? [];
    map.set(parseInt(m[1], 16), String.fromCharCode(...units.map((u) => parseInt(u, 16))));
  }
  return map;
}

export function probePdf(bytes: Uint8Array): ProbedPage[] {
  const pdf = Buffer.from(bytes).toString('latin1');
  if (!pdf.startsWith('%PDF-')) throw new Error('not a PDF');
  if (!/%%EOF\s*$/.test(pdf)) throw new Error('PDF not terminated');

  const fonts = new Map<string, string>();
  const unicode = new Map<string, Map<number, string>>();
  const advances = new Map<string, Map<number, number>>();
  for (const m of pdf.matchAll(/\/(F\d+) (\d+) 0 R/g)) {
    const body = objectBody(pdf, Number(m[2]));
    const base = /\/BaseFont \/([\w+-]+)/.exec(body);
    if (base) fonts.set(m[1], base[1]);
    if (!unicode.has(m[1])) unicode.set(m[1], toUnicode(pdf, body));
    // The widths of an embedded font's codes, as the writer lists them: `code [width]`.
    const descendant = /\/DescendantFonts \[(\d+) 0 R\]/.exec(body);
    const widths = descendant
      ? /\/W \[((?:\s*\d+ \[[-\d.]+\])*)\s*\]/.exec(objectBody(pdf, Number(descendant[1])))
      : null;
    if (widths && !advances.has(m[1]))
      advances.set(
        m[1],
        new Map([...widths[1].matchAll(/(\d+) \[([-\d.]+)\]/g)].map((w) => [Number(w[1]), Number(w[2])])),
      );
  }
  const pagesRoot = /\/Type \/Pages\s*\/Kids \[([^\]]*)\]\s*\/Count (\d+)/.exec(pdf);
  if (!pagesRoot) throw new Error('no page tree');
  const kids = [...pagesRoot[1].matchAll(/(\d+) 0 R/g)].map((m) => Number(m[1]));
  if (kids.length !== Number(pagesRoot[2])) throw new Error('page count mismatch');

  return kids.map((id) => {
    const page = objectBody(pdf, id);
    const box = /\/MediaBox \[([\d.\s-]+)\]/.exec(page);
    const [, , width, height] = (box ? box[1].trim().split(/\s+/) : ['0', '0', '0', '0']).map(Number);
    const contents = /\/Contents (\d+) 0 R/.exec(page);
    const body = contents ? objectBody(pdf, Number(contents[1])) : '';
    const stream = body.slice(body.indexOf('stream') + 6, body.lastIndexOf('endstream'));

    const texts: TextRun[] = [];
    const glyphRuns: GlyphRun[] = [];
    const rules: Rule[] = [];
    let fontId = '';
    let font = '';
    let size = 0;
    let leading = 0;
    let color = '';
    let x = 0;
    let y = 0;
    let moveTo: [number, number] | null = null;
    let segments = 0;
    let fills = 0;
    const token =
      /\(((?:\\.|[^\\)])*)\) Tj|T\*|\/(F\d+) ([\d.]+) Tf|([\d.]+) TL|([-\d.]+) ([-\d.]+) Td|([\d.]+) ([\d.]+) ([\d.]+) rg|(?:^|\n)([\d.]+) g|([-\d.]+) ([-\d.]+) m|([-\d.]+) ([-\d.]+) l|\nf\n|1 0 0 1 ([-\d.]+) ([-\d.]+) Tm|\[([\s\d.<>a-f-]*)\] TJ|<([0-9a-f]+)> Tj/g;
    for (const m of stream.matchAll(token)) {
      if (m[1] !== undefined)
        texts.push({ text: unescape(m[1]), font, size, color, x: round(x), y: round(height - y) });
      else if (m[0] === 'T*') y -= leading;
      else if (m[2]) {
        fontId = m[2];
        font = fonts.get(m[2]) ?? m[2];
        size = Number(m[3]);
      } else if (m[4]) leading = Number(m[4]);
      else if (m[5]) {
        x = Number(m[5]);
        y = Number(m[6]);
      } else if (m[7]) color = `${m[7]} ${m[8]} ${m[9]}`;
      else if (m[10]) color = m[10];
      else if (m[11]) moveTo = [Number(m[11]), Number(m[12])];
      else if (m[13]) {
        segments += 1;
        if (moveTo) {
          const [x1, y1] = moveTo;
          rules.push({
            x1: round(x1),
            y1: round(height - y1),
            x2: round(Number(m[13])),
            y2: round(height - Number(m[14])),
          });
        }
        moveTo = [Number(m[13]), Number(m[14])];
      } else if (m[15] !== undefined) {
        x = Number(m[15]);
        y = Number(m[16]);
      } else if (m[17] !== undefined || m[18] !== undefined) {
        const map = unicode.get(fontId);
        const widths = advances.get(fontId);
        // A string of codes of four hex digits each, or an array of strings and moves.
        const parts = m[18] !== undefined ? [`<${m[18]}>`] : (m[17].match(/<[0-9a-f]+>|[-\d.]+/gi) ?? []);
        let pen = x;
        const glyphs: GlyphRun['glyphs'] = [];
        for (const part of parts) {
          if (!part.startsWith('<')) {
            pen -= (Number(part) / 1000) * size;
            continue;
          }
          for (const code of part.slice(1, -1).match(/.{4}/g) ?? []) {
            const gid = parseInt(code, 16);
            glyphs.push({ gid, text: map?.get(gid) ?? '', x: round(pen) });
            pen += ((widths?.get(gid) ?? 0) / 1000) * size;
          }
        }
        glyphRuns.push({ font, size, x: round(x), y: round(height - y), glyphs });
      } else fills += 1;
    }
    return { width, height, texts, glyphRuns, rules, segments, fills };
  });
}

export function allText(pages: ProbedPage[]): string[] {
  return pages.flatMap((p) => p.texts.map((t) => t.text));
}

export function findText(page: ProbedPage, text: string): TextRun | undefined {
  return page.texts.find((t) => t.text === text);
}

export interface WordBox {
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
  yMax: number;
}

// The words of one page (from 1) as pdftotext places them, with y measured from the top: a
// reading of the file that does not share the writer's own measuring.
export function wordBoxes(bytes: Uint8Array, page: number): WordBox[] {
  const folder = mkdtempSync(join(tmpdir(), 'quillstack-probe-'));
  const file = join(folder, 'report.pdf');
  writeFileSync(file, bytes);
  const html = execFileSync('pdftotext', ['-bbox', '-f', String(page), '-l', String(page), file, '-']).toString('utf8');
  rmSync(folder, { recursive: true, force: true });
  return [
    ...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
  ].map((m) => ({
    text: m[5]
      .replace(/&amp;/g, '&')
      .replace(/&lt;/g, '<')
      .replace(/&gt;/g, '>')
      .replace(/&quot;/g, '"'),
    xMin: Number(m[1]),
    yMin: Number(m[2]),
    xMax: Number(m[3]),
    yMax: Number(m[4]),
  }));
}

// The characters of one page (from 1) as MuPDF places them, each over its advance, with y
// measured from the top; blanks left out.
export function drawnChars(bytes: Uint8Array, page: number): WordBox[] {
  const xml = execFileSync('mutool', ['draw', '-q', '-F', 'stext', '-o', '-', pdfFile(bytes), String(page)]).toString(
    'utf8',
  );
  return [...xml.matchAll(/<char quad="([^"]+)"[^>]* c="([^"]*)"\/>/g)]
    .filter((m) => m[2].trim() !== '')
    .map((m) => {
      const [x0, y0, x1, , , y1] = m[1].split(' ').map(Number);
      return { text: m[2], xMin: x0, yMin: y0, xMax: x1, yMax: y1 };
    });
}
