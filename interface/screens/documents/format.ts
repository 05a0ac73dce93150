// Formatting and the checks of a chosen upload, shared by the Documents and Templates screens.

import { DATE_AND_TIME, dateFormat } from '../../shell/utils';

export const MAX_UPLOAD_BYTES = 5 * 1024 * 1024;
export const ALLOWED_UPLOAD_TYPES: readonly string[] = ['image/png', 'image/jpeg', 'image/gif', 'application/pdf'];
export const UPLOAD_ACCEPT = '.png,.jpg,.jpeg,.gif,.pdf';

// A document (or a backup's document record) that describes an attached file whose data is not
// there: restored from a text-only backup. Its hash, taken over the text and the file, can no
// longer be recomputed.
export function fileLeftOutOfBackup(document: { fileData?: unknown; fileType?: unknown; fileName?: unknown }): boolean {
  return Boolean((document.fileType || document.fileName) && !document.fileData);
}

/** "" for no size; bytes below 1 KB, then KB with one decimal, then MB with two. */
export function formatFileSize(bytes: number | null | undefined): string {
  if (!bytes) return '';
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(2)} MB`;
}

/** The file name without its last extension; a name ending in "." stays whole. */
export function nameWithoutExtension(fileName: string): string {
  return fileName.replace(/\.[^/.]+$/, '');
}

export type UploadProblem = 'fileType' | 'fileSize';

/** Which of the screen's own upload rules a chosen file breaks, if any. */
export function uploadProblem(file: { type: string; size: number }): UploadProblem | null {
  if (!ALLOWED_UPLOAD_TYPES.includes(file.type)) return 'fileType';
  if (file.size > MAX_UPLOAD_BYTES) return 'fileSize';
  return null;
}

/** A locale tag the platform's date formatting accepts, from the interface language. */
export function localeOf(language: string | undefined): string {
  if (!language) return 'en';
  try {
    return Intl.getCanonicalLocales(language)[0] ?? 'en';
  } catch {
    return 'en';
  }
}

export function formatLocalDay(timestamp: string, locale: string): string {
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? timestamp : dateFormat(locale).format(date);
}

export function formatLocalDateTime(timestamp: string, locale: string): string {
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? timestamp : dateFormat(locale, DATE_AND_TIME).format(date);
}

/** Plain code-unit order: upper case before lower case, no locale rules. */
export function compareCodeUnits(a: string, b: string): number {
  if (a < b) return -1;
  return a > b ? 1 : 0;
}
