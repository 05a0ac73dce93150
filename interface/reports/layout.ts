// What every report shares: page geometry, palette, text conventions, the corporation header,
// section titles, the page footer, the holdings donut and the table layout.
import { jsPDF } from 'jspdf';
import { autoTable } from 'jspdf-autotable';
import { formatCount, formatPercent } from '../shell/ui/digits';
import { dateFormat, parseLocalDate } from '../shell/utils';
import { characters, cleanText, installScripts } from './scripts';

export const PDF_PAGE_WIDTH = 612;
export const PDF_PAGE_HEIGHT = 792;

export const PDF_MARGINS = { top: 40, right: 40, bottom: 50, left: 40 } as const;

export const PDF_COLORS = {
  primary: '#6366f1',
  text: '#1f2937',
  muted: '#6b7280',
  border: '#e5e7eb',
} as const;

export const PDF_CHART_COLORS = [
  '#6366f1',
  '#8b5cf6',
  '#ec4899',
  '#f43f5e',
  '#f97316',
  '#eab308',
  '#84cc16',
  '#10b981',
] as const;

export type Rgb = [number, number, number];
export type PdfColor = keyof typeof PDF_COLORS;

const WHITE: Rgb = [255, 255, 255];

// The y below which freely placed text moves to a new page, so nothing runs into the footer band.
export const CONTENT_BOTTOM_GAP = 62;

export function hexToRgb(hex: string): Rgb {
  const match = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!match) return [0, 0, 0];
  return [parseInt(match[1], 16), parseInt(match[2], 16), parseInt(match[3], 16)];
}

import type { Weight } from './scripts';
export type { Weight };

export function createReport(orientation: 'portrait' | 'landscape'): jsPDF {
  const doc = new jsPDF({ unit: 'pt', format: 'letter', orientation });
  installScripts(doc);
  return doc;
}

export function reportBytes(doc: jsPDF): Uint8Array {
  return new Uint8Array(doc.output('arraybuffer'));
}

export function setFont(doc: jsPDF, weight: Weight, size: number): void {
  doc.setFont('helvetica', weight);
  doc.setFontSize(size);
}

// The color is a name of PDF_COLORS or a hex color.
export function setTextColor(doc: jsPDF, color: string): void {
  const [r, g, b] = hexToRgb(color in PDF_COLORS ? PDF_COLORS[color as PdfColor] : color);
  doc.setTextColor(r, g, b);
}

function setDrawColor(doc: jsPDF, color: PdfColor): void {
  const [r, g, b] = hexToRgb(PDF_COLORS[color]);
  doc.setDrawColor(r, g, b);
}

export interface TextOptions {
  align?: 'left' | 'center' | 'right';
}

export function putText(doc: jsPDF, text: string, x: number, y: number, options: TextOptions = {}): void {
  doc.text(cleanText(text), x, y, { align: options.align ?? 'left', baseline: 'alphabetic' });
}

// Wraps to the width at the current font: own line breaks end lines, words fill greedily and a
// word wider than the whole width breaks between characters.
export function wrapText(doc: jsPDF, text: string, width: number): string[] {
  return doc.splitTextToSize(cleanText(text), width) as string[];
}

export function lineStep(doc: jsPDF): number {
  return doc.getFontSize() * 1.15;
}

// Prints wrapped lines from a first baseline downward. A line that would reach the footer band
// goes to a new page of the same size instead of running off the sheet; returns the baseline
// of the last line printed (on the page now current).
export function putLines(
  doc: jsPDF,
  lines: string[],
  x: number,
  firstY: number,
  step: number = lineStep(doc),
): { lastY: number; count: number } {
  let y = firstY;
  let lastY = firstY - step;
  for (const line of lines) {
    if (y > doc.internal.pageSize.getHeight() - CONTENT_BOTTOM_GAP) {
      doc.addPage();
      y = PDF_MARGINS.top + doc.getFontSize();
    }
    doc.text(line, x, y, { baseline: 'alphabetic' });
    lastY = y;
    y += step;
  }
  return { lastY, count: lines.length };
}

export function contentLimit(doc: jsPDF): number {
  return doc.internal.pageSize.getHeight() - CONTENT_BOTTOM_GAP;
}

