// The settings screen's Data Management section: whether backups carry uploaded files, plain and
// password-sealed backups with their restore, and the fresh start. The settings screen holds the
// state (it owns the password dialog these handlers share with the lock-screen password) and
// passes it in; restores and the fresh start end with a page reload so everything loads anew.
import {
  Database,
  Download,
  FileImage,
  FileText,
  HardDrive,
  Lock,
  Shield,
  Trash2,
  TriangleAlert,
  Upload,
} from 'lucide-react';
import { useRef, type ChangeEvent, type ReactNode } from 'react';

import { decryptBackup, encryptBackup } from '../../backup-crypto';
import { api } from '../../data-access/api';
import type { LocalStorageExport } from '../../data-access/types';
import { askConfirmation } from '../../shell/dialogs';
import { passwordRefusal } from '../../shell/passwordRule';
import { saveOrTell } from '../../shell/saveOrTell';
import { reloadPage } from '../../shell/utils';
import { blurredBackdropClass, errorOrCoreMessageOr, FormError, Modal, secondaryButton, Spinner } from '../../shell/ui';
import { useModalDialog } from '../../shell/useModalDialog';
import {
  INCLUDE_FILES_SETTING,
  MAX_BACKUP_FILE_BYTES,
  RestoreIncompleteError,
  assertBackupFileSize,
  backupFileName,
  filesLeftOut,
  megabytes,
  restoreWithCountCheck,
  savedSize,
  validateBackupShape,
  type Translate,
} from './backupFile';

export type { Translate } from './backupFile';
export { INCLUDE_FILES_SETTING } from './backupFile';

const RELOAD_DELAY_MS = 100;
const CONFIRM_WORD = 'DELETE';

const reloadSoon = () => {
  window.setTimeout(reloadPage, RELOAD_DELAY_MS);
};

// A restore from a text-only backup says how many attached files it could not bring back,
// before the page loads the restored records.
function reloadAfterRestore(backup: LocalStorageExport, t: Translate): void {
  const count = filesLeftOut(backup);
  if (count > 0) window.alert(t('settings.data.restoredFilesLeftOut', { count }));
  reloadSoon();
}

interface SavableBackup {
  content: string;
  includeFiles: boolean;
}

// The text of a backup that the import of this section takes again. One above the import's
// limit is never saved: the user is told its size and, when it carries the uploaded files, is
// offered the same backup without them. Null when nothing is to be saved.
async function buildRestorableBackup(
  includeFiles: boolean,
  write: (backup: LocalStorageExport) => string | Promise<string>,
  refuse: (text: string) => void,
  t: Translate,
): Promise<SavableBackup | null> {
  const content = await write(await api.migration.exportBackup(includeFiles));
  const size = savedSize(content);
  if (size <= MAX_BACKUP_FILE_BYTES) return { content, includeFiles };
  if (!includeFiles) {
    refuse(t('settings.errors.backupExportTooLargeTextOnly', { size: megabytes(size) }));
    return null;
  }
  if (!(await askConfirmation(t('settings.errors.backupExportTooLarge', { size: megabytes(size) })))) return null;
  return buildRestorableBackup(false, write, refuse, t);
}

// Saves the backup the one way files are saved; a failed write is told that it was not saved.
function saveBackup(backup: SavableBackup, fileType: 'json' | 'qsbak', tell: (text: string) => void, t: Translate) {
  const save = () =>
    api.files.save({ content: backup.content, defaultName: backupFileName(backup.includeFiles, fileType), fileType });
  return saveOrTell(save, tell, t('documents.errors.exportNotSaved'));
}

// What the backup handlers need of the settings screen's password dialog.
export interface BackupPasswordDialog {
  password: string;
  confirmation: string;
  pickedFile: File | null;
  openExport: () => void;
  openImport: (file: File) => void;
  setError: (text: string) => void;
  close: () => void;
}

export async function exportEncryptedBackup(
  dialog: BackupPasswordDialog,
  includeFiles: boolean,
  t: Translate,
): Promise<void> {
  const { password, confirmation } = dialog;
  const refusal = passwordRefusal(password, confirmation, t, 'settings');
  if (refusal) return dialog.setError(refusal);
  let sealed: SavableBackup | null;
  try {
    sealed = await buildRestorableBackup(
      includeFiles,
      (backup) => encryptBackup(JSON.stringify(backup), password),
      dialog.setError,
      t,
    );
  } catch (error) {
    console.error('Failed to create encrypted backup:', error);
    dialog.setError(t('settings.errors.encryptFailed'));
    return;
  }
  // Refused or declined: the dialog stays open with what was typed, as it does when the file
  // was not saved.
  if (!sealed || !(await saveBackup(sealed, 'qsbak', dialog.setError, t))) return;
  // Saved or cancelled in the save dialog: either way the password is done with.
  dialog.close();
}

