// Text in every script the interface speaks. Text the standard Helvetica fonts can print goes to
// the PDF writer as it is; a run that needs another script is shaped by fontkit, laid out right
// to left where the bidirectional algorithm says so, and drawn as glyphs of an embedded font
// subset, with the typed text attached so that it copies and searches as written. The parts:
// helvetica (its characters and advances), faces (the font files), bidi (the order of a line),
// runs (a line split into shaped runs), measure, wrap, embed (the subsets of one document), draw
// (the document's text calls) and reportFonts (the fonts a report loads before it is built).
export { missingFontsText, setMissingFontsNotice, tellMissingFonts } from './fontNotice';
export {
  CJK_FONT_PACKAGE,
  CORE_FONT_PACKAGE,
  EMOJI_FONT_PACKAGE,
  REPORT_FONT_FILES,
  setReportFontSource,
} from './faces';
export type { FontSource } from './faces';
export { cleanText, type Weight } from './helvetica';
export { layoutLine, type LineLayout, type Run } from './runs';
export { characters, wrapLines } from './wrap';
export { installScripts } from './draw';
export { buildWithFonts, prepareReportFonts, withReportFonts } from './reportFonts';
