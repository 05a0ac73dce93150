// The five exports of an open document. Text files go through the core's save_file; the PDF
// and an attached file go as bytes through the shell's save dialog and file writer. Every export
// but the plain text is written only after the core has confirmed the stored hash, so that
// nothing altered leaves the program next to the hash of what was stored. Each is saved through
// `savedOrTold`, so a save that fails is told the same way for all five.
import type { TFunction } from 'i18next';

import { api } from '../../data-access/api';
import { saveReport } from '../../reports/save';
import { saveOrTell } from '../../shell/saveOrTell';
import { shell } from '../../data-access/bridge';
import type { Corporation, Document } from '../../data-access/types';
import {
  attachedFile,
  buildCertificateOfAuthenticity,
  buildVerifiedHtml,
  buildVerifiedText,
  certifiedVersion,
} from './exportTexts';
import { fileLeftOutOfBackup, formatLocalDay } from './format';

export type VerificationStatus = 'idle' | 'checking' | 'valid' | 'invalid' | 'error';

export interface VerifiedExportContext {
  t: TFunction;
  /** The interface language code, for the page's `lang`. */
  language: string;
  /** The locale in which dates are written. */
  locale: string;
  /** The outcome of the export's own verification. */
  setVerification: (status: 'valid' | 'invalid' | 'error') => void;
  showError: (title: string, message: string) => void;
}

// A document whose attached file a text-only backup left out: says so; the caller then writes
// nothing.
function toldFileLeftOut(document: Document, context: VerifiedExportContext): boolean {
  if (!fileLeftOutOfBackup(document)) return false;
  context.showError(
    context.t('documents.fileNotInBackup'),
    context.t('documents.fileNotInBackupHint', { name: document.fileName ?? '' }),
  );
  return true;
}

// A document's export saved the one way files are, a failure told in the screen's message.
async function savedOrTold(
  context: VerifiedExportContext,
  save: () => Promise<unknown>,
  failureText = context.t('documents.errors.exportNotSaved'),
): Promise<void> {
  await saveOrTell(save, (text) => context.showError(context.t('documents.exportNotSaved'), text), failureText);
}

// Saves the text as it stands. A document without text whose file was left out would give an
// empty file in the missing file's place, so it is told instead.
export async function savePlainText(document: Document, context: VerifiedExportContext): Promise<void> {
  if (document.content === '' && toldFileLeftOut(document, context)) return;
  await savedOrTold(context, () =>
    api.files.save({ content: document.content, defaultName: `${document.name}.txt`, fileType: 'txt' }),
  );
}

// Asks the core whether the stored hash still matches; false shows why nothing was written.
async function verifiedOrExplain(
  document: Document,
  context: VerifiedExportContext,
  notCreated: string,
): Promise<boolean> {
  const valid = await api.documents.verify(document.id);
  context.setVerification(valid ? 'valid' : 'invalid');
  if (valid) return true;
  if (!toldFileLeftOut(document, context)) context.showError(context.t('documents.verificationFailed'), notCreated);
  return false;
}

// The check before every verified export: a hash that no longer matches, or a check that could
// not be made, is told, and nothing is written.
async function verifiedBeforeSaving(
  document: Document,
  context: VerifiedExportContext,
  notCreated: string,
  verifyBefore = context.t('documents.verifyBeforeExport'),
): Promise<boolean> {
  try {
    return await verifiedOrExplain(document, context, notCreated);
  } catch (failure) {
    console.error('Failed to verify document:', failure);
    context.setVerification('error');
    context.showError(context.t('documents.verificationUnavailable'), verifyBefore);
    return false;
  }
}

function certificateFor(document: Document): string {
  return buildCertificateOfAuthenticity(document.name, certifiedVersion(document), document.hash ?? '');
}

export async function saveVerifiedText(document: Document, context: VerifiedExportContext): Promise<void> {
  const { t } = context;
  const notCreated = t('documents.verifiedCopyNotCreated');
  if (!(await verifiedBeforeSaving(document, context, notCreated, t('documents.verifyBeforeCopy')))) return;
  await savedOrTold(context, () =>
    api.files.save({
      content: buildVerifiedText(document.content, certificateFor(document)),
      defaultName: `${document.name}_verified.txt`,
      fileType: 'txt',
    }),
  );
}

export async function saveVerifiedHtml(document: Document, context: VerifiedExportContext): Promise<void> {
  const { t } = context;
  if (!(await verifiedBeforeSaving(document, context, t('documents.verifiedHtmlNotCreated')))) return;
  await savedOrTold(context, () => {
    const page = buildVerifiedHtml(document, {
      lang: context.language || 'en',
      labels: {
        category: t('documents.category'),
        type: t('documents.type'),
        created: t('documents.created'),
        version: t('documents.version'),
      },
      created: formatLocalDay(document.createdAt, context.locale),
      certificate: certificateFor(document),
    });
    return api.files.save({ content: page, defaultName: `${document.name}_verified.html`, fileType: 'html' });
  });
}

/** Builds the report first, then asks where to put it; a cancelled dialog ends quietly. */
export async function saveDocumentPdf(
  document: Document,
  corporation: Corporation,
  context: VerifiedExportContext,
): Promise<void> {
  const { t } = context;
  if (!(await verifiedBeforeSaving(document, context, t('documents.pdfNotCreated')))) return;
  // Built on the report thread, which is handed only what the report prints (not the
  // attached file's bytes).
  const { name, category, version, content, createdAt, hash } = document;
  await savedOrTold(
    context,
    () =>
      saveReport(
        { report: 'buildDocumentPdf', args: [{ name, category, version, content, createdAt, hash }, corporation] },
        `${document.name}.pdf`,
      ),
    t('documents.errors.pdfExportFailed'),
  );
}

/** Saves the attached file's own bytes under its stored name. */
export async function saveAttachedFile(document: Document, context: VerifiedExportContext): Promise<void> {
  if (!document.fileData || !document.fileName) return;
  if (!(await verifiedBeforeSaving(document, context, context.t('documents.fileNotSaved')))) return;
  const { fileData, fileName } = document;
  await savedOrTold(context, async () => {
    const { bytes, extension } = attachedFile(fileData, fileName);
    const path = await shell.saveDialog(fileName, 'File', [extension]);
    if (path) await shell.writeFile(path, bytes);
  });
}
