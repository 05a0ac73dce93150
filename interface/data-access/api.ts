// The interface's half of the command boundary: one method per core command, each one call
// through the bridge, its promise handed back unchanged (no cache, no retry, no catching).
import { invoke } from './bridge';
import type {
  AuditLog,
  ComplianceItem,
  Corporation,
  CreateComplianceItemInput,
  CreateCorporationInput,
  CreateDirectorInput,
  CreateDocumentInput,
  CreateMeetingInput,
  CreateOfficerInput,
  CreateRecurringEventInput,
  CreateResolutionInput,
  CreateShareTransactionInput,
  CreateShareholdingInput,
  Director,
  Document,
  DocumentVersion,
  LocalStorageExport,
  LockSettings,
  Meeting,
  MigrationResult,
  Officer,
  RecurringEvent,
  Resolution,
  SaveFileInput,
  Setting,
  ShareTransaction,
  Shareholding,
  UpdateComplianceItemInput,
  UpdateCorporationInput,
  UpdateDirectorInput,
  UpdateDocumentInput,
  UpdateMeetingInput,
  UpdateOfficerInput,
  UpdateResolutionInput,
  UpdateShareTransactionInput,
  UpdateShareholdingInput,
} from './types';

export const LOCK_SETTINGS_KEY = 'lock_settings';

export const SEARCH_RESULT_LIMITS = {
  MEETINGS: 5,
  RESOLUTIONS: 5,
  CORPORATIONS: 3,
  DOCUMENTS: 5,
  DIRECTORS: 3,
} as const;

export const AUDIT_LOG_LIMITS = { DEFAULT: 50, EXTENDED: 500 } as const;

// Made once at page load: its last-activity time is the load time, whenever it is handed out.
export const DEFAULT_LOCK_SETTINGS: LockSettings = Object.freeze({
  passwordHash: null,
  autoLockMinutes: 5,
  lastActivity: Date.now(),
  manuallyLocked: false,
});

const call = <T>(command: string, args: Record<string, unknown> = {}) => invoke<T>(command, args);

export const UNREADABLE_LOCK_RECORD = 'The stored lock settings cannot be read.';

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// The stored lock record as the interface may trust it. A record that cannot be the lock
// record (a text, an array, a password hash that is not a text) is refused, so every reader
// stays locked. A record with a password whose other fields are not exactly of their types
// comes back manually locked with the expired time and the default period: it opens only with
// the password, and the unlock then stores a sound record again.
export function readLockRecord(stored: unknown): LockSettings {
  if (stored === null) return DEFAULT_LOCK_SETTINGS;
  if (!isPlainObject(stored)) throw new Error(UNREADABLE_LOCK_RECORD);
  const { passwordHash, autoLockMinutes, lastActivity, manuallyLocked } = stored;
  if (passwordHash !== undefined && passwordHash !== null && typeof passwordHash !== 'string') {
    throw new Error(UNREADABLE_LOCK_RECORD);
  }
  const protectedRecord = typeof passwordHash === 'string' && passwordHash !== '';
  const periodReadable = Number.isSafeInteger(autoLockMinutes) && (autoLockMinutes as number) > 0;
  const timeReadable = Number.isSafeInteger(lastActivity) && (lastActivity as number) >= 0;
  const flagReadable = typeof manuallyLocked === 'boolean';
  if (periodReadable && timeReadable && flagReadable) return stored as unknown as LockSettings;
  return {
    ...(stored as unknown as LockSettings),
    passwordHash: passwordHash ?? null,
    autoLockMinutes: periodReadable ? (autoLockMinutes as number) : DEFAULT_LOCK_SETTINGS.autoLockMinutes,
    lastActivity: timeReadable ? (lastActivity as number) : protectedRecord ? 0 : Date.now(),
    manuallyLocked: protectedRecord ? true : flagReadable && manuallyLocked,
  };
}

let lockChangeTurn: Promise<unknown> = Promise.resolve();

const lockSettingsApi = {
  // Runs `change` (a read of the record and a write of it back) once every change begun before
  // it has ended. Two changes that overlap each write back what they read, and the later write
  // undoes the earlier: an activity time written while a new password is being stored would
  // store the record without the password.
  inTurn<T>(change: () => Promise<T>): Promise<T> {
    const done = lockChangeTurn.then(change, change);
    lockChangeTurn = done.catch(() => undefined);
    return done;
  },
  async get(): Promise<LockSettings> {
    return readLockRecord(await call<unknown>('get_setting', { key: LOCK_SETTINGS_KEY }));
  },
  set: (record: LockSettings) => call<null>('set_setting', { key: LOCK_SETTINGS_KEY, value: record }),
  clear: () => call<null>('delete_setting', { key: LOCK_SETTINGS_KEY }),
};

