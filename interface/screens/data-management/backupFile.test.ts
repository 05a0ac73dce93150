import { beforeEach, describe, expect, it, vi } from 'vitest';

const { importFromLocalStorage } = vi.hoisted(() => ({ importFromLocalStorage: vi.fn() }));
vi.mock('../../data-access/api', () => ({ api: { migration: { importFromLocalStorage } } }));

import {
  MAX_BACKUP_FILE_BYTES,
  assertBackupFileSize,
  backupFileName,
  expectedRestoreCounts,
  filesLeftOut,
  restoreWithCountCheck,
  validateBackupShape,
} from './backupFile';
import type { LocalStorageExport } from '../../data-access/types';
import type { Translate } from './backupFile';

// Key and values, so each failure names the key it came from.
const t = ((key: string, values?: Record<string, unknown>) =>
  values ? `${key} ${JSON.stringify(values)}` : key) as unknown as Translate;

const shapeError = (value: unknown) => {
  try {
    validateBackupShape(value, t);
    return 'passed';
  } catch (error) {
    return (error as Error).message;
  }
};

describe('backup file checks', () => {
  beforeEach(() => importFromLocalStorage.mockReset());

  it('names backups by content, date and kind', () => {
    const day = new Date(2026, 11, 14, 0, 5);
    expect(backupFileName(true, 'json', day)).toBe('quillstack-backup-2026-12-14.json');
    expect(backupFileName(false, 'qsbak', day)).toBe('quillstack-backup-text-only-2026-12-14.qsbak');
  });

  it('accepts a file of exactly the limit and refuses one byte more', () => {
    expect(() => assertBackupFileSize({ size: MAX_BACKUP_FILE_BYTES }, t)).not.toThrow();
    expect(() => assertBackupFileSize({ size: MAX_BACKUP_FILE_BYTES + 1 }, t)).toThrow(
      'settings.errors.backupTooLarge',
    );
  });

  it('checks the shape of the backup, first failure first', () => {
    const cases: [unknown, string][] = [
      [{ corporations: [] }, 'passed'],
      [{ corporations: [{}], documents: [{ id: 'd' }], extra: 5 }, 'passed'],
      [[], 'settings.errors.invalidBackupObject'],
      [null, 'settings.errors.invalidBackupObject'],
      ['backup', 'settings.errors.invalidBackupObject'],
      [{}, 'settings.errors.invalidCorporations'],
      [{ corporations: null }, 'settings.errors.invalidCorporations'],
      [{ corporations: [], directors: null }, 'settings.errors.invalidCollection {"collection":"directors"}'],
      [{ corporations: [1] }, 'settings.errors.invalidRecord {"collection":"corporations"}'],
      [{ corporations: [], auditLogs: [['id', null]] }, 'settings.errors.invalidRecord {"collection":"auditLogs"}'],
      [
        { corporations: [], meetings: [null], directors: 'x' },
        'settings.errors.invalidCollection {"collection":"directors"}',
      ],
    ];
    for (const [value, expected] of cases) expect(shapeError(value)).toBe(expected);
  });

  it('expects one version per document when the file has none', () => {
    const counts = expectedRestoreCounts({ backupMetadata: {}, corporations: [{}], documents: [{}, {}, {}] });
    expect(counts).toMatchObject({ corporations: 1, documents: 3, documentVersions: 3, directors: 0, auditLogs: 0 });
    expect(
      expectedRestoreCounts({ backupMetadata: {}, corporations: [], documents: [{}], documentVersions: [] })
        .documentVersions,
    ).toBe(0);
  });

  it('restores and compares the counts key by key', async () => {
    const backup: LocalStorageExport = { backupMetadata: {}, corporations: [{}], documents: [{}, {}, {}, {}] };
    const complete = {
      ...Object.fromEntries(Object.keys(expectedRestoreCounts(backup)).map((k) => [k, 0])),
      corporations: 1,
      documents: 4,
      documentVersions: 4,
    };
    importFromLocalStorage.mockResolvedValueOnce(complete);
    await expect(restoreWithCountCheck(backup, t)).resolves.toEqual(complete);
    expect(importFromLocalStorage).toHaveBeenCalledWith(backup);

    importFromLocalStorage.mockResolvedValueOnce({ ...complete, documents: 3, documentVersions: 3 });
    await expect(restoreWithCountCheck(backup, t)).rejects.toThrow(
      'settings.errors.restoreIncomplete {"details":"documents: expected 4, restored 3; documentVersions: expected 4, restored 3"}',
    );

    importFromLocalStorage.mockRejectedValueOnce('Invalid backup: missing corporations collection');
    await expect(restoreWithCountCheck(backup, t)).rejects.toBe('Invalid backup: missing corporations collection');
  });

  it('counts the documents whose attached file the backup left out', () => {
    const documents = [
      { fileType: 'image/png', fileName: 'seal.png', fileSize: 10, fileData: null },
      { fileName: 'minutes.pdf' },
      { fileType: 'application/pdf', fileData: '' },
      { fileType: 'image/gif', fileName: 'logo.gif', fileData: 'data:image/gif;base64,R0lGOD' },
      { content: 'Bylaws', fileType: null, fileName: '' },
    ];
    expect(filesLeftOut({ backupMetadata: {}, corporations: [], documents })).toBe(3);
    expect(filesLeftOut({ backupMetadata: {}, corporations: [] })).toBe(0);
  });
});