export function pickEncryptedBackup(file: File | null | undefined, dialog: BackupPasswordDialog, t: Translate): void {
  if (!file) return;
  try {
    assertBackupFileSize(file, t);
  } catch (error) {
    window.alert(errorOrCoreMessageOr(error, t('settings.errors.backupTooLarge')));
    return;
  }
  dialog.openImport(file);
}

export async function importEncryptedBackup(dialog: BackupPasswordDialog, t: Translate): Promise<void> {
  const file = dialog.pickedFile;
  if (!file) return;
  let backup: LocalStorageExport;
  try {
    const plaintext = await decryptBackup(await file.text(), dialog.password);
    backup = validateBackupShape(JSON.parse(plaintext), t);
    await restoreWithCountCheck(backup, t);
  } catch (error) {
    if (error instanceof RestoreIncompleteError) return reloadAfterIncompleteRestore(error, dialog);
    console.error('Decrypt/Import error:', error);
    dialog.setError(errorOrCoreMessageOr(error, t('settings.errors.decryptFailed')));
    return;
  }
  dialog.close();
  reloadAfterRestore(backup, t);
}

// The records were replaced: the message first, then the page loads them anew.
function reloadAfterIncompleteRestore(error: RestoreIncompleteError, dialog?: BackupPasswordDialog): void {
  console.error('Import error:', error);
  window.alert(error.message);
  dialog?.close();
  reloadSoon();
}

async function exportPlainBackup(includeFiles: boolean, t: Translate): Promise<void> {
  const tell = (text: string) => window.alert(text);
  let backup: SavableBackup | null;
  try {
    backup = await buildRestorableBackup(includeFiles, (records) => JSON.stringify(records, null, 2), tell, t);
  } catch (error) {
    // A backup the user believes made must never fail unseen.
    console.error('Failed to export data:', error);
    tell(t('documents.errors.exportNotSaved'));
    return;
  }
  if (backup) await saveBackup(backup, 'json', tell, t);
}

async function importPlainBackup(file: File, t: Translate): Promise<void> {
  let backup: LocalStorageExport;
  try {
    assertBackupFileSize(file, t);
    backup = validateBackupShape(JSON.parse(await file.text()), t);
    if (!(await askConfirmation(t('settings.confirmations.replaceData')))) return;
    await restoreWithCountCheck(backup, t);
  } catch (error) {
    if (error instanceof RestoreIncompleteError) return reloadAfterIncompleteRestore(error);
    console.error('Import error:', error);
    window.alert(errorOrCoreMessageOr(error, t('settings.errors.importFailed')));
    return;
  }
  reloadAfterRestore(backup, t);
}

// At most this many calls of the wipe are waiting at once: a burst of thousands is refused
// by the browser (and gains nothing, since the core serves calls one at a time).
const WIPE_CALLS_IN_FLIGHT = 8;

// Runs `task` for every item with at most WIPE_CALLS_IN_FLIGHT running; the first failure
// rejects once the running ones have settled, and nothing further is started.
async function forEachBounded<T>(items: readonly T[], task: (item: T) => Promise<unknown>): Promise<void> {
  let next = 0;
  let failed = false;
  const worker = async () => {
    while (!failed && next < items.length) {
      const item = items[next++];
      try {
        await task(item);
      } catch (error) {
        failed = true;
        throw error;
      }
    }
  };
  const results = await Promise.allSettled(Array.from({ length: WIPE_CALLS_IN_FLIGHT }, worker));
  const failure = results.find((result) => result.status === 'rejected');
  if (failure) throw failure.reason;
}

// Lists one family and deletes what it lists until the list comes back empty, since a list
// answers at most 1000 rows. A record listed again after its delete was answered
// means the delete did not take, and the wipe fails rather than going round for ever.
async function deleteAll(
  list: () => Promise<{ id: string }[]>,
  remove: (id: string) => Promise<unknown>,
  onDeleted: () => void,
) {
  const deleted = new Set<string>();
  for (;;) {
    const batch = await list();
    if (batch.length === 0) return;
    if (batch.some(({ id }) => deleted.has(id))) throw new Error('A deleted record is still listed');
    await forEachBounded(batch, async ({ id }) => {
      await remove(id);
      deleted.add(id);
      onDeleted();
    });
  }
}

// A wipe that failed after some of its deletes had gone through: what is left is neither the
// data from before nor a fresh start.
export class PartialWipeError extends Error {
  constructor(readonly failure: unknown) {
    super(failure instanceof Error ? failure.message : String(failure));
  }
}

