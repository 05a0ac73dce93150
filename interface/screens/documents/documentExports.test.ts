import { afterEach, describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({ files: { save: vi.fn() }, documents: { verify: vi.fn() } }));
const shell = vi.hoisted(() => ({ saveDialog: vi.fn(), writeFile: vi.fn() }));
vi.mock('../../data-access/api', () => ({ api }));
vi.mock('../../data-access/bridge', () => ({ shell, pageLoopbackToken: () => '' }));

import { corporation, documentRecord } from '../../reports/fixtures';
// The report fonts' module (which loads the PDF writer) is read before the exports.
import '../../reports/scripts';
import {
  saveAttachedFile,
  saveDocumentPdf,
  savePlainText,
  saveVerifiedHtml,
  saveVerifiedText,
} from './documentExports';

// A write that fails once the save dialog has given its path, as a full disk fails it.
const FULL = 'No space left on device (os error 28)';
const GIF = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';
const text = documentRecord();
const file = documentRecord({ content: '', fileData: GIF, fileType: 'image/gif', fileName: 'seal.gif', fileSize: 43 });

describe('a document export whose write fails after the save dialog', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    for (const mock of [api.files.save, api.documents.verify, shell.saveDialog, shell.writeFile]) mock.mockReset();
  });

  it.each([
    ['the text', () => savePlainText, 'documents.errors.exportNotSaved'],
    ['the verified text', () => saveVerifiedText, 'documents.errors.exportNotSaved'],
    ['the verified HTML', () => saveVerifiedHtml, 'documents.errors.exportNotSaved'],
    [
      'the PDF',
      () => (document: typeof text, context: Parameters<typeof savePlainText>[1]) =>
        saveDocumentPdf(document, corporation, context),
      'documents.errors.pdfExportFailed',
    ],
    ['the attached file', () => saveAttachedFile, 'documents.errors.exportNotSaved'],
  ])('%s tells that the file was not saved, and nothing of the hash', async (what, exporter, told) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    api.documents.verify.mockResolvedValue(true);
    api.files.save.mockRejectedValue(FULL);
    shell.saveDialog.mockResolvedValue('/saved/export');
    shell.writeFile.mockRejectedValue(FULL);
    const showError = vi.fn();
    const setVerification = vi.fn();
    const context = { t: ((key: string) => key) as never, language: 'en', locale: 'en-US', setVerification, showError };

    await exporter()(what === 'the attached file' ? file : text, context);

    expect(showError.mock.calls).toEqual([['documents.exportNotSaved', told]]);
    expect(setVerification).not.toHaveBeenCalledWith('error');
  });
});