export const api = {
  corporations: {
    list: () => call<Corporation[]>('list_corporations'),
    get: (id: string) => call<Corporation | null>('get_corporation', { id }),
    create: (input: CreateCorporationInput) => call<Corporation>('create_corporation', { input }),
    update: (id: string, input: UpdateCorporationInput) => call<Corporation>('update_corporation', { id, input }),
    delete: (id: string) => call<null>('delete_corporation', { id }),
  },
  directors: {
    list: (corporationId: string) => call<Director[]>('list_directors', { corporationId }),
    create: (input: CreateDirectorInput) => call<Director>('create_director', { input }),
    update: (id: string, input: UpdateDirectorInput) => call<Director>('update_director', { id, input }),
    delete: (id: string) => call<null>('delete_director', { id }),
  },
  meetings: {
    list: (corporationId: string) => call<Meeting[]>('list_meetings', { corporationId }),
    create: (input: CreateMeetingInput) => call<Meeting>('create_meeting', { input }),
    update: (id: string, input: UpdateMeetingInput) => call<Meeting>('update_meeting', { id, input }),
    delete: (id: string) => call<null>('delete_meeting', { id }),
  },
  resolutions: {
    list: (corporationId: string) => call<Resolution[]>('list_resolutions', { corporationId }),
    create: (input: CreateResolutionInput) => call<Resolution>('create_resolution', { input }),
    update: (id: string, input: UpdateResolutionInput) => call<Resolution>('update_resolution', { id, input }),
    delete: (id: string) => call<null>('delete_resolution', { id }),
  },
  documents: {
    list: (corporationId: string) => call<Document[]>('list_documents', { corporationId }),
    get: (id: string) => call<Document | null>('get_document', { id }),
    create: (input: CreateDocumentInput) => call<Document>('create_document', { input }),
    update: (id: string, input: UpdateDocumentInput) => call<Document>('update_document', { id, input }),
    delete: (id: string) => call<null>('delete_document', { id }),
    getVersions: (documentId: string) => call<DocumentVersion[]>('get_document_versions', { documentId }),
    verify: (id: string) => call<boolean>('verify_document', { id }),
  },
  shareholdings: {
    list: (corporationId: string) => call<Shareholding[]>('list_shareholdings', { corporationId }),
    create: (input: CreateShareholdingInput) => call<Shareholding>('create_shareholding', { input }),
    createWithLedger: (input: CreateShareholdingInput, transactionDate: string) =>
      call<Shareholding>('create_shareholding_with_ledger', { input, transactionDate }),
    update: (id: string, input: UpdateShareholdingInput) => call<Shareholding>('update_shareholding', { id, input }),
    updateWithLedger: (id: string, corporationId: string, input: UpdateShareholdingInput, transactionDate: string) =>
      call<Shareholding>('update_shareholding_with_ledger', {
        id,
        corporationId,
        input,
        transactionDate,
      }),
    delete: (id: string) => call<null>('delete_shareholding', { id }),
    deleteWithLedger: (id: string, corporationId: string, transactionDate: string) =>
      call<null>('delete_shareholding_with_ledger', { id, corporationId, transactionDate }),
  },
  shareTransactions: {
    list: (corporationId: string) => call<ShareTransaction[]>('list_share_transactions', { corporationId }),
    create: (input: CreateShareTransactionInput) => call<ShareTransaction>('create_share_transaction', { input }),
    update: (id: string, input: UpdateShareTransactionInput) =>
      call<ShareTransaction>('update_share_transaction', { id, input }),
    delete: (id: string) => call<null>('delete_share_transaction', { id }),
  },
  officers: {
    list: (corporationId: string) => call<Officer[]>('list_officers', { corporationId }),
    create: (input: CreateOfficerInput) => call<Officer>('create_officer', { input }),
    update: (id: string, input: UpdateOfficerInput) => call<Officer>('update_officer', { id, input }),
    delete: (id: string) => call<null>('delete_officer', { id }),
  },
  compliance: {
    listItems: (corporationId: string) => call<ComplianceItem[]>('list_compliance_items', { corporationId }),
    createItem: (input: CreateComplianceItemInput) => call<ComplianceItem>('create_compliance_item', { input }),
    updateItem: (id: string, input: UpdateComplianceItemInput) =>
      call<ComplianceItem>('update_compliance_item', { id, input }),
    deleteItem: (id: string) => call<null>('delete_compliance_item', { id }),
    listRecurringEvents: () => call<RecurringEvent[]>('list_recurring_events'),
    createRecurringEvent: (input: CreateRecurringEventInput) =>
      call<RecurringEvent>('create_recurring_event', { input }),
    deleteRecurringEvent: (id: string) => call<null>('delete_recurring_event', { id }),
  },
  audit: {
    // An unset limit sends no key, so the core applies its own default.
    list: (corporationId?: string | null, limit?: number) =>
      call<AuditLog[]>('list_audit_logs', { corporationId, limit }),
    clear: () => call<number>('clear_audit_logs'),
  },
  settings: {
    get: (key: string) => call<unknown>('get_setting', { key }),
    set: (key: string, value: unknown) => call<null>('set_setting', { key, value }),
    getAll: () => call<Setting[]>('get_all_settings'),
    delete: (key: string) => call<null>('delete_setting', { key }),
  },
  lockSettings: lockSettingsApi,
  migration: {
    exportBackup: (includeFiles: boolean) => call<LocalStorageExport>('export_backup', { includeFiles }),
    importFromLocalStorage: (data: LocalStorageExport) => call<MigrationResult>('import_from_localstorage', { data }),
    checkStatus: () => call<boolean>('check_migration_status'),
  },
  files: {
    save: (input: SaveFileInput) => call<boolean>('save_file', { input }),
  },
};
