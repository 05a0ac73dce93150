// What every report shares: page geometry, palette, text conventions, the corporation header,
// section titles, the page footer, the holdings donut and the table layout.
import { jsPDF } from 'jspdf';
import { autoTable } from 'jspdf-autotable';
import { parseLocalDate } from '../shell/utils';
import { cleanText, installScripts } from './scripts';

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

export function setTextColor(doc: jsPDF, color: PdfColor | string): void {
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

// An empty or unreadable date prints a hyphen rather than the formatter's "Invalid Date",
// which on a corporate record would read as a fault.
export function shortDate(value: string | Date | null | undefined): string {
  const date = validDate(value);
  return date ? date.toLocaleDateString() : '-';
}

export function longDate(value: string | Date | null | undefined): string {
  const date = validDate(value);
  return date
    ? date.toLocaleDateString(undefined, { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' })
    : '-';
}

export function wholeNumber(value: number): string {
  return value.toLocaleString();
}

// Always a full stop before the decimals, whatever the locale.
export function percent(part: number, total: number, decimals: 1 | 2): string {
  const value = total === 0 ? 0 : (part / total) * 100;
  return `${value.toFixed(decimals)}%`;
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

// The writer's Helvetica widths are the standard ones cut to two digits, up to about 1.1% short
// of the widths a viewer draws with; a fitted line is measured against this share of its room.
const FITTING_ROOM = 0.985;

// A line too wide for the given width is set smaller until it fits, so a long name stays whole
// on the page; the size in force before is in force again after it.
export function putFitting(
  doc: jsPDF,
  text: string,
  x: number,
  y: number,
  width: number,
  options: TextOptions = {},
): void {
  const size = doc.getFontSize();
  // Measured as printed: the writer's own measure takes off kerning that its text never applies.
  const wide = doc.getStringUnitWidth(cleanText(text), { doKerning: false }) * size;
  const room = width * FITTING_ROOM;
  if (wide > room) doc.setFontSize((size * room) / wide);
  putText(doc, text, x, y, options);
  doc.setFontSize(size);
}

// The name and the registration line of the header, at the page's own width.
export function putHeaderTexts(doc: jsPDF, corporation: HeaderCorporation): void {
  const y0 = PDF_MARGINS.top;
  const width = doc.internal.pageSize.getWidth() - PDF_MARGINS.left - PDF_MARGINS.right;
  setFont(doc, 'bold', 18);
  setTextColor(doc, 'primary');
  putFitting(doc, corporation.name ?? '', PDF_MARGINS.left, y0 + 15, width);
  setFont(doc, 'normal', 10);
  setTextColor(doc, 'muted');
  putText(doc, registrationLine(corporation), PDF_MARGINS.left, y0 + 28);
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
    putText(doc, `Page ${n} of ${pages}`, w / 2, h - 25, { align: 'center' });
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
  // Columns of dates and numbers, which stay on one line even when a long unbroken word in
  // another column claims most of the width.
  keepWhole?: number[];
}

// Draws one list as a table and returns the y of the lower edge of its last row.
export function drawTable(doc: jsPDF, spec: TableSpec): number {
  const head = spec.head.map(cleanText);
  const body = spec.body.map((row) => row.map(cleanText));
  const padding = spec.cellPadding ?? 5;
  const columnStyles: Record<number, { cellWidth?: number; minCellWidth?: number }> = {};
  for (const index of spec.keepWhole ?? []) {
    const widest = Math.max(
      doc.getStringUnitWidth(head[index] ?? '', { fontName: 'helvetica', fontStyle: 'bold' }),
      ...body.map((row) => doc.getStringUnitWidth(row[index] ?? '', { fontName: 'helvetica', fontStyle: 'normal' })),
    );
    columnStyles[index] = { minCellWidth: widest * 9 + 2 * padding + 0.5 };
  }
  for (const [index, width] of Object.entries(spec.columnWidths ?? {})) {
    columnStyles[Number(index)] = { cellWidth: width };
  }
  autoTable(doc, {
    startY: spec.startY,
    theme: 'striped',
    head: [head],
    body,
    headStyles: { fillColor: hexToRgb(PDF_COLORS[spec.headFill ?? 'primary']), textColor: WHITE },
    styles: spec.cellPadding === undefined ? { fontSize: 9 } : { fontSize: 9, cellPadding: spec.cellPadding },
    columnStyles,
    margin: { left: PDF_MARGINS.left, right: PDF_MARGINS.right, top: 40, bottom: 40 },
  });
  return (doc as unknown as { lastAutoTable: { finalY: number } }).lastAutoTable.finalY;
}