// Deletes every record through the ordinary commands: each corporation (its directors,
// officers, holdings, ledger, meetings, resolutions, compliance items and documents with
// their versions go with it, by the database's cascading references), then the recurring
// events, and last the audit trail (which by then holds the deletes' own entries). Settings
// rows, the lock password among them, stay. A failure after the first delete is a
// PartialWipeError.
export async function wipeAllRecords(): Promise<void> {
  let deletedAny = false;
  const onDeleted = () => {
    deletedAny = true;
  };
  try {
    await deleteAll(api.corporations.list, api.corporations.delete, onDeleted);
    await deleteAll(api.compliance.listRecurringEvents, api.compliance.deleteRecurringEvent, onDeleted);
    await api.audit.clear();
  } catch (error) {
    throw deletedAny ? new PartialWipeError(error) : error;
  }
}

export interface DataManagementSectionProps {
  t: Translate;
  includeFiles: boolean;
  setIncludeFiles: (value: boolean) => void;
  passwordDialog: BackupPasswordDialog;
  onOpenFreshStart: () => void;
}

function Block(props: { icon: ReactNode; title: string; text: string; frame?: string; children: ReactNode }) {
  return (
    <div className={`rounded-lg border p-4 ${props.frame ?? 'border-border'}`}>
      <div className="mb-3 flex items-start gap-3">
        <div className="mt-0.5 text-muted-foreground">{props.icon}</div>
        <div>
          <h3 className="text-base font-semibold text-foreground">{props.title}</h3>
          <p className="text-sm text-muted-foreground">{props.text}</p>
        </div>
      </div>
      {props.children}
    </div>
  );
}

export function DataManagementSection({
  t,
  includeFiles,
  setIncludeFiles,
  passwordDialog,
  onOpenFreshStart,
}: DataManagementSectionProps) {
  const jsonInput = useRef<HTMLInputElement>(null);
  const sealedInput = useRef<HTMLInputElement>(null);

  const choose = (value: boolean) => {
    setIncludeFiles(value);
    api.settings.set(INCLUDE_FILES_SETTING, value).catch(() => undefined);
  };

  // The picker is emptied in every case, so the same file can be chosen again.
  const onJsonChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    try {
      if (file) await importPlainBackup(file, t);
    } finally {
      input.value = '';
    }
  };
  const onSealedChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    input.value = '';
    pickEncryptedBackup(file, passwordDialog, t);
  };

  const choice = (selected: boolean) =>
    `${secondaryButton} flex-1 ${selected ? 'border-primary bg-primary/10 ring-1 ring-primary' : ''}`;

  return (
    <div className="space-y-4" data-section-content="data">
      <Block
        icon={<HardDrive size={20} />}
        title={t('settings.data.exportContent')}
        text={t('settings.data.exportContentDesc')}
      >
        <div className="flex flex-wrap gap-3">
          <button
            type="button"
            className={choice(!includeFiles)}
            aria-pressed={!includeFiles}
            onClick={() => choose(false)}
          >
            <FileText size={16} />
            {t('settings.data.textOnly')}
          </button>
          <button
            type="button"
            className={choice(includeFiles)}
            aria-pressed={includeFiles}
            onClick={() => choose(true)}
          >
            <FileImage size={16} />
            {t('settings.data.includeFiles')}
          </button>
        </div>
        <p className="mt-2 text-xs text-muted-foreground">
          {includeFiles ? t('settings.data.includeFilesDesc') : t('settings.data.textOnlyDesc')}
        </p>
      </Block>

      <Block
        icon={<FileText size={20} />}
        title={t('settings.data.standardBackup')}
        text={t('settings.data.standardBackupDesc')}
      >
        <div className="flex flex-wrap gap-3">
          <button type="button" className={secondaryButton} onClick={() => void exportPlainBackup(includeFiles, t)}>
            <Download size={16} />
            {t('settings.data.exportJson')}
          </button>
          <button type="button" className={secondaryButton} onClick={() => jsonInput.current?.click()}>
            <Upload size={16} />
            {t('settings.data.importJson')}
          </button>
          <input
            ref={jsonInput}
            type="file"
            accept=".json"
            className="hidden"
            data-testid="import-json-input"
            onChange={(event) => void onJsonChosen(event)}
          />
        </div>
      </Block>

      <Block
        icon={<Shield size={20} className="text-emerald-600" />}
        title={t('settings.data.encryptedBackup')}
        text={t('settings.data.encryptedBackupDesc')}
        frame="border-emerald-500/50"
      >
        <div className="flex flex-wrap gap-3">
          <button type="button" className={secondaryButton} onClick={passwordDialog.openExport}>
            <Shield size={16} />
            {t('settings.data.encryptedExport')}
          </button>
          <button type="button" className={secondaryButton} onClick={() => sealedInput.current?.click()}>
            <Lock size={16} />
            {t('settings.data.encryptedImport')}
          </button>
          <input
            ref={sealedInput}
            type="file"
            accept=".qsbak"
            className="hidden"
            data-testid="import-encrypted-input"
            onChange={onSealedChosen}
          />
        </div>
      </Block>

      <Block
        icon={<TriangleAlert size={20} className="text-red-600" />}
        title={t('settings.data.freshStart')}
        text={t('settings.data.freshStartDesc')}
        frame="border-red-500/50"
      >
        <button
          type="button"
          className="inline-flex items-center gap-2 rounded-lg bg-red-600 px-4 py-2 text-sm font-medium text-white hover:bg-red-700"
          onClick={onOpenFreshStart}
        >
          <Trash2 size={16} />
          {t('settings.data.resetAllData')}
        </button>
      </Block>
    </div>
  );
}

