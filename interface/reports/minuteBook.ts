// The minute book summary: a cover, a contents page and one section per record family. It
// indexes the records; it prints no full texts and no attached files.
import type { jsPDF } from 'jspdf';
import {
  PDF_MARGINS,
  PDF_PAGE_WIDTH,
  createReport,
  cut,
  drawPdfFooters,
  drawPdfHeader,
  drawPdfSectionTitle,
  drawTable,
  lineStep,
  percent,
  fitLines,
  putLines,
  putText,
  reportBytes,
  setFont,
  setTextColor,
  shortDate,
  wholeNumber,
  wrapText,
  placeBelow,
} from './layout';
import type { MinuteBookSummaryData, SummaryCorporation } from './types';

const LEFT = PDF_MARGINS.left;
const CENTRE = PDF_PAGE_WIDTH / 2;
const TEXT_WIDTH = PDF_PAGE_WIDTH - PDF_MARGINS.left - PDF_MARGINS.right;

const SECTION_TITLES = [
  '1. Corporate Information',
  '2. Directors & Officers',
  '3. Capitalization Table',
  '4. Meeting Index',
  '5. Resolution Index',
  '6. Document Index',
] as const;

// The smallest sizes of the cover's name and of its lines below, and the height each may take
// below its first line: a text too wide for the page at that size goes on over further lines,
// and what follows moves down, at most to the foot of the cover.
const COVER_NAME = { smallest: 18, height: 200 };
const COVER_LINE = { smallest: 10, height: 30 };

// A cover text centred whole between the margins; returns how far what follows moves down.
function putCentredWhole(doc: jsPDF, text: string, y: number, room: typeof COVER_LINE): number {
  const size = doc.getFontSize();
  const { lines, size: fitted } = fitLines(doc, text, TEXT_WIDTH, room.smallest, room.height);
  doc.setFontSize(fitted);
  const step = lineStep(doc);
  lines.forEach((line, i) => putText(doc, line, CENTRE, y + i * step, { align: 'center' }));
  doc.setFontSize(size);
  return (lines.length - 1) * step;
}

function drawCover(doc: jsPDF, corporation: SummaryCorporation): void {
  setFont(doc, 'bold', 32);
  setTextColor(doc, 'primary');
  let shift = putCentredWhole(doc, corporation.name ?? '', 264, COVER_NAME);
  setFont(doc, 'bold', 24);
  setTextColor(doc, 'text');
  putText(doc, 'MINUTE BOOK SUMMARY', CENTRE, 314 + shift, { align: 'center' });
  setFont(doc, 'normal', 12);
  setTextColor(doc, 'muted');
  const lines = [
    `Registration: ${corporation.registrationNumber ?? ''}`,
    `Jurisdiction: ${corporation.jurisdiction ?? ''}`,
    `Incorporated: ${shortDate(corporation.incorporationDate)}`,
  ];
  lines.forEach((line, i) => {
    shift += putCentredWhole(doc, line, 374 + 18 * i + shift, COVER_LINE);
  });
  setFont(doc, 'normal', 10);
  putText(doc, `Generated: ${shortDate(new Date())}`, CENTRE, 732, { align: 'center' });
}

// Drawn once every section is placed, so each entry names the page its section really
// starts on (3 to 8 when every section fits on one page).
function drawContents(doc: jsPDF, firstPages: number[]): void {
  doc.setPage(2);
  setFont(doc, 'bold', 20);
  setTextColor(doc, 'text');
  putText(doc, 'Table of Contents', LEFT, 70);
  setFont(doc, 'normal', 12);
  SECTION_TITLES.forEach((title, i) => {
    const y = 110 + 25 * i;
    setTextColor(doc, 'text');
    putText(doc, title, 60, y);
    setTextColor(doc, 'muted');
    putText(doc, wholeNumber(firstPages[i]), 552, y, { align: 'right' });
  });
}

function sectionPage(doc: jsPDF, corporation: SummaryCorporation, index: number, firstPages: number[]): number {
  doc.addPage();
  firstPages.push(doc.getNumberOfPages());
  return drawPdfSectionTitle(doc, SECTION_TITLES[index], drawPdfHeader(doc, corporation));
}

function putEmpty(doc: jsPDF, text: string, y: number): void {
  setFont(doc, 'bold', 11);
  setTextColor(doc, 'muted');
  putText(doc, text, LEFT, y);
}

function putSubheading(doc: jsPDF, text: string, y: number): void {
  setFont(doc, 'bold', 11);
  setTextColor(doc, 'text');
  putText(doc, text, LEFT, y);
}

