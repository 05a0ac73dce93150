// Saving a finished report: its bytes are built first, then the save dialog (one "PDF"
// filter) asks for a path and the bytes are written there. A cancelled dialog ends quietly;
// failures are left to the caller, which words them for its screen.
import { shell } from '../data-access/bridge';

export async function saveReport(build: () => Uint8Array, fileName: string): Promise<void> {
  const bytes = build();
  const path = await shell.saveDialog(fileName, 'PDF', ['pdf']);
  if (path) await shell.writeFile(path, bytes);
}

// The same, with a failure logged and told in the screen's own sentence.
export async function exportPdf(build: () => Uint8Array, fileName: string, failureText: string): Promise<void> {
  try {
    await saveReport(build, fileName);
  } catch (error) {
    console.error('Failed to export PDF:', error);
    window.alert(failureText);
  }
}
