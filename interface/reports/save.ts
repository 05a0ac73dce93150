// Saving a finished report: its bytes are built first (with the fonts its text needs, see
// scripts.ts), then the save dialog (one "PDF" filter) asks for a path and the bytes are
// written there. A cancelled dialog ends quietly; failures are left to the caller, which words
// them for its screen. `printed` is the data the report prints, so that the fonts for its
// names are fetched before the one build.
import { shell } from '../data-access/bridge';

export type ReportBuild = () => Uint8Array | Promise<Uint8Array>;

export async function saveReport(build: ReportBuild, fileName: string, printed?: unknown): Promise<void> {
  // Loaded on use, so that a screen importing this module does not pull in the PDF writer.
  const { withReportFonts } = await import('./scripts');
  const bytes = await withReportFonts(build, printed);
  const path = await shell.saveDialog(fileName, 'PDF', ['pdf']);
  if (path) await shell.writeFile(path, bytes);
}

// The same, with a failure logged and told in the screen's own sentence.
export async function exportPdf(
  build: ReportBuild,
  fileName: string,
  failureText: string,
  printed?: unknown,
): Promise<void> {
  try {
    await saveReport(build, fileName, printed);
  } catch (error) {
    console.error('Failed to export PDF:', error);
    window.alert(failureText);
  }
}
