// The reports of the record screens: directors and officers, resolutions, meetings, the
// capitalization table with its share transaction registry, and a single document.
import type { jsPDF } from 'jspdf';
import {
  PDF_CHART_COLORS,
  PDF_COLORS,
  PDF_MARGINS,
  createReport,
  cut,
  drawPdfFooters,
  drawPdfHeader,
  drawPdfSectionTitle,
  drawPieChart,
  drawTable,
  hexToRgb,
  latestFirst,
  lineStep,
  longDate,
  orDash,
  contentLimit,
  placeBelow,
  percent,
  putLines,
  putFitting,
  putText,
  putHeaderTexts,
  reportBytes,
  setFont,
  setTextColor,
  shortDate,
  wholeNumber,
  wrapText,
  type Weight,
} from './layout';
import type {
  ReportCorporation,
  ReportDirector,
  ReportDocument,
  ReportMeeting,
  ReportResolution,
  ReportShareholding,
  ReportShareTransaction,
} from './types';

const LEFT = PDF_MARGINS.left;

function finish(doc: jsPDF, footerWeight: Weight): Uint8Array {
  doc.setFont('helvetica', footerWeight);
  drawPdfFooters(doc);
  return reportBytes(doc);
}

// A heading wider than the text width wraps instead of running off the page; returns how far
// the content below moves down.
function putHeading(doc: jsPDF, text: string, y: number): number {
  setFont(doc, 'bold', 16);
  setTextColor(doc, 'text');
  const lines = wrapText(doc, text, doc.internal.pageSize.getWidth() - LEFT - PDF_MARGINS.right);
  putLines(doc, lines.length > 0 ? lines : [''], LEFT, y);
  return Math.max(0, lines.length - 1) * lineStep(doc);
}

const TEXT_WIDTH = 532;

// A legend row: the holder's name, cut to end a little before its percentage.
const LEGEND_NAME_X = 225;
const LEGEND_PERCENT_X = 390;
const LEGEND_NAME_ROOM = LEGEND_PERCENT_X - LEGEND_NAME_X - 5;

export function buildDirectorsPdf(directors: readonly ReportDirector[], corporation: ReportCorporation): Uint8Array {
  const doc = createReport('portrait');
  let y = drawPdfSectionTitle(doc, 'Directors & Officers', drawPdfHeader(doc, corporation));
  const active = directors.filter((d) => d.status === 'Active');
  const former = directors.filter((d) => d.status !== 'Active');

  if (active.length > 0) {
    setFont(doc, 'bold', 11);
    setTextColor(doc, 'text');
    putText(doc, 'Active Directors', LEFT, y);
    const finalY = drawTable(doc, {
      startY: y + 15,
      head: ['Name', 'Position', 'Email', 'Phone', 'Appointed'],
      keepWhole: [4],
      body: active.map((d) => [d.name, d.position, orDash(d.email), orDash(d.phone), shortDate(d.appointmentDate)]),
    });
    y = finalY + 20;
  }
  if (former.length > 0) {
    y = placeBelow(doc, y);
    setFont(doc, 'bold', 11);
    setTextColor(doc, 'text');
    putText(doc, 'Former Directors', LEFT, y);
    const finalY = drawTable(doc, {
      startY: y + 15,
      head: ['Name', 'Position', 'Appointed', 'Resigned'],
      keepWhole: [2, 3],
      headFill: 'muted',
      body: former.map((d) => [
        d.name,
        d.position,
        shortDate(d.appointmentDate),
        d.resignationDate ? shortDate(d.resignationDate) : '-',
      ]),
    });
    y = finalY + 20;
  }
  if (directors.length === 0) y = 130;

  y = placeBelow(doc, y);
  setFont(doc, 'normal', 10);
  setTextColor(doc, 'muted');
  putText(
    doc,
    `Total: ${wholeNumber(directors.length)} directors (${wholeNumber(active.length)} active, ${wholeNumber(former.length)} former)`,
    LEFT,
    y,
  );
  return finish(doc, 'normal');
}

interface ListReport<T> {
  title: string;
  noun: string;
  head: string[];
  widths: Record<number, number>;
  row: (record: T) => string[];
}

function buildDatedList<T extends { date: string }>(
  records: readonly T[],
  corporation: ReportCorporation,
  report: ListReport<T>,
): Uint8Array {
  const doc = createReport('portrait');
  const y = drawPdfSectionTitle(doc, report.title, drawPdfHeader(doc, corporation));
  if (records.length === 0) {
    setFont(doc, 'bold', 11);
    setTextColor(doc, 'muted');
    putText(doc, `No ${report.noun} recorded.`, LEFT, y);
    return finish(doc, 'bold');
  }
  const finalY = drawTable(doc, {
    startY: y,
    head: report.head,
    body: latestFirst(records, (r) => r.date).map(report.row),
    columnWidths: report.widths,
    cellPadding: 5,
  });
  const totalY = placeBelow(doc, finalY + 15);
  setFont(doc, 'bold', 10);
  setTextColor(doc, 'muted');
  putText(doc, `Total: ${wholeNumber(records.length)} ${report.noun}`, LEFT, totalY);
  return finish(doc, 'bold');
}

