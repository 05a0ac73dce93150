// The interface's own checks of a backup file before it goes to the core, and the file names
// of the backups it saves. The core validates the records themselves; these checks only make
// sure that what is sent has the shape of a backup, and that what came back is complete.
import type { TFunction } from 'i18next';

import { api } from '../../data-access/api';
import type { LocalStorageExport, MigrationResult } from '../../data-access/types';
import { formatLocalDate } from '../../shell/utils';
import { fileLeftOutOfBackup } from '../documents/format';

// The screen's translation function, keys checked against the tables.
export type Translate = TFunction;

export const MAX_BACKUP_FILE_BYTES = 50 * 1024 * 1024;

export const BACKUP_COLLECTION_KEYS = [
  'corporations',
  'directors',
  'meetings',
  'resolutions',
  'documents',
  'documentVersions',
  'shareholdings',
  'officers',
  'shareTransactions',
  'complianceItems',
  'recurringEvents',
  'auditLogs',
] as const;

export type BackupCollectionKey = (typeof BACKUP_COLLECTION_KEYS)[number];

export const INCLUDE_FILES_SETTING = 'includeFilesInExport';

export function backupFileName(includeFiles: boolean, extension: 'json' | 'qsbak', today = new Date()): string {
  return `quillstack-backup${includeFiles ? '' : '-text-only'}-${formatLocalDate(today)}.${extension}`;
}

// The size of a text once saved as UTF-8, which is what the import's limit is tested on.
export function savedSize(text: string): number {
  return new Blob([text]).size;
}

// A size in the unit of the limit's text, with one decimal.
export function megabytes(bytes: number): string {
  return (bytes / (1024 * 1024)).toFixed(1);
}

// Tested on the size alone, before a byte of the file is read.
export function assertBackupFileSize(file: { size: number }, t: Translate): void {
  if (file.size > MAX_BACKUP_FILE_BYTES) throw new Error(t('settings.errors.backupTooLarge'));
}

const isRecordObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function validateBackupShape(value: unknown, t: Translate): LocalStorageExport {
  if (!isRecordObject(value)) throw new Error(t('settings.errors.invalidBackupObject'));
  if (!Array.isArray(value.corporations)) throw new Error(t('settings.errors.invalidCorporations'));
  for (const collection of BACKUP_COLLECTION_KEYS) {
    if (!(collection in value)) continue;
    const records = value[collection];
    if (!Array.isArray(records)) throw new Error(t('settings.errors.invalidCollection', { collection }));
    if (!records.every(isRecordObject)) throw new Error(t('settings.errors.invalidRecord', { collection }));
  }
  return value as LocalStorageExport;
}

const lengthOf = (value: unknown): number => (Array.isArray(value) ? value.length : 0);

export function expectedRestoreCounts(backup: LocalStorageExport): Record<BackupCollectionKey, number> {
  const counts = {} as Record<BackupCollectionKey, number>;
  for (const collection of BACKUP_COLLECTION_KEYS) counts[collection] = lengthOf(backup[collection]);
  // Without versions in the file the core makes one version per document.
  if (!Array.isArray(backup.documentVersions)) counts.documentVersions = counts.documents;
  return counts;
}

// Documents that describe an attached file whose data the backup does not carry (a text-only
// backup): they are restored with their text and file details but without the file.
export function filesLeftOut(backup: LocalStorageExport): number {
  const documents: unknown[] = Array.isArray(backup.documents) ? backup.documents : [];
  return documents.filter((record) => fileLeftOutOfBackup(record as Record<string, unknown>)).length;
}

export function countDifferences(expected: Record<BackupCollectionKey, number>, restored: MigrationResult): string {
  return BACKUP_COLLECTION_KEYS.filter((key) => restored[key] !== expected[key])
    .map((key) => `${key}: expected ${expected[key]}, restored ${restored[key]}`)
    .join('; ');
}

// A restore that the core committed but whose counts differ from the file's: the records have
// been replaced all the same, so the page must load them anew once the user has been told.
export class RestoreIncompleteError extends Error {}

export async function restoreWithCountCheck(backup: LocalStorageExport, t: Translate): Promise<MigrationResult> {
  const expected = expectedRestoreCounts(backup);
  const restored = await api.migration.importFromLocalStorage(backup);
  const details = countDifferences(expected, restored);
  if (details !== '') throw new RestoreIncompleteError(t('settings.errors.restoreIncomplete', { details }));
  return restored;
}
