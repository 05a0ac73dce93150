// Drawing text of every script into a document: the writer's text calls, measurements and line
// splitting made to work for all of them. Text the standard Helvetica fonts print goes to the
// writer; other runs are drawn as glyphs of embedded subsets, with the typed text attached.
import { jsPDF } from 'jspdf';
import { DocumentFonts, documentFonts, hex4, num, utf16Hex } from './embed';
import { ASCII, helveticaEms, plain, prepared, toSingleByte, type Weight } from './helvetica';
import { drawnEms, helveticaLayout } from './measure';
import { BOX_WIDTH, type Run } from './runs';
import { wrapLines } from './wrap';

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
  // Every line is measured, wrapped, cut and aligned by its drawn advances: Helvetica's own
  // widths by Unicode character, or the shaped runs of a line that needs other faces. The
  // writer's table rounds them, and right-aligned text would end past its edge.
  const measure = (line: string, w: Weight = weight()): number => drawnEms(line, w);
  const layout = (line: string, w: Weight = weight()) => helveticaLayout(line, w);

  doc.getStringUnitWidth = (text: string, options?: { fontName?: string; fontStyle?: string }) => {
    const w: Weight = options?.fontStyle === 'bold' ? 'bold' : options?.fontStyle ? 'normal' : weight();
    const clean = ASCII.test(text) ? text : prepared(text).clean;
    let widest = 0;
    for (const line of clean.split('\n')) widest = Math.max(widest, measure(line, w));
    return widest;
  };

  // The table layout hands a cell's lines over as an array; each is split on its own.
  const splitOne = (text: string, width: number, options?: { fontSize?: number }): string[] => {
    const clean = ASCII.test(text) ? text : prepared(text).clean;
    const size = options?.fontSize ?? doc.getFontSize();
    const w = weight();
    return wrapLines(clean, width, (line) => measure(line, w) * size);
  };
  (doc as unknown as { splitTextToSize: unknown }).splitTextToSize = (
    text: string | string[],
    width: number,
    options?: { fontSize?: number },
  ): string[] =>
    Array.isArray(text) ? text.flatMap((t) => splitOne(String(t), width, options)) : splitOne(text, width, options);

  (doc as unknown as { text: TextFn }).text = (text, x, y, options = {}) => {
    const lines = (Array.isArray(text) ? text : [text]).map((t) => (ASCII.test(t) ? t : prepared(t).clean));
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
          originalText(toSingleByte(line), leftOf(helveticaEms(line, weight()) * size), lineY, rest);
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