// A line placed below a table may fall into the footer band when the table ends low on its
// page; it then opens the next page instead, at the usual top.
export function placeBelow(doc: jsPDF, y: number): number {
  if (y <= contentLimit(doc)) return y;
  doc.addPage();
  return PDF_MARGINS.top + 15;
}

// ---- text conventions -------------------------------------------------------------------

function validDate(value: string | Date | null | undefined): Date | null {
  const date = value instanceof Date ? value : parseLocalDate(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

// The interface language whose digits, grouping and date forms a report's numbers take (its
// words are English); none outside a build, where the platform's own are taken.
let reportLocale: string | undefined;

// Builds a report with the numbers of `locale`.
export function inReportLocale<T>(locale: string | undefined, build: () => T): T {
  const before = reportLocale;
  reportLocale = locale;
  try {
    return build();
  } finally {
    reportLocale = before;
  }
}

const dateIn = (date: Date, options: Intl.DateTimeFormatOptions = {}) =>
  reportLocale === undefined
    ? date.toLocaleDateString(undefined, options)
    : dateFormat(reportLocale, options).format(date);

// An empty or unreadable date prints a hyphen rather than the formatter's "Invalid Date",
// which on a corporate record would read as a fault.
export function shortDate(value: string | Date | null | undefined): string {
  const date = validDate(value);
  return date ? dateIn(date) : '-';
}

export function longDate(value: string | Date | null | undefined): string {
  const date = validDate(value);
  return date ? dateIn(date, { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' }) : '-';
}

export function wholeNumber(value: number): string {
  return formatCount(value, reportLocale);
}

// The language's decimal mark before the decimals, and no grouping.
export function percent(part: number, total: number, decimals: 1 | 2): string {
  const value = total === 0 ? 0 : (part / total) * 100;
  return formatPercent(value, decimals, reportLocale);
}

export function orDash(value: string | null | undefined): string {
  return value === null || value === undefined || value === '' ? '-' : value;
}

export function cut(text: string, limit: number): string {
  const chars = [...text];
  return chars.length > limit ? `${chars.slice(0, limit).join('')}...` : text;
}

// Latest first; equal dates keep the order given (the sort is stable).
export function latestFirst<T>(records: readonly T[], dateOf: (record: T) => string): T[] {
  const time = (record: T): number => {
    const t = parseLocalDate(dateOf(record)).getTime();
    return Number.isNaN(t) ? Number.NEGATIVE_INFINITY : t;
  };
  return [...records].sort((a, b) => {
    const ta = time(a);
    const tb = time(b);
    return ta === tb ? 0 : tb > ta ? 1 : -1;
  });
}

// ---- shared elements --------------------------------------------------------------------

export interface HeaderCorporation {
  name: string;
  registrationNumber: string;
  jurisdiction: string;
}

export function registrationLine(corporation: HeaderCorporation): string {
  return `Reg: ${corporation.registrationNumber ?? ''} | ${corporation.jurisdiction ?? ''}`;
}

// The smallest size a fitted text is set in; a text still too wide is cut.
const LEAST_SIZE = 8;

// A name stands on one line: line breaks it holds (from a restored backup or another program)
// print as blanks.
export function oneLine(text: string): string {
  return cleanText(String(text ?? '').replace(/\r\n|[\r\n\u2028\u2029]/g, ' '));
}

// Measured as printed: the writer's own measure takes off kerning that its text never applies.
function drawnWidth(doc: jsPDF, text: string, size: number): number {
  return doc.getStringUnitWidth(text, { doKerning: false }) * size;
}

export interface FitOptions {
  // The size the text may be set down to before it is cut; none smaller than the size in force.
  smallest?: number;
  // At most this many characters, then "...".
  limit?: number;
}

export interface FittedLine {
  text: string;
  size: number;
}

// One line fitted into a width at the current font: set smaller down to the smallest size, and
// when it is still too wide, cut between two characters and ended with "...".
export function fitLine(doc: jsPDF, text: string, width: number, options: FitOptions = {}): FittedLine {
  const size = doc.getFontSize();
  const smallest = Math.min(options.smallest ?? size, size);
  const room = width;
  let chars = characters(oneLine(text));
  let line = chars.join('');
  if (options.limit !== undefined && chars.length > options.limit) {
    chars = chars.slice(0, options.limit);
    line = `${chars.join('')}...`;
  }
  const wide = drawnWidth(doc, line, size);
  if (wide <= room) return { text: line, size };
  if (drawnWidth(doc, line, smallest) <= room) return { text: line, size: (size * room) / wide };
  // The most characters that fit with the "..." after them, looked for from the share of the
  // line that fits (each text measured is laid out anew).
  const cutAt = (n: number) => `${chars.slice(0, n).join('').trimEnd()}...`;
  const fits = (n: number) => drawnWidth(doc, cutAt(n), smallest) <= room;
  let count = Math.floor((chars.length * room) / drawnWidth(doc, line, smallest));
  while (count > 0 && !fits(count)) count -= 1;
  while (count + 1 < chars.length && fits(count + 1)) count += 1;
  return { text: cutAt(count), size: smallest };
}

// A line too wide for the given width is set smaller, down to the smallest size, and below it
// cut; the size in force before is in force again after it.
export function putFitting(
  doc: jsPDF,
  text: string,
  x: number,
  y: number,
  width: number,
  options: TextOptions & FitOptions = {},
): void {
  const size = doc.getFontSize();
  const fitted = fitLine(doc, text, width, options);
  doc.setFontSize(fitted.size);
  putText(doc, fitted.text, x, y, options);
  doc.setFontSize(size);
}

// A text that must be printed whole: set smaller to lie on one line, down to the smallest size,
// and below it wrapped at that size over as many lines as it needs. Where those lines would take
// more than `height` below the first, it is set smaller still, down to the smallest size any
// fitted text is set in, and at that size its last line that fits is cut with "...".
export function fitLines(
  doc: jsPDF,
  text: string,
  width: number,
  smallest: number,
  height = Number.POSITIVE_INFINITY,
): { lines: string[]; size: number } {
  const whole = oneLine(text);
  const fitted = fitLine(doc, whole, width, { smallest });
  if (fitted.text === whole) return { lines: [whole], size: fitted.size };
  const size = doc.getFontSize();
  const wrapAt = (at: number) => {
    doc.setFontSize(at);
    const wrapped = wrapText(doc, whole, width);
    doc.setFontSize(size);
    return wrapped;
  };
  const tall = (lines: string[], at: number) => (lines.length - 1) * at * 1.15 > height;
  // The size its lines would fit in if they were filled to the end, as the first to wrap at:
  // a long text wraps slowly.
  const wide = drawnWidth(doc, whole, 1);
  const room = width;
  let at = Math.min(smallest, size);
  while (at > LEAST_SIZE && (Math.ceil((wide * at) / room) - 1) * at * 1.15 > height)
    at = Math.max(LEAST_SIZE, at - 0.5);
  let lines = wrapAt(at);
  while (tall(lines, at) && at > LEAST_SIZE) {
    at = Math.max(LEAST_SIZE, at - 1);
    lines = wrapAt(at);
  }
  if (tall(lines, at)) {
    const kept = Math.floor(height / (at * 1.15)) + 1;
    doc.setFontSize(at);
    const last = fitLine(doc, `${lines[kept - 1]} ${lines[kept]}`, width);
    doc.setFontSize(size);
    lines = [...lines.slice(0, kept - 1), last.text];
  }
  return { lines, size: at };
}

// The name and the registration line of the header, each on its one line at the page's own
// width.
export function putHeaderTexts(doc: jsPDF, corporation: HeaderCorporation): void {
  const y0 = PDF_MARGINS.top;
  const width = doc.internal.pageSize.getWidth() - PDF_MARGINS.left - PDF_MARGINS.right;
  setFont(doc, 'bold', 18);
  setTextColor(doc, 'primary');
  putFitting(doc, corporation.name ?? '', PDF_MARGINS.left, y0 + 15, width, { smallest: LEAST_SIZE });
  setFont(doc, 'normal', 10);
  setTextColor(doc, 'muted');
  putFitting(doc, registrationLine(corporation), PDF_MARGINS.left, y0 + 28, width, { smallest: LEAST_SIZE });
}

export function drawPdfHeader(doc: jsPDF, corporation: HeaderCorporation): number {
  const y0 = PDF_MARGINS.top;
  const width = doc.internal.pageSize.getWidth();
  putHeaderTexts(doc, corporation);
  doc.setLineWidth(0.5);
  setDrawColor(doc, 'border');
  doc.line(PDF_MARGINS.left, 78, width - PDF_MARGINS.right, 78);
  return y0 + 50;
}

export function drawPdfSectionTitle(doc: jsPDF, title: string, y: number): number {
  setFont(doc, 'bold', 14);
  setTextColor(doc, 'text');
  putText(doc, title, PDF_MARGINS.left, y);
  return y + 20;
}

// Stamped once the content is complete, so every page knows the final page count. The texts
// keep the font weight in force at the end of the report.
export function drawPdfFooters(doc: jsPDF): void {
  const pages = doc.getNumberOfPages();
  const today = shortDate(new Date());
  for (let n = 1; n <= pages; n += 1) {
    doc.setPage(n);
    const w = doc.internal.pageSize.getWidth();
    const h = doc.internal.pageSize.getHeight();
    doc.setLineWidth(0.5);
    setDrawColor(doc, 'border');
    doc.line(PDF_MARGINS.left, h - 35, w - PDF_MARGINS.right, h - 35);
    doc.setFontSize(8);
    setTextColor(doc, 'muted');
    putText(doc, `Generated: ${today}`, PDF_MARGINS.left, h - 25);
    putText(doc, `Page ${wholeNumber(n)} of ${wholeNumber(pages)}`, w / 2, h - 25, { align: 'center' });
    putText(doc, 'QuillStack', w - PDF_MARGINS.right, h - 25, { align: 'right' });
  }
}

// A filled ring of one slice per holding, clockwise from straight above the centre, with the
// total in the hole.
export function drawPieChart(
  doc: jsPDF,
  holdings: readonly { shares: number }[],
  total: number,
  cx: number,
  cy: number,
  radius: number,
): void {
  if (holdings.length === 0 || total === 0) return;
  let start = -Math.PI / 2;
  holdings.forEach((holding, i) => {
    const angle = (holding.shares / total) * 2 * Math.PI;
    const k = Math.max(20, Math.ceil(angle * 20));
    const points: [number, number][] = [[cx, cy]];
    for (let j = 0; j <= k; j += 1) {
      const t = start + (angle * j) / k;
      points.push([cx + radius * Math.cos(t), cy + radius * Math.sin(t)]);
    }
    points.push([cx, cy]);
    const deltas: [number, number][] = [];
    for (let p = 1; p < points.length; p += 1) {
      deltas.push([points[p][0] - points[p - 1][0], points[p][1] - points[p - 1][1]]);
    }
    const [r, g, b] = hexToRgb(PDF_CHART_COLORS[i % PDF_CHART_COLORS.length]);
    doc.setFillColor(r, g, b);
    doc.lines(deltas, cx, cy, [1, 1], 'F', true);
    start += angle;
  });
  doc.setFillColor(...WHITE);
  doc.circle(cx, cy, radius * 0.55, 'F');
  doc.setFontSize(8);
  setTextColor(doc, 'muted');
  putText(doc, 'Total', cx, cy - 5, { align: 'center' });
  setFont(doc, 'bold', 10);
  setTextColor(doc, 'text');
  putText(doc, wholeNumber(total), cx, cy + 8, { align: 'center' });
}

export interface TableSpec {
  startY: number;
  head: string[];
  body: string[][];
  headFill?: PdfColor;
  // Widths in points by column index; the other columns share the rest.
  columnWidths?: Record<number, number>;
  cellPadding?: number;
  // Columns of dates and numbers, whose cells stay on one line.
  keepWhole?: number[];
}

const TABLE_FONT_SIZE = 9;

// Scripts written without blanks between words: a line may break between any two of their
// characters.
const WITHOUT_BLANKS =
  '\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}\\p{Script=Hangul}\\p{Script=Bopomofo}' +
  '\\p{Script=Thai}\\p{Script=Lao}\\p{Script=Khmer}\\p{Script=Myanmar}\\u3000-\\u303f\\uff00-\\uffef';
const UNBROKEN = new RegExp(`[${WITHOUT_BLANKS}][\\p{M}\\u200c\\u200d]*|[^${WITHOUT_BLANKS}]+`, 'gu');

// The pieces of a cell's text that no line breaks inside: its words, and each character of a
// run in a script written without blanks.
function unbrokenPieces(text: string): string[] {
  return text.split(/[^\S\u00a0]+/).flatMap((word) => word.match(UNBROKEN) ?? []);
}

// Each column is at least as wide as its widest unbroken piece (a whole line for the columns
// kept whole), so that a long name without blanks in one column cannot squeeze the words of the
// others into a letter or two a line. Where those widths together exceed the room, the widest
// are narrowed to an equal share, and their pieces break between characters.
function columnMinimums(doc: jsPDF, spec: TableSpec, head: string[], body: string[][], padding: number): number[] {
  const fixed = spec.columnWidths ?? {};
  const keepWhole = new Set(spec.keepWhole ?? []);
  const measure = (text: string, fontStyle: Weight) =>
    doc.getStringUnitWidth(text, { fontName: 'helvetica', fontStyle }) * TABLE_FONT_SIZE;
  // Each piece once: a long list repeats its names, dates and words.
  const widest = (texts: string[], fontStyle: Weight, whole: boolean) => {
    const pieces = new Set(texts.flatMap((text) => (whole ? text.split('\n') : unbrokenPieces(text))));
    let most = 0;
    for (const piece of pieces) most = Math.max(most, measure(piece, fontStyle));
    return most;
  };
  const columns = head.map((_, index) => index).filter((index) => fixed[index] === undefined);
  const wanted = columns.map((index) => {
    const whole = keepWhole.has(index);
    const cells = Math.max(
      widest([head[index] ?? ''], 'bold', whole),
      widest(
        body.map((row) => row[index] ?? ''),
        'normal',
        whole,
      ),
    );
    return cells + 2 * padding + 0.5;
  });
  let room =
    doc.internal.pageSize.getWidth() -
    PDF_MARGINS.left -
    PDF_MARGINS.right -
    Object.values(fixed).reduce((sum, width) => sum + width, 0);
  const ascending = [...wanted].sort((a, b) => a - b);
  let share = Number.POSITIVE_INFINITY;
  for (let i = 0; i < ascending.length; i += 1) {
    const even = room / (ascending.length - i);
    if (ascending[i] > even) {
      share = even;
      break;
    }
    room -= ascending[i];
  }
  const minimums: number[] = [];
  columns.forEach((index, i) => {
    minimums[index] = Math.min(wanted[i], share);
  });
  return minimums;
}

// Draws one list as a table and returns the y of the lower edge of its last row.
export function drawTable(doc: jsPDF, spec: TableSpec): number {
  const head = spec.head.map(cleanText);
  const body = spec.body.map((row) => row.map(cleanText));
  const padding = spec.cellPadding ?? 5;
  const columnStyles: Record<number, { cellWidth?: number; minCellWidth?: number }> = {};
  columnMinimums(doc, spec, head, body, padding).forEach((minCellWidth, index) => {
    columnStyles[index] = { minCellWidth };
  });
  for (const [index, width] of Object.entries(spec.columnWidths ?? {})) {
    columnStyles[Number(index)] = { cellWidth: width };
  }
  const styles = {
    fontSize: TABLE_FONT_SIZE,
    ...(spec.cellPadding === undefined ? {} : { cellPadding: spec.cellPadding }),
    // Wrapped to the cell's own text width: the plug-in's line breaking allows one point more.
    overflow: (text: string | string[], width: number): string[] =>
      doc.splitTextToSize(Array.isArray(text) ? text.join('\n') : text, width) as string[],
  };
  autoTable(doc, {
    startY: spec.startY,
    theme: 'striped',
    head: [head],
    body,
    headStyles: { fillColor: hexToRgb(PDF_COLORS[spec.headFill ?? 'primary']), textColor: WHITE },
    styles,
    columnStyles,
    margin: { left: PDF_MARGINS.left, right: PDF_MARGINS.right, top: 40, bottom: 40 },
  });
  return (doc as unknown as { lastAutoTable: { finalY: number } }).lastAutoTable.finalY;
}
