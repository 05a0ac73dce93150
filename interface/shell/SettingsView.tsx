// The settings screen: language, security (lock-screen password, automatic lock, audit log),
// data management, the minute book summary, and about with updates. Every section is open
// when the screen is shown; all state starts afresh each time.
import {
  ChevronDown,
  Clock,
  Database,
  Download,
  Eye,
  EyeOff,
  FileDown,
  FileText,
  Globe,
  Info,
  Key,
  Lock,
  Settings,
  Shield,
  X,
} from 'lucide-react';
import { useEffect, useId, useMemo, useState, type ReactNode } from 'react';

import { AUDIT_LOG_LIMITS, api } from '../data-access/api';
import { shell } from '../data-access/bridge';
import type {
  AuditLog,
  Corporation,
  Director,
  Document,
  Meeting,
  Resolution,
  ShareTransaction,
  Shareholding,
} from '../data-access/types';
import { LANGUAGES, setAppLanguage, useTranslation } from '../i18n';
import {
  CLOSED_FRESH_START,
  DataManagementSection,
  FreshStartDialog,
  INCLUDE_FILES_SETTING,
  exportEncryptedBackup,
  importEncryptedBackup,
  type BackupPasswordDialog,
  type FreshStartState,
} from '../screens/data-management';
import { AboutSection } from './AboutSection';
import { hashPassword } from './crypto';
import { askConfirmation } from './dialogs';
import { MinuteBookSection, exportMinuteBookSummary } from './MinuteBookSection';
import { passwordRefusal } from './passwordRule';
import { useBusy } from './useBusy';
import { blurredBackdropClass, ErrorBanner, FormError, Modal, primaryButton, secondaryButton, VirtualList } from './ui';
import { useModalDialog } from './useModalDialog';
import { useUpdater } from './useUpdater';
import { DATE_AND_TIME, STORAGE_KEYS, dateFormat, formatLocalDate } from './utils';

export interface SettingsViewProps {
  auditLogs: AuditLog[];
  corporations: Corporation[];
  selectedCorporationId: string | null;
  directors: Director[];
  meetings: Meeting[];
  resolutions: Resolution[];
  shareholdings: Shareholding[];
  shareTransactions: ShareTransaction[];
  documents: Document[];
  onLockSettingsChange: () => Promise<void>;
  // Loads the corporations and the selected corporation's lists again.
  onReloadData: () => Promise<void>;
}

type SectionId = 'language' | 'security' | 'data' | 'quillstack' | 'about';
const SECTION_IDS: SectionId[] = ['language', 'security', 'data', 'quillstack', 'about'];

export type PasswordDialogMode = 'change' | 'export' | 'import';

const DEFAULT_AUTO_LOCK_MINUTES = 5;
const AUTO_LOCK_CHOICES = [
  [1, 'settings.time.1minute'],
  [5, 'settings.time.5minutes'],
  [15, 'settings.time.15minutes'],
  [30, 'settings.time.30minutes'],
  [60, 'settings.time.1hour'],
] as const;
const INITIAL_APP_VERSION = '0.1.0';

// The stored limit when the integer at the start of its text is one of the two offered.
function storedAuditLogLimit(): number {
  const value = Number.parseInt(localStorage.getItem(STORAGE_KEYS.AUDIT_LOG_LIMIT) ?? '', 10);
  return value === AUDIT_LOG_LIMITS.EXTENDED ? AUDIT_LOG_LIMITS.EXTENDED : AUDIT_LOG_LIMITS.DEFAULT;
}

function SectionCard(props: {
  id: SectionId;
  icon: ReactNode;
  tile: string;
  title: string;
  subtitle: string;
  open: boolean;
  onToggle(id: SectionId): void;
  children: ReactNode;
}) {
  return (
    <section className="overflow-hidden rounded-xl border border-border bg-card shadow-sm" data-section={props.id}>
      <button
        type="button"
        aria-expanded={props.open}
        onClick={() => props.onToggle(props.id)}
        className="flex w-full items-center gap-4 p-5 text-start hover:bg-muted/50"
      >
        <div className={`rounded-lg p-2.5 text-white ${props.tile}`}>{props.icon}</div>
        <div className="flex-1">
          <h2 className="text-base font-semibold text-card-foreground">{props.title}</h2>
          <p className="text-sm text-muted-foreground">{props.subtitle}</p>
        </div>
        <ChevronDown
          size={20}
          className={`text-muted-foreground transition-transform ${props.open ? 'rotate-180' : ''}`}
        />
      </button>
      {props.open && <div className="border-t border-border p-5">{props.children}</div>}
    </section>
  );
}

