// The PDF reports of the minute book. Each builder draws one finished document from records the
// interface already holds and returns its bytes; the calling screen saves them. Every printed
// word is English, whatever the interface language.
export {
  buildCapTablePdf,
  buildDirectorsPdf,
  buildDocumentPdf,
  buildMeetingPdf,
  buildMeetingsPdf,
  buildResolutionPdf,
  buildResolutionsPdf,
} from './generators';
export { buildMinuteBookSummaryPdf } from './minuteBook';
export {
  PDF_CHART_COLORS,
  PDF_COLORS,
  PDF_MARGINS,
  PDF_PAGE_HEIGHT,
  PDF_PAGE_WIDTH,
  drawPdfFooters,
  drawPdfHeader,
  drawPdfSectionTitle,
  drawPieChart,
  inReportLocale,
  hexToRgb,
} from './layout';
export type * from './types';