export function buildResolutionsPdf(
  resolutions: readonly ReportResolution[],
  corporation: ReportCorporation,
): Uint8Array {
  return buildDatedList(resolutions, corporation, {
    title: 'Resolutions',
    noun: 'resolutions',
    head: ['Date', 'Title', 'Status', 'Description'],
    widths: { 0: 70, 1: 120, 2: 60 },
    row: (r) => [shortDate(r.date), r.title, r.status, cut(r.description ?? '', 80)],
  });
}

export function buildMeetingsPdf(meetings: readonly ReportMeeting[], corporation: ReportCorporation): Uint8Array {
  return buildDatedList(meetings, corporation, {
    title: 'Meeting Minutes',
    noun: 'meetings',
    head: ['Date', 'Attendees', 'Summary'],
    widths: { 0: 70, 1: 150 },
    row: (m) => [shortDate(m.date), m.attendees, cut(m.summary ?? '', 100)],
  });
}

export function buildResolutionPdf(resolution: ReportResolution, corporation: ReportCorporation): Uint8Array {
  const doc = createReport('portrait');
  drawPdfHeader(doc, corporation);
  const shift = putHeading(doc, resolution.title ?? '', 90);
  setFont(doc, 'normal', 12);
  setTextColor(doc, 'muted');
  putText(doc, longDate(resolution.date), LEFT, 115 + shift);
  setFont(doc, 'bold', 11);
  setTextColor(doc, 'text');
  putText(doc, 'Status:', LEFT, 135 + shift);
  setFont(doc, 'normal', 11);
  putText(doc, resolution.status ?? '', 90, 135 + shift);
  if (resolution.description) {
    setFont(doc, 'bold', 11);
    putText(doc, 'Resolution:', LEFT, 165 + shift);
    setFont(doc, 'normal', 11);
    putLines(doc, wrapText(doc, resolution.description, TEXT_WIDTH), LEFT, 180 + shift);
  }
  return finish(doc, 'normal');
}

export function buildMeetingPdf(meeting: ReportMeeting, corporation: ReportCorporation): Uint8Array {
  const doc = createReport('portrait');
  drawPdfHeader(doc, corporation);
  setFont(doc, 'bold', 16);
  setTextColor(doc, 'text');
  putText(doc, 'Meeting Minutes', LEFT, 90);
  setFont(doc, 'normal', 12);
  setTextColor(doc, 'muted');
  putText(doc, longDate(meeting.date), LEFT, 115);

  let y = 145;
  setTextColor(doc, 'text');
  if (meeting.attendees) {
    setFont(doc, 'bold', 11);
    putText(doc, 'Attendees:', LEFT, 145);
    setFont(doc, 'normal', 11);
    const lines = wrapText(doc, meeting.attendees, TEXT_WIDTH);
    const pageBefore = doc.getCurrentPageInfo().pageNumber;
    const { lastY } = putLines(doc, lines, LEFT, 160);
    // On one page the summary keeps its place 14 pt per attendee line below; after a page
    // break it follows the last printed line.
    y = doc.getCurrentPageInfo().pageNumber === pageBefore ? 160 + 14 * lines.length + 20 : lastY + 14 + 20;
  }
  if (meeting.summary) {
    y = placeBelow(doc, y);
    setFont(doc, 'bold', 11);
    putText(doc, 'Meeting Summary:', LEFT, y);
    setFont(doc, 'normal', 11);
    putLines(doc, wrapText(doc, meeting.summary, TEXT_WIDTH), LEFT, y + 15);
  }
  return finish(doc, 'normal');
}

export function buildDocumentPdf(document: ReportDocument, corporation: ReportCorporation): Uint8Array {
  const doc = createReport('portrait');
  drawPdfHeader(doc, corporation);
  const shift = putHeading(doc, document.name ?? '', 90);
  setFont(doc, 'normal', 10);
  setTextColor(doc, 'muted');
  putText(doc, `Category: ${document.category ?? ''} | Version: ${wholeNumber(document.version)}`, LEFT, 110 + shift);
  putText(doc, `Created: ${shortDate(document.createdAt)}`, LEFT, 122 + shift);
  setFont(doc, 'normal', 11);
  setTextColor(doc, 'text');
  putLines(doc, wrapText(doc, document.content ?? '', TEXT_WIDTH), LEFT, 142 + shift);

  // The fingerprint stands on every page, so each sheet of a long document can be checked.
  const [r, g, b] = hexToRgb('#10b981');
  for (let n = 1; n <= doc.getNumberOfPages(); n += 1) {
    doc.setPage(n);
    setFont(doc, 'normal', 8);
    doc.setTextColor(r, g, b);
    putText(doc, `SHA-256: ${document.hash ?? ''}`, LEFT, doc.internal.pageSize.getHeight() - 50);
  }
  return finish(doc, 'normal');
}