// `titleId` names the row's own control by the row's visible title.
function Row(props: { icon: ReactNode; title: string; text: string; titleId?: string; children?: ReactNode }) {
  return (
    // On a narrow page the row's controls wrap below its title.
    <div className="flex flex-wrap items-center gap-4 rounded-lg bg-muted/50 p-4">
      <div className="text-muted-foreground">{props.icon}</div>
      <div className="min-w-0 flex-1 basis-40">
        <p id={props.titleId} className="font-medium text-foreground">
          {props.title}
        </p>
        <p className="text-sm text-muted-foreground">{props.text}</p>
      </div>
      {props.children}
    </div>
  );
}

// As wide as its longest choice: a field-wide select would squeeze the row's title and text.
const selectClass = 'w-auto shrink-0 rounded-lg border border-border bg-background px-3 py-2 text-sm text-foreground';

const actionBadge = (action: string) =>
  ({
    CREATE: 'bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-300',
    UPDATE: 'bg-blue-100 text-blue-800 dark:bg-blue-900/40 dark:text-blue-300',
    DELETE: 'bg-red-100 text-red-800 dark:bg-red-900/40 dark:text-red-300',
  })[action] ?? 'bg-muted text-muted-foreground';

export function SettingsView(props: SettingsViewProps) {
  const { t, i18n } = useTranslation();

  const [openSections, setOpenSections] = useState<Set<SectionId>>(() => new Set(SECTION_IDS));
  const [auditOpen, setAuditOpen] = useState(false);
  const [minuteBookBusy, runMinuteBookExport] = useBusy(true);
  const [mode, setMode] = useState<PasswordDialogMode | null>(null);
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [showClear, setShowClear] = useState(false);
  const [dialogError, setDialogError] = useState('');
  const [pickedFile, setPickedFile] = useState<File | null>(null);
  const [autoLockMinutes, setAutoLockMinutes] = useState(DEFAULT_AUTO_LOCK_MINUTES);
  const [passwordSet, setPasswordSet] = useState(false);
  // The sections are drawn once the lock record is read: with a password, the automatic-lock
  // row then comes in above the audit log and moves every control below it, under a pointer
  // that may be on its way to one of them.
  const [lockRead, setLockRead] = useState(false);
  const [securityError, setSecurityError] = useState('');
  const [auditExportError, setAuditExportError] = useState('');
  const [auditLimit, setAuditLimit] = useState(storedAuditLogLimit);
  const [includeFiles, setIncludeFiles] = useState(true);
  const [freshStart, setFreshStart] = useState<FreshStartState>(CLOSED_FRESH_START);
  const [appVersion, setAppVersion] = useState(INITIAL_APP_VERSION);
  const updater = useUpdater();
  const autoLockTitleId = useId();
  const auditLimitTitleId = useId();

  // Three reads, each answered on its own; a failed one leaves its start value.
  useEffect(() => {
    api.lockSettings
      .get()
      .then((record) => {
        setAutoLockMinutes(record.autoLockMinutes);
        setPasswordSet(Boolean(record.passwordHash));
      })
      .catch(() => undefined)
      .finally(() => setLockRead(true));
    api.settings
      .get(INCLUDE_FILES_SETTING)
      .then((value) => {
        if (typeof value === 'boolean') setIncludeFiles(value);
      })
      .catch(() => undefined);
    shell
      .version()
      .then(setAppVersion)
      .catch((error: unknown) => console.error('Failed to read app version:', error));
  }, []);

  const selectedCorporation = props.corporations.find((c) => c.id === props.selectedCorporationId) ?? null;

  const toggleSection = (id: SectionId) =>
    setOpenSections((open) => {
      const next = new Set(open);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const closePasswordDialog = () => {
    setMode(null);
    setPassword('');
    setConfirmation('');
    setDialogError('');
    setPickedFile(null);
    setShowClear(false);
  };

  const backupDialog: BackupPasswordDialog = {
    password,
    confirmation,
    pickedFile,
    openExport: () => setMode('export'),
    openImport: (file) => {
      setPickedFile(file);
      setMode('import');
    },
    setError: setDialogError,
    close: closePasswordDialog,
  };

  const savePassword = async () => {
    const refusal = passwordRefusal(password, confirmation, t, 'settings');
    if (refusal) return setDialogError(refusal);
    try {
      const passwordHash = await hashPassword(password);
      await api.lockSettings.inTurn(async () =>
        api.lockSettings.set({ ...(await api.lockSettings.get()), passwordHash }),
      );
    } catch (error) {
      // The dialog stays open with what was typed; the stored record is unchanged.
      console.error('Failed to save lock settings:', error);
      setDialogError(t('settings.errors.passwordSaveFailed'));
      return;
    }
    setPasswordSet(true);
    closePasswordDialog();
    await props
      .onLockSettingsChange()
      .catch((error: unknown) => console.error('Failed to refresh lock status:', error));
  };

  const removePassword = async () => {
    if (!(await askConfirmation(t('settings.confirmations.disableLock')))) return;
    try {
      await api.lockSettings.inTurn(async () =>
        api.lockSettings.set({ ...(await api.lockSettings.get()), passwordHash: null }),
      );
    } catch (error) {
      console.error('Failed to disable the lock screen:', error);
      setSecurityError(t('settings.errors.disableLockFailed'));
      return;
    }
    setSecurityError('');
    setPasswordSet(false);
    await props
      .onLockSettingsChange()
      .catch((error: unknown) => console.error('Failed to refresh lock status:', error));
  };

  // A failed write puts the selector back on the stored period: the one just read, else the
  // one shown before the change.
  const changeAutoLock = async (minutes: number) => {
    let stored = autoLockMinutes;
    setAutoLockMinutes(minutes);
    try {
      await api.lockSettings.inTurn(async () => {
        const record = await api.lockSettings.get();
        stored = record.autoLockMinutes;
        await api.lockSettings.set({ ...record, autoLockMinutes: minutes });
      });
    } catch (error) {
      console.error('Failed to save the automatic-lock period:', error);
      setAutoLockMinutes(stored);
      setSecurityError(t('settings.errors.autoLockSaveFailed'));
      return;
    }
    setSecurityError('');
  };

  const changeAuditLimit = (limit: number) => {
    setAuditLimit(limit);
    localStorage.setItem(STORAGE_KEYS.AUDIT_LOG_LIMIT, String(limit));
  };

  const exportAuditLog = async () => {
    if (props.auditLogs.length === 0) {
      window.alert(t('settings.errors.noAuditLogs'));
      return;
    }
    setAuditExportError('');
    try {
      await api.files.save({
        content: JSON.stringify(props.auditLogs, null, 2),
        defaultName: `audit-log-${formatLocalDate()}.txt`,
        fileType: 'txt',
      });
    } catch (error) {
      console.error('Failed to export audit log:', error);
      setAuditExportError(t('settings.errors.auditLogExportFailed'));
    }
  };

  const exportMinuteBook = async () => {
    if (!selectedCorporation) return;
    await runMinuteBookExport(() =>
      exportMinuteBookSummary(selectedCorporation, props, t('settings.errors.minuteBookExportFailed')),
    );
  };

  const runPasswordAction = () => {
    if (mode === 'change') void savePassword();
    else if (mode === 'export') void exportEncryptedBackup(backupDialog, includeFiles, t);
    else if (mode === 'import') void importEncryptedBackup(backupDialog, t);
  };

  const passwordDialog = useModalDialog(mode !== null, closePasswordDialog);
  const closeAuditDialog = () => {
    setAuditOpen(false);
    setAuditExportError('');
  };
  const auditDialog = useModalDialog(auditOpen, closeAuditDialog);
  const count = props.auditLogs.length;
  const newestLast = useMemo(() => [...props.auditLogs].reverse(), [props.auditLogs]);

  const dialogTitle =
    mode === 'change'
      ? t(passwordSet ? 'settings.password.changePassword' : 'settings.password.setPassword')
      : mode === 'export'
        ? t('settings.password.createBackup')
        : t('settings.password.decryptBackup');
  const dialogText =
    mode === 'change'
      ? t('settings.password.newPasswordDesc')
      : mode === 'export'
        ? t('settings.password.enterPassword')
        : t('settings.password.decryptFile', { filename: pickedFile?.name ?? '' });
  const actionLabel =
    mode === 'change'
      ? t('settings.password.savePassword')
      : mode === 'export'
        ? t('settings.password.createBackupBtn')
        : t('settings.password.decryptImport');
  const passwordHint = mode === 'import' ? 'current-password' : 'new-password';

  return (
    <div className="mx-auto max-w-4xl space-y-6 p-6" data-screen="settings">
      <header className="flex items-center gap-4">
        <div className="rounded-xl bg-primary p-3 text-white">
          <Settings size={24} />
        </div>
        <div>
          <h1 className="text-2xl font-bold text-foreground">{t('settings.title')}</h1>
          <p className="text-sm text-muted-foreground">{t('settings.auditLogEntries', { count })}</p>
        </div>
      </header>

      {lockRead && (
        <>
          <SectionCard
            id="language"
            icon={<Globe size={20} />}
            tile="bg-blue-600"
            title={t('settings.language')}
            subtitle={t('settings.selectLanguage')}
            open={openSections.has('language')}
            onToggle={toggleSection}
          >
            <div className="grid grid-cols-3 gap-3">
              {LANGUAGES.map((language) => {
                const current = language.code === i18n.language;
                return (
                  <button
                    key={language.code}
                    type="button"
                    aria-pressed={current}
                    onClick={() => void setAppLanguage(language.code)}
                    className={`rounded-lg border p-3 text-start ${
                      current ? 'border-primary bg-primary/10 ring-1 ring-primary' : 'border-border hover:bg-muted'
                    }`}
                  >
                    <span className="block font-bold text-foreground">{language.nativeName}</span>
                    <span className="block text-sm text-muted-foreground">{language.name}</span>
                  </button>
                );
              })}
            </div>
          </SectionCard>

          <SectionCard
            id="security"
            icon={<Shield size={20} />}
            tile="bg-green-600"
            title={t('settings.security.title')}
            subtitle={t('settings.security.subtitle')}
            open={openSections.has('security')}
            onToggle={toggleSection}
          >
            <div className="space-y-3">
              <ErrorBanner text={securityError} />
              <Row
                icon={<Lock size={20} className={passwordSet ? 'text-green-600' : ''} />}
                title={t('settings.security.lockScreen')}
                text={t('settings.security.lockScreenDesc')}
              >
                <span className="flex items-center gap-1.5 text-sm text-muted-foreground" data-testid="lock-status">
                  <span className={`h-2 w-2 rounded-full ${passwordSet ? 'bg-green-500' : 'bg-gray-400'}`} />
                  {passwordSet ? t('common.enabled') : t('common.disabled')}
                </span>
                <button type="button" className={primaryButton} onClick={() => setMode('change')}>
                  {passwordSet ? t('common.change') : t('common.enable')}
                </button>
                {passwordSet && (
                  <button type="button" className={secondaryButton} onClick={() => void removePassword()}>
                    {t('common.disable')}
                  </button>
                )}
              </Row>
              {passwordSet && (
                <Row
                  icon={<Clock size={20} />}
                  title={t('settings.security.autoLockTimer')}
                  text={t('settings.security.autoLockDesc')}
                  titleId={autoLockTitleId}
                >
                  <select
                    className={selectClass}
                    aria-labelledby={autoLockTitleId}
                    value={autoLockMinutes}
                    onChange={(event) => void changeAutoLock(Number(event.target.value))}
                  >
                    {AUTO_LOCK_CHOICES.map(([minutes, key]) => (
                      <option key={minutes} value={minutes}>
                        {t(key)}
                      </option>
                    ))}
                  </select>
                </Row>
              )}
              <button type="button" className="block w-full text-start" onClick={() => setAuditOpen(true)}>
                <Row
                  icon={<FileText size={20} />}
                  title={t('settings.security.auditLog')}
                  text={t('settings.security.auditLogDesc')}
                >
                  <span className="rounded-full bg-primary/10 px-3 py-1 text-sm text-primary dark:text-foreground">
                    {t('settings.security.entries', { count })}
                  </span>
                </Row>
              </button>
              <Row
                icon={<Database size={20} />}
                title={t('settings.security.auditLogLimit')}
                text={t('settings.security.auditLogLimitDesc')}
                titleId={auditLimitTitleId}
              >
                <select
                  className={selectClass}
                  aria-labelledby={auditLimitTitleId}
                  value={auditLimit}
                  onChange={(event) => changeAuditLimit(Number(event.target.value))}
                >
                  {[AUDIT_LOG_LIMITS.DEFAULT, AUDIT_LOG_LIMITS.EXTENDED].map((limit) => (
                    <option key={limit} value={limit}>
                      {t('settings.security.entries', { count: limit })}
                    </option>
                  ))}
                </select>
              </Row>
              <Row
                icon={<Key size={20} />}
                title={t('settings.security.hashAlgorithm')}
                text={t('settings.security.hashAlgorithmDesc')}
              >
                <span className="rounded-full bg-muted px-3 py-1 font-mono text-sm text-foreground">SHA-256</span>
              </Row>
            </div>
          </SectionCard>

          <SectionCard
            id="data"
            icon={<Database size={20} />}
            tile="bg-gradient-to-br from-emerald-500 to-teal-600"
            title={t('settings.data.title')}
            subtitle={t('settings.data.subtitle')}
            open={openSections.has('data')}
            onToggle={toggleSection}
          >
            <DataManagementSection
              t={t}
              includeFiles={includeFiles}
              setIncludeFiles={setIncludeFiles}
              passwordDialog={backupDialog}
              onOpenFreshStart={() => setFreshStart({ ...CLOSED_FRESH_START, open: true })}
            />
          </SectionCard>

          <SectionCard
            id="quillstack"
            icon={<FileDown size={20} />}
            tile="bg-indigo-600"
            title={t('settings.minuteBook.title')}
            subtitle={t('settings.minuteBook.subtitle')}
            open={openSections.has('quillstack')}
            onToggle={toggleSection}
          >
            <MinuteBookSection
              t={t}
              corporation={selectedCorporation}
              busy={minuteBookBusy}
              onExport={() => void exportMinuteBook()}
            />
          </SectionCard>

          <SectionCard
            id="about"
            icon={<Info size={20} />}
            tile="bg-slate-600"
            title={t('settings.about.title')}
            subtitle={t('settings.about.subtitle')}
            open={openSections.has('about')}
            onToggle={toggleSection}
          >
            <AboutSection t={t} appVersion={appVersion} updater={updater} />
          </SectionCard>
        </>
      )}

      {mode !== null && (
        <Modal
          dialog={passwordDialog}
          backdropClassName={blurredBackdropClass}
          dialogAttributes={{ 'data-password-mode': mode }}
          panelClassName="w-full max-w-md rounded-xl bg-card p-6 text-card-foreground shadow-lg outline-none"
        >
          <div className="mb-2 flex items-center gap-3">
            <div className="rounded-lg bg-primary/10 p-2 text-primary">
              <Lock size={20} />
            </div>
            <h3 {...passwordDialog.titleProps} className="text-lg font-semibold">
              {dialogTitle}
            </h3>
          </div>
          <p {...passwordDialog.descriptionProps} className="mb-4 text-sm text-muted-foreground">
            {dialogText}
          </p>
          <FormError tone="translucent" text={dialogError} />
          {/* A form for the browser's password filling; Enter in a field runs the action, which
              saves or says what is missing. */}
          <form
            id="settings-password-form"
            onSubmit={(event) => {
              event.preventDefault();
              runPasswordAction();
            }}
          >
            <label className="mb-1 block text-sm font-medium" htmlFor="settings-password">
              {t('settings.password.password')}
            </label>
            <div className="relative mb-4">
              <input
                id="settings-password"
                type={showClear ? 'text' : 'password'}
                autoComplete={passwordHint}
                placeholder={t('settings.password.enterPasswordPlaceholder')}
                value={password}
                onChange={(event) => {
                  setPassword(event.target.value);
                  setDialogError('');
                }}
                className="w-full rounded-lg border border-border bg-background px-3 py-2 pe-10 text-foreground"
              />
              <button
                type="button"
                aria-label={showClear ? t('lockScreen.hidePassword') : t('lockScreen.showPassword')}
                onClick={() => setShowClear((shown) => !shown)}
                className="absolute inset-y-0 inset-e-0 flex items-center px-3 text-muted-foreground"
              >
                {showClear ? <EyeOff size={16} /> : <Eye size={16} />}
              </button>
            </div>
            {mode !== 'import' && (
              <>
                <label className="mb-1 block text-sm font-medium" htmlFor="settings-password-confirm">
                  {t('settings.password.confirmPassword')}
                </label>
                <input
                  id="settings-password-confirm"
                  type={showClear ? 'text' : 'password'}
                  autoComplete="new-password"
                  placeholder={t('settings.password.confirmPasswordPlaceholder')}
                  value={confirmation}
                  onChange={(event) => {
                    setConfirmation(event.target.value);
                    setDialogError('');
                  }}
                  className="mb-4 w-full rounded-lg border border-border bg-background px-3 py-2 text-foreground"
                />
              </>
            )}
          </form>
          <div className="mt-2 flex justify-end gap-3">
            <button type="button" className={secondaryButton} onClick={closePasswordDialog}>
              {t('common.cancel')}
            </button>
            <button type="submit" form="settings-password-form" className={primaryButton}>
              {actionLabel}
            </button>
          </div>
        </Modal>
      )}

      {auditOpen && (
        <Modal
          dialog={auditDialog}
          backdropClassName={blurredBackdropClass}
          panelClassName="flex max-h-[80vh] w-full max-w-3xl flex-col rounded-xl bg-card text-card-foreground shadow-lg outline-none"
        >
          <div className="flex items-center gap-3 border-b border-border p-5">
            <FileText size={20} className="text-primary" />
            <div className="flex-1">
              <h3 {...auditDialog.titleProps} className="text-lg font-semibold">
                {t('settings.auditLog.title')}
              </h3>
              <p {...auditDialog.descriptionProps} className="text-sm text-muted-foreground">
                {t('settings.auditLog.totalEntries', { count })}
              </p>
            </div>
            <button type="button" className={secondaryButton} onClick={() => void exportAuditLog()}>
              <Download size={16} />
              {t('common.export')}
            </button>
            <button
              type="button"
              aria-label={t('settings.auditLog.close')}
              onClick={closeAuditDialog}
              className="rounded-lg p-2 text-muted-foreground hover:bg-muted"
            >
              <X size={18} />
            </button>
          </div>
          <div className="flex-1 space-y-3 overflow-y-auto p-5">
            <ErrorBanner text={auditExportError} />
            {count === 0 ? (
              <div className="flex flex-col items-center gap-2 py-10 text-muted-foreground">
                <FileText size={32} />
                <p>{t('settings.auditLog.noEntries')}</p>
              </div>
            ) : (
              <VirtualList
                items={newestLast}
                rowKey={(entry) => entry.id}
                estimateSize={130}
                rowClassName="pb-3"
                label={t('settings.auditLog.title')}
              >
                {(entry) => (
                  <article key={entry.id} className="rounded-lg border border-border p-4" data-audit-entry={entry.id}>
                    <div className="mb-2 flex items-center gap-2">
                      <span
                        className={`shrink-0 rounded px-2 py-0.5 text-xs font-semibold ${actionBadge(entry.action)}`}
                      >
                        {entry.action}
                      </span>
                      <span className="min-w-0 font-medium wrap-anywhere text-foreground">{entry.entity}</span>
                      <span className="ms-auto shrink-0 text-xs text-muted-foreground">
                        {dateFormat(i18n.resolvedLanguage, DATE_AND_TIME).format(new Date(entry.timestamp))}
                      </span>
                    </div>
                    <p className="text-sm wrap-anywhere text-foreground">{entry.details}</p>
                    <details className="mt-2 text-xs text-muted-foreground">
                      <summary className="flex cursor-pointer items-center gap-1">
                        <Key size={12} />
                        {t('settings.auditLog.hash')}: {entry.hash.slice(0, 16)}...
                      </summary>
                      <code className="mt-1 block break-all font-mono">{entry.hash}</code>
                    </details>
                  </article>
                )}
              </VirtualList>
            )}
          </div>
        </Modal>
      )}

      <FreshStartDialog t={t} state={freshStart} update={setFreshStart} reloadData={props.onReloadData} />
    </div>
  );
}
