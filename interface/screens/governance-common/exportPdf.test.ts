import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({ saveDialog: vi.fn(), writeFile: vi.fn() }));
vi.mock('../../data-access/bridge', () => ({ shell }));

import { exportPdf } from './exportPdf';
// The report fonts' module (which loads the PDF writer) is read before the tests stub `window`.
import '../../reports/scripts';

describe('exportPdf', () => {
  const alert = vi.fn();
  const bytes = new Uint8Array([37, 80, 68, 70]);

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

  it('builds first, proposes the name with the one PDF filter and writes to the chosen path', async () => {
    const order: string[] = [];
    shell.saveDialog.mockImplementation(async () => (order.push('dialog'), '/saved/a.pdf'));
    shell.writeFile.mockResolvedValue(null);
    await exportPdf(() => (order.push('build'), bytes), 'Acme, Inc._Meetings.pdf', 'Failed to export PDF');
    expect(order).toEqual(['build', 'dialog']);
    expect(shell.saveDialog).toHaveBeenCalledWith('Acme, Inc._Meetings.pdf', 'PDF', ['pdf']);
    expect(shell.writeFile).toHaveBeenCalledWith('/saved/a.pdf', bytes);
    expect(alert).not.toHaveBeenCalled();
  });

  it('ends silently when the dialog is cancelled', async () => {
    shell.saveDialog.mockResolvedValue(null);
    await exportPdf(() => bytes, 'x.pdf', 'Failed to export PDF');
    expect(shell.writeFile).not.toHaveBeenCalled();
    expect(alert).not.toHaveBeenCalled();
  });

  it.each([
    [
      'the build',
      () => {
        throw new Error('no font');
      },
      undefined,
    ],
    ['the dialog', () => bytes, 'dialog refused'],
  ])('logs and tells a failure of %s', async (_what, build, dialogFailure) => {
    if (dialogFailure) shell.saveDialog.mockRejectedValue(dialogFailure);
    await exportPdf(build, 'x.pdf', 'Failed to export PDF');
    expect(console.error).toHaveBeenCalledWith('Failed to export PDF:', expect.anything());
    expect(alert).toHaveBeenCalledWith('Failed to export PDF');
    expect(shell.writeFile).not.toHaveBeenCalled();
  });
});
