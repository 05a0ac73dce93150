// Saving a finished report: its bytes are built first, then the save dialog asks for a path
// and the bytes are written there. A cancelled dialog is no failure; every failure (building,
// dialog or writing) is logged and told in one translated sentence.
import { shell } from '../../data-access/bridge';

export async function exportPdf(build: () => Uint8Array, defaultName: string, failureText: string): Promise<void> {
  try {
    const bytes = build();
    const path = await shell.saveDialog(defaultName, 'PDF', ['pdf']);
    if (path) await shell.writeFile(path, bytes);
  } catch (error) {
    console.error('Failed to export PDF:', error);
    window.alert(failureText);
  }
}

// The message of an error the interface raised itself; the core's plain-text failures get the
// screen's own sentence.
export function failureMessage(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}