export function buildCapTablePdf(
  holdings: readonly ReportShareholding[],
  transactions: readonly ReportShareTransaction[],
  corporation: ReportCorporation,
): Uint8Array {
  const doc = createReport('landscape');
  const width = doc.internal.pageSize.getWidth();
  // Its own header, at the landscape width and with the document's initial line width.
  putHeaderTexts(doc, corporation);
  const [br, bg, bb] = hexToRgb(PDF_COLORS.border);
  doc.setDrawColor(br, bg, bb);
  doc.line(LEFT, 78, width - PDF_MARGINS.right, 78);
  setFont(doc, 'bold', 14);
  setTextColor(doc, 'text');
  putText(doc, 'Capitalization Table', LEFT, 95);

  const total = holdings.reduce((sum, h) => sum + h.shares, 0);
  if (holdings.length === 0) {
    setFont(doc, 'bold', 11);
    setTextColor(doc, 'muted');
    putText(doc, 'No shareholders recorded.', LEFT, 115);
  } else {
    let base = drawTable(doc, {
      startY: 115,
      head: ['Shareholder', 'Shares', 'Ownership %', 'Type', 'Class', 'Certificate #', 'Div Rights', 'Voting'],
      keepWhole: [1, 2],
      body: holdings.map((h) => [
        h.shareholderName,
        wholeNumber(h.shares),
        percent(h.shares, total, 2),
        h.shareType,
        orDash(h.shareClass),
        orDash(h.certificateNumber),
        h.dividendRights ? 'Yes' : 'No',
        h.votingRights ? 'Yes' : 'No',
      ]),
    });
    base = placeBelow(doc, base + 15) - 15;
    setFont(doc, 'bold', 10);
    setTextColor(doc, 'muted');
    putText(doc, `Total: ${wholeNumber(holdings.length)} shareholders, ${wholeNumber(total)} shares`, LEFT, base + 15);

    // The chart and the first legend rows need 175 pt below the table; when the page has less
    // they go together onto the next page rather than over the footer.
    const limit = contentLimit(doc);
    const legendEnd = base + 70 + 14 * Math.min(holdings.length - 1, 7);
    if (Math.max(base + 175, legendEnd) > limit) {
      doc.addPage();
      base = 0;
    }
    drawPieChart(doc, holdings, total, 110, base + 115, 60);
    setFont(doc, 'bold', 10);
    setTextColor(doc, 'text');
    putText(doc, 'Ownership Distribution', 210, base + 55);
    let rowY = base + 70;
    holdings.forEach((h, i) => {
      if (rowY > limit) {
        doc.addPage();
        rowY = PDF_MARGINS.top + 15;
      }
      const [r, g, b] = hexToRgb(PDF_CHART_COLORS[i % PDF_CHART_COLORS.length]);
      doc.setFillColor(r, g, b);
      doc.rect(210, rowY - 7, 10, 10, 'F');
      setFont(doc, 'normal', 9);
      setTextColor(doc, 'text');
      putFitting(doc, h.shareholderName, LEGEND_NAME_X, rowY, LEGEND_NAME_ROOM, { limit: 25 });
      setFont(doc, 'bold', 9);
      putText(doc, percent(h.shares, total, 1), LEGEND_PERCENT_X, rowY);
      rowY += 14;
    });
  }

  if (transactions.length > 0) {
    doc.addPage('letter', 'landscape');
    setFont(doc, 'bold', 14);
    setTextColor(doc, 'text');
    putText(doc, 'Share Transaction Registry', LEFT, 40);
    drawTable(doc, {
      startY: 60,
      head: ['Date', 'Type', 'Shareholder', 'Shares', 'Share Type', 'Certificate #', 'Notes'],
      keepWhole: [0, 3],
      body: latestFirst(transactions, (t) => t.transactionDate).map((t) => [
        shortDate(t.transactionDate),
        t.transactionType,
        t.shareholderName,
        wholeNumber(t.shares),
        t.shareType,
        orDash(t.certificateNumber),
        t.notes ? t.notes : orDash(t.consideration),
      ]),
    });
  }
  return finish(doc, 'bold');
}