export function buildMinuteBookSummaryPdf(data: MinuteBookSummaryData): Uint8Array {
  const { corporation } = data;
  const doc = createReport('portrait');
  const firstPages: number[] = [];

  drawCover(doc, corporation);
  doc.addPage();

  // 1. Corporate information: a label column and a value column, 18 pt apart; a value too
  // long for its column wraps and moves the next row down.
  let y = sectionPage(doc, corporation, 0, firstPages);
  const facts: [string, string][] = [
    ['Corporation Name', corporation.name ?? ''],
    ['Registration Number', corporation.registrationNumber ?? ''],
    ['Jurisdiction', corporation.jurisdiction ?? ''],
    ['Incorporation Date', shortDate(corporation.incorporationDate)],
  ];
  for (const [label, value] of facts) {
    setFont(doc, 'bold', 11);
    setTextColor(doc, 'text');
    putText(doc, `${label}:`, LEFT, y);
    setFont(doc, 'normal', 11);
    const lines = value === '' ? [] : wrapText(doc, value, PDF_PAGE_WIDTH - PDF_MARGINS.right - 190);
    putLines(doc, lines, 190, y);
    y += 18 + Math.max(0, lines.length - 1) * lineStep(doc);
  }

  // 2. Directors and officers, split as in the directors report, without a total line.
  y = sectionPage(doc, corporation, 1, firstPages);
  const active = data.directors.filter((d) => d.status === 'Active');
  const former = data.directors.filter((d) => d.status !== 'Active');
  if (active.length > 0) {
    putSubheading(doc, 'Active Directors', y);
    y =
      drawTable(doc, {
        startY: y + 15,
        head: ['Name', 'Position', 'Appointed'],
        keepWhole: [2],
        body: active.map((d) => [d.name, d.position, shortDate(d.appointmentDate)]),
      }) + 20;
  }
  if (former.length > 0) {
    y = placeBelow(doc, y);
    putSubheading(doc, 'Former Directors', y);
    drawTable(doc, {
      startY: y + 15,
      head: ['Name', 'Position', 'Resigned'],
      keepWhole: [2],
      headFill: 'muted',
      body: former.map((d) => [d.name, d.position, d.resignationDate ? shortDate(d.resignationDate) : '-']),
    });
  }

  // 3. Capitalization: holdings only, without chart or registry.
  y = sectionPage(doc, corporation, 2, firstPages);
  const total = data.shareholdings.reduce((sum, h) => sum + h.shares, 0);
  if (data.shareholdings.length === 0) putEmpty(doc, 'No shareholders recorded.', y);
  else
    drawTable(doc, {
      startY: y,
      head: ['Shareholder', 'Shares', 'Ownership %', 'Type'],
      keepWhole: [1, 2],
      body: data.shareholdings.map((h) => [
        h.shareholderName,
        wholeNumber(h.shares),
        percent(h.shares, total, 2),
        h.shareType,
      ]),
    });

  // 4. Meetings, in the order given.
  y = sectionPage(doc, corporation, 3, firstPages);
  if (data.meetings.length === 0) putEmpty(doc, 'No meetings recorded.', y);
  else
    drawTable(doc, {
      startY: y,
      head: ['Date', 'Attendees', 'Summary'],
      keepWhole: [0],
      body: data.meetings.map((m) => [shortDate(m.date), m.attendees, cut(m.summary ?? '', 60)]),
    });

  // 5. Resolutions.
  y = sectionPage(doc, corporation, 4, firstPages);
  if (data.resolutions.length === 0) putEmpty(doc, 'No resolutions recorded.', y);
  else
    drawTable(doc, {
      startY: y,
      head: ['Date', 'Title', 'Status'],
      keepWhole: [0],
      body: data.resolutions.map((r) => [shortDate(r.date), r.title, r.status]),
    });

  // 6. Documents: metadata only.
  y = sectionPage(doc, corporation, 5, firstPages);
  if (data.documents.length === 0) putEmpty(doc, 'No documents recorded.', y);
  else
    drawTable(doc, {
      startY: y,
      head: ['Document Name', 'Category', 'Version', 'Created'],
      keepWhole: [2, 3],
      body: data.documents.map((d) => [d.name, d.category, `v${wholeNumber(d.version)}`, shortDate(d.createdAt)]),
    });

  drawContents(doc, firstPages);
  doc.setFont('helvetica', 'bold');
  drawPdfFooters(doc);
  return reportBytes(doc);
}
