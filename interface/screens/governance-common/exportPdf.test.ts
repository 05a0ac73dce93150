import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({
  saveDialog: vi.fn(),
  writeFile: vi.fn<(path: string, bytes: Uint8Array) => Promise<null>>(),
}));
vi.mock('../../data-access/bridge', () => ({ shell }));

import { corporation } from '../../reports/fixtures';
import { exportPdf } from './exportPdf';
// The report fonts' module (which loads the PDF writer) is read before the tests stub `window`.
import '../../reports/scripts';

describe('exportPdf', () => {
  const alert = vi.fn();
  // Without a report thread (none in this runner) the report is built on the page.
  const meetings = (list: unknown) => ({ report: 'buildMeetingsPdf' as const, args: [list, corporation] });
  const isPdf = (bytes: Uint8Array) => Buffer.from(bytes.slice(0, 5)).toString('latin1') === '%PDF-';

  beforeEach(() => {
    vi.stubGlobal('window', { alert });
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    shell.saveDialog.mockReset();
    shell.writeFile.mockReset();
    alert.mockReset();
  });

  it('builds, proposes the name with the one PDF filter and writes the report to the chosen path', async () => {
    shell.saveDialog.mockResolvedValue('/saved/a.pdf');
    shell.writeFile.mockResolvedValue(null);
    await exportPdf(meetings([]), 'Acme, Inc._Meetings.pdf', 'Failed to export PDF');
    expect(shell.saveDialog).toHaveBeenCalledWith('Acme, Inc._Meetings.pdf', 'PDF', ['pdf']);
    expect(shell.writeFile).toHaveBeenCalledWith('/saved/a.pdf', expect.any(Uint8Array));
    expect(isPdf(shell.writeFile.mock.calls[0][1])).toBe(true);
    expect(alert).not.toHaveBeenCalled();
  });

  it('ends silently when the dialog is cancelled', async () => {
    shell.saveDialog.mockResolvedValue(null);
    await exportPdf(meetings([]), 'x.pdf', 'Failed to export PDF');
    expect(shell.writeFile).not.toHaveBeenCalled();
    expect(alert).not.toHaveBeenCalled();
  });

  // A build that fails never opens the dialog: the report is built before the path is asked.
  it.each([
    ['the build', null, undefined],
    ['the dialog', [], 'dialog refused'],
  ])('logs and tells a failure of %s', async (_what, list, dialogFailure) => {
    if (dialogFailure) shell.saveDialog.mockRejectedValue(dialogFailure);
    await exportPdf(meetings(list), 'x.pdf', 'Failed to export PDF');
    expect(console.error).toHaveBeenCalledWith('Failed to export PDF:', expect.anything());
    expect(alert).toHaveBeenCalledWith('Failed to export PDF');
    expect(shell.saveDialog).toHaveBeenCalledTimes(dialogFailure ? 1 : 0);
    expect(shell.writeFile).not.toHaveBeenCalled();
  });
});