export interface FreshStartState {
  open: boolean;
  typed: string;
  error: string;
  running: boolean;
}

export const CLOSED_FRESH_START: FreshStartState = { open: false, typed: '', error: '', running: false };

export interface FreshStartDialogProps {
  t: Translate;
  state: FreshStartState;
  update: (change: (state: FreshStartState) => FreshStartState) => void;
  // Loads every list again, so that after a failed wipe the screens show what remains.
  reloadData: () => Promise<void>;
}

export function FreshStartDialog({ t, state, update, reloadData }: FreshStartDialogProps) {
  const close = () => update((s) => (s.running ? s : CLOSED_FRESH_START));
  const dialog = useModalDialog(state.open, close);
  if (!state.open) return null;

  const confirmed = state.typed === CONFIRM_WORD;
  const wipe = async () => {
    if (!confirmed) {
      update((s) => ({ ...s, error: t('settings.errors.typeDeleteToConfirm') }));
      return;
    }
    update((s) => ({ ...s, running: true, error: '' }));
    try {
      await wipeAllRecords();
    } catch (error) {
      console.error('Failed to clear data:', error);
      await reloadData().catch((failure: unknown) => console.error('Failed to load the data again:', failure));
      const text =
        error instanceof PartialWipeError ? 'settings.errors.freshStartPartial' : 'settings.errors.freshStartFailed';
      update((s) => ({ ...s, running: false, error: t(text) }));
      return;
    }
    // Stays running until the page goes.
    reloadSoon();
  };

  return (
    <Modal
      dialog={dialog}
      backdropClassName={blurredBackdropClass}
      panelClassName="w-full max-w-md rounded-xl bg-card p-6 text-card-foreground shadow-lg outline-none"
    >
      <div className="mb-4 flex items-center gap-3">
        <div className="rounded-lg bg-red-500/10 p-2 text-red-600">
          <Database size={20} />
        </div>
        <h3 {...dialog.titleProps} className="text-lg font-semibold">
          {t('settings.data.freshStart')}
        </h3>
      </div>
      <p {...dialog.descriptionProps} className="mb-4 text-sm text-muted-foreground">
        {t('settings.confirmations.freshStart')}
      </p>
      <FormError tone="translucent" text={state.error} />
      <label className="mb-1 block text-sm font-medium" htmlFor="fresh-start-word">
        {t('settings.confirmations.freshStartDouble')}
      </label>
      <input
        id="fresh-start-word"
        type="text"
        data-dialog-initial-focus
        autoComplete="off"
        placeholder={CONFIRM_WORD}
        value={state.typed}
        disabled={state.running}
        onChange={(event) => {
          const typed = event.target.value.toUpperCase();
          update((s) => ({ ...s, typed, error: '' }));
        }}
        className="mb-4 w-full rounded-lg border border-border bg-background px-3 py-2 font-mono text-foreground"
      />
      <div className="mb-6 rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-sm text-amber-700 dark:text-amber-300">
        <strong>{t('common.warning')}:</strong> {t('settings.confirmations.freshStartWarning')}
      </div>
      <div className="flex justify-end gap-3">
        <button type="button" className={secondaryButton} disabled={state.running} onClick={close}>
          {t('common.cancel')}
        </button>
        <button
          type="button"
          disabled={!confirmed || state.running}
          onClick={() => void wipe()}
          className="inline-flex items-center gap-2 rounded-lg bg-red-600 px-4 py-2 text-sm font-medium text-white hover:bg-red-700 disabled:cursor-not-allowed disabled:opacity-50"
        >
          {state.running ? <Spinner /> : <Trash2 size={16} />}
          {state.running ? t('settings.data.resetting') : t('settings.data.resetAllData')}
        </button>
      </div>
    </Modal>
  );
}
