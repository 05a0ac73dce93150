// Drawing text of every script into a document: the writer's text calls, measurements and line
// splitting made to work for all of them. Text the standard Helvetica fonts print goes to the
// writer; other runs are drawn as glyphs of embedded subsets, with the typed text attached.
import { jsPDF } from 'jspdf';
import { mirrored, spanText } from './bidi';
import { alias, aliasing, DocumentFonts, documentFonts, hex4, num, utf16Hex, type Embedded } from './embed';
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

type FaceRun = Extract<Run, { kind: 'face' }>;

// A bold drawn from the regular face: its outlines filled and stroked in the text colour. The
// state is saved around the span, not inside it: readers place a span's typed text by the
// glyphs drawn in it, and lose them behind a restore.
const strokedOpen = (run: FaceRun, colour: string, size: number): string[] =>
  run.stroked ? ['q', strokeColour(colour), `${num(size * 0.03)} w`] : [];

// The glyph id of each glyph of a run in the subset, its width and text noted.
function subsetGlyph(embedded: Embedded, glyph: FaceRun['shaped']['glyphs'][number]): number {
  const gid = embedded.subset.includeGlyph(glyph);
  embedded.widths.set(gid, (glyph.advanceWidth * 1000) / embedded.font.unitsPerEm);
  if (!embedded.unicode.has(gid) && glyph.codePoints.length > 0)
    embedded.unicode.set(gid, String.fromCodePoint(...glyph.codePoints));
  return gid;
}

function drawFaceRun(doc: jsPDF, run: FaceRun, x: number, y: number, size: number): void {
  const fonts = documentFonts.get(doc) as DocumentFonts;
  const embedded = fonts.use(run.font);
  const unitsPerEm = run.font.unitsPerEm;
  const scale = size / unitsPerEm;
  const pageHeight = doc.internal.pageSize.getHeight();
  const colour = colourOperator(doc);
  // A run carries its typed text, since its glyphs may stand in another order (a Devanagari
  // vowel sign before its consonant).
  const parts = [...strokedOpen(run, colour, size), actualText(run.text)];
  parts.push('BT', `/${embedded.id} ${num(size)} Tf`, colour);
  if (run.stroked) parts.push('2 Tr');
  let pen = x;
  let open = false;
  const { glyphs, advances, offsets } = run.shaped;
  glyphs.forEach((glyph, i) => {
    const gid = subsetGlyph(embedded, glyph);
    const width = (glyph.advanceWidth * 1000) / unitsPerEm;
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

interface Placed<R extends Run = Run> {
  run: R;
  x: number;
}

// Each glyph of a run where it was laid out (y from the page's foot), in typed order.
function typedGlyphs({ run, x }: Placed<FaceRun>, y: number, size: number) {
  const scale = size / run.font.unitsPerEm;
  const { rtl } = run.shaped;
  let pen = x;
  const glyphs = run.shaped.glyphs.map((glyph, i) => {
    const [dx, dy] = run.shaped.offsets[i];
    // Right to left, a bracket was shaped mirrored: its text is the one typed.
    const texts = glyph.codePoints.map((c) => String.fromCodePoint(c)).map((c) => (rtl ? mirrored(c) : c));
    const at = { glyph, texts, x: pen + dx * scale, y: y - dy * scale, advance: run.shaped.advances[i] * scale };
    pen += run.shaped.advances[i] * scale;
    return at;
  });
  return rtl ? glyphs.reverse() : glyphs;
}

// Runs of one face that follow each other in the typed text, drawn as one string in that order:
// readers that take text in the order it is drawn, or one string at a time, copy it out as
// typed. Each glyph's code moves the pen on to where the next glyph was laid out, so every glyph
// stands where it did in drawn order. A ligature's code points past its first go with blank
// glyphs of no advance after it, since a reader may take only the first of several code points of one
// glyph.
function drawTypedRuns(
  doc: jsPDF,
  runs: Placed<FaceRun>[],
  y: number,
  size: number,
  { from, to: end }: { from: number | null; to: number },
): void {
  const [{ run: first }] = runs;
  const embedded = (documentFonts.get(doc) as DocumentFonts).use(first.font);
  const baseline = doc.internal.pageSize.getHeight() - y;
  const colour = colourOperator(doc);
  const parts = [...strokedOpen(first, colour, size), 'BT', `/${embedded.id} ${num(size)} Tf`, colour];
  if (first.stroked) parts.push('2 Tr');
  const glyphs = runs.flatMap((placed) => typedGlyphs(placed, baseline, size));
  const blank = first.font.hasGlyphForCodePoint(0x20)
    ? subsetGlyph(embedded, first.font.glyphForCodePoint(0x20))
    : null;
  let codes: number[] = [];
  const flush = () => {
    if (codes.length > 0) parts.push(`<${codes.map(hex4).join('')}> Tj`);
    codes = [];
  };
  // A blank first, at the left end of the stretch: readers that place a span's text over the
  // glyphs drawn in it, from the first glyph's place to where the pen ends, see the stretch's
  // whole width.
  let lastY: number | null = null;
  if (from !== null && blank !== null && aliasing(embedded) && glyphs.length > 0) {
    lastY = glyphs[0].y;
    parts.push(`1 0 0 1 ${num(from)} ${num(glyphs[0].y)} Tm`);
    codes.push(alias(embedded, blank, ((glyphs[0].x - from) * 1000) / size, ' '));
  }
  glyphs.forEach((at, i) => {
    const gid = subsetGlyph(embedded, at.glyph);
    const next = glyphs[i + 1];
    if (at.y !== lastY || !aliasing(embedded)) {
      flush();
      parts.push(`1 0 0 1 ${num(at.x)} ${num(at.y)} Tm`);
      lastY = at.y;
    }
    if (!aliasing(embedded)) {
      codes.push(gid);
      return;
    }
    const to = next ? (next.y === at.y ? next.x : at.x + at.advance) : end;
    const move = ((to - at.x) * 1000) / size;
    const { texts } = at;
    if (texts.length < 2 || blank === null) {
      codes.push(alias(embedded, gid, move, texts.join('')));
      return;
    }
    codes.push(alias(embedded, gid, move, texts[0]));
    for (const text of texts.slice(1)) codes.push(alias(embedded, blank, 0, text));
  });
  flush();
  parts.push('ET');
  if (first.stroked) parts.push('Q');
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

  // One run at its place; `spanned`: inside a stretch that carries its own typed text.
  const drawRun = (
    { run, x }: Placed,
    y: number,
    size: number,
    rest: Record<string, unknown>,
    spanned: boolean,
  ): void => {
    if (run.kind === 'face') drawFaceRun(doc, run, x, y, size);
    else if (run.kind === 'box')
      drawBox(doc, run.text, x, y, size, spanned, () =>
        originalText('T', x, y, { ...rest, renderingMode: 'invisible' }),
      );
    else if (run.level % 2 === 0) originalText(toSingleByte(run.text), x, y, rest);
    else {
      // Right to left, its characters one by one in typed order.
      const chars = [...run.text];
      const starts = chars.map((_, i) => x + helveticaEms(chars.slice(0, i).join(''), weight()) * size);
      for (let i = chars.length - 1; i >= 0; i -= 1) originalText(toSingleByte(chars[i]), starts[i], y, rest);
    }
  };

  // A line with right-to-left text, drawn in its typed order, each glyph where it was laid out
  // in drawn order. Each stretch at a right-to-left level carries its typed text for readers
  // that reorder what they find (spanText); its runs of one face are one string (drawTypedRuns).
  const drawTypedLine = (placed: Placed[], y: number, size: number, rest: Record<string, unknown>): void => {
    const typed = [...placed].sort((a, b) => a.run.at - b.run.at);
    for (let i = 0; i < typed.length;) {
      if (typed[i].run.level === 0) {
        drawRun(typed[i], y, size, rest, false);
        i += 1;
        continue;
      }
      let end = i;
      while (end < typed.length && typed[end].run.level > 0) end += 1;
      const stretch = typed.slice(i, end);
      const left = Math.min(...stretch.map(({ x }) => x));
      const right = Math.max(...stretch.map(({ run, x }) => x + run.width * size));
      write(doc, actualText(spanText(stretch.map(({ run }) => run.typed).join(''))));
      for (let k = 0; k < stretch.length;) {
        const { run } = stretch[k];
        let m = k + 1;
        if (run.kind === 'face') {
          const sameFace = (other: Run) =>
            other.kind === 'face' && other.font === run.font && other.stroked === run.stroked;
          while (m < stretch.length && sameFace(stretch[m].run)) m += 1;
          const group = stretch.slice(k, m) as Placed<FaceRun>[];
          // The pen ends at the right end of the stretch after its last string, else at the
          // right end of its runs, where text drawn after them goes on.
          drawTypedRuns(doc, group, y, size, {
            from: k === 0 ? left : null,
            to: m === stretch.length ? right : Math.max(...group.map(({ run, x }) => x + run.width * size)),
          });
        } else drawRun(stretch[k], y, size, rest, true);
        k = m;
      }
      write(doc, 'EMC');
      i = end;
    }
  };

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
        const { runs, width, rtl } = layout(line);
        let pen = leftOf(width * size);
        const placed = runs.map((run) => {
          const at = { run, x: pen };
          pen += run.width * size;
          return at;
        });
        if (rtl) drawTypedLine(placed, lineY, size, rest);
        else for (const at of placed) drawRun(at, lineY, size, rest, false);
      });
    return doc;
  };
}
