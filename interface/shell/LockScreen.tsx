// The full-window lock screen: unlocks with the stored password (waiting longer after repeated
// failures, and replacing an outdated hash), or offers a first password when none is stored.
import { Eye, EyeOff, ShieldCheck } from 'lucide-react';
import { useCallback, useEffect, useState, type KeyboardEvent } from 'react';
import { useTranslation } from '../i18n';

import { api, DEFAULT_LOCK_SETTINGS } from '../data-access/api';
import { loopbackTokenRefused } from '../data-access/bridge';
import type { LockSettings } from '../data-access/types';
import { hashPassword, passwordHashNeedsUpgrade, verifyPassword } from './crypto';
import { passwordRefusal } from './passwordRule';
import { fieldErrorAttributes, fieldErrorId } from './ui';
import { STORAGE_KEYS, keyName } from './utils';

export const INITIAL_LOCK_SETTINGS: LockSettings = { ...DEFAULT_LOCK_SETTINGS };

const FREE_ATTEMPTS = 4;
const MAX_WAIT_SECONDS = 30;

// Seconds to wait after the given number of consecutive failures: none for the first four,
// then 1, 2, 4, 8, 16 and at most 30.
export function waitAfterFailures(failures: number): number {
  if (failures <= FREE_ATTEMPTS) return 0;
  return Math.min(MAX_WAIT_SECONDS, 2 ** (failures - FREE_ATTEMPTS - 1));
}

function isDark(): boolean {
  return localStorage.getItem(STORAGE_KEYS.DARK_MODE) === 'true' || document.documentElement.classList.contains('dark');
}

export function LockScreen({ onUnlock }: { onUnlock: () => void | Promise<void> }) {
  const { t } = useTranslation();
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [error, setError] = useState('');
  // The field the error shown is about, marked invalid and described by it (none for a
  // failure to read or write the lock's record).
  const [refusedField, setRefusedField] = useState<'lock-password' | 'lock-confirm' | null>(null);
  const refuse = useCallback((field: 'lock-password' | 'lock-confirm' | null, text: string) => {
    setRefusedField(field);
    setError(text);
  }, []);
  const fieldMarks = (field: 'lock-password' | 'lock-confirm') =>
    fieldErrorAttributes(field, refusedField === field ? error || undefined : undefined);
  const [setupMode, setSetupMode] = useState(false);
  const [record, setRecord] = useState<LockSettings>(INITIAL_LOCK_SETTINGS);
  const [dark, setDark] = useState(isDark);
  const [loading, setLoading] = useState(true);
  const [readFailed, setReadFailed] = useState(false);
  const [retry, setRetry] = useState(0);
  const [failedAttempts, setFailedAttempts] = useState(0);
  const [waitSeconds, setWaitSeconds] = useState(0);
  const [busy, setBusy] = useState(false);

  // A retry starts from the look of a first read: loading, in the theme stored now.
  const retryRead = () => {
    setLoading(true);
    setReadFailed(false);
    setDark(isDark());
    setRetry((n) => n + 1);
  };
  useEffect(() => {
    let active = true;
    api.lockSettings
      .get()
      .then((stored) => {
        if (!active) return;
        setRecord(stored);
        setSetupMode(!(typeof stored.passwordHash === 'string' && stored.passwordHash !== ''));
      })
      .catch((failure: unknown) => {
        console.error('Failed to load lock settings:', failure);
        if (active) setReadFailed(true);
      })
      .finally(() => {
        if (active) setLoading(false);
      });
    return () => {
      active = false;
    };
  }, [retry]);

  useEffect(() => {
    if (waitSeconds <= 0) return undefined;
    const timer = setTimeout(() => setWaitSeconds((seconds) => Math.max(0, seconds - 1)), 1000);
    return () => clearTimeout(timer);
  }, [waitSeconds]);

  const setUp = useCallback(async () => {
    const refusal = passwordRefusal(password, confirmation, t, 'lockScreen');
    // Only a confirmation that differs is the second field's fault.
    if (refusal) {
      return refuse(refusal === t('lockScreen.errors.passwordsNoMatch') ? 'lock-confirm' : 'lock-password', refusal);
    }
    setBusy(true);
    try {
      const passwordHash = await hashPassword(password);
      // In turn with the record's other changes, from the record as it stands then.
      await api.lockSettings.inTurn(async () => {
        const current = await api.lockSettings.get();
        await api.lockSettings.set({
          passwordHash,
          autoLockMinutes: current.autoLockMinutes,
          lastActivity: Date.now(),
          manuallyLocked: false,
        });
      });
    } catch (failure) {
      console.error('Failed to save lock settings:', failure);
      refuse(null, t('lockScreen.errors.saveFailed'));
      setBusy(false);
      return;
    }
    setBusy(false);
    await onUnlock();
  }, [password, confirmation, onUnlock, refuse, t]);

  const unlock = useCallback(async () => {
    if (waitSeconds > 0 || busy) return;
    const stored = record.passwordHash ?? '';
    setBusy(true);
    try {
      if (await verifyPassword(password, stored)) {
        const upgraded = passwordHashNeedsUpgrade(stored) ? await hashPassword(password) : stored;
        // In turn with the record's other changes, written back from the record as it stands
        // then; a hash stored since the one just verified is kept.
        await api.lockSettings.inTurn(async () => {
          const current = await api.lockSettings.get();
          const passwordHash = current.passwordHash === stored ? upgraded : current.passwordHash;
          await api.lockSettings.set({ ...current, passwordHash, lastActivity: Date.now(), manuallyLocked: false });
        });
        setFailedAttempts(0);
        setWaitSeconds(0);
        setBusy(false);
        await onUnlock();
        return;
      }
      const failures = failedAttempts + 1;
      const wait = waitAfterFailures(failures);
      setFailedAttempts(failures);
      setWaitSeconds(wait);
      refuse(
        'lock-password',
        wait > 0 ? t('lockScreen.errors.retryAfter', { count: wait }) : t('lockScreen.errors.incorrectPassword'),
      );
      setPassword('');
    } catch (failure) {
      console.error('Failed to unlock QuillStack:', failure);
      refuse(null, t('lockScreen.errors.verifyFailed'));
    }
    setBusy(false);
  }, [waitSeconds, busy, record, password, failedAttempts, onUnlock, refuse, t]);

  const submit = () => void (setupMode ? setUp() : unlock());
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (keyName(event) === 'Enter') {
      event.preventDefault();
      submit();
    }
  };

  if (loading) {
    return (
      <div className="flex min-h-screen items-center justify-center bg-background text-muted-foreground">
        {t('common.loading')}
      </div>
    );
  }

  if (readFailed) {
    // A refused token is no fault of the data: no retry is answered until the page is opened
    // from the address the running program printed.
    const addressOutOfDate = loopbackTokenRefused();
    return (
      <main className="flex min-h-screen items-center justify-center bg-background p-6">
        <div className="card w-full max-w-md p-8 text-center" data-lock-read-failed>
          <div className="mx-auto mb-4 flex h-12 w-12 items-center justify-center rounded-full bg-destructive/10 text-destructive">
            <ShieldCheck size={24} />
          </div>
          {addressOutOfDate ? (
            <>
              <h1 className="mb-2 text-2xl">{t('lockScreen.addressOutOfDate')}</h1>
              <p className="text-sm">{t('lockScreen.openPrintedAddress')}</p>
            </>
          ) : (
            <>
              <h1 className="mb-2 text-2xl">{t('lockScreen.remainsLocked')}</h1>
              <p className="mb-6 text-sm">{t('lockScreen.readFailed')}</p>
              <button type="button" className="btn-primary" onClick={retryRead}>
                {t('common.retry')}
              </button>
            </>
          )}
        </div>
      </main>
    );
  }

  const waiting = waitSeconds > 0;
  const toggleLabel = showPassword ? t('lockScreen.hidePassword') : t('lockScreen.showPassword');
  const mainLabel = setupMode
    ? t('lockScreen.setPassword')
    : waiting
      ? t('lockScreen.tryAgainIn', { count: waitSeconds })
      : t('lockScreen.unlock');

  return (
    <main className="flex min-h-screen items-center justify-center bg-background p-6" data-lock-screen>
      <div className="w-full max-w-md animate-fadeIn">
        <div className="mb-8 flex flex-col items-center text-center">
          <img
            src={dark ? '/faviconstakbgblue.png' : '/faviconstakwhite.png'}
            alt="QuillStack"
            className="mb-4 h-16 w-16 rounded-2xl object-contain shadow-md"
          />
          <h1 className="text-2xl">QuillStack</h1>
          <p className="mt-1 text-sm">{t('lockScreen.productSubtitle')}</p>
        </div>

        <form
          className="card p-8"
          onSubmit={(event) => {
            event.preventDefault();
            submit();
          }}
        >
          <div className="mb-6 flex items-start gap-3">
            <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary dark:bg-blue-500/20 dark:text-blue-300">
              <ShieldCheck size={20} />
            </div>
            <div>
              <h2 className="text-lg">{setupMode ? t('lockScreen.setupTitle') : t('lockScreen.unlock')}</h2>
              <p className="text-sm">
                {setupMode ? t('lockScreen.setupDescription') : t('lockScreen.unlockDescription')}
              </p>
            </div>
          </div>

          {error && (
            <div
              id={refusedField ? fieldErrorId(refusedField) : undefined}
              role="alert"
              className="mb-4 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300"
            >
              {error}
            </div>
          )}

          <label className="mb-1.5 block text-sm font-medium" htmlFor="lock-password">
            {t('settings.password.password')}
          </label>
          <div className="relative mb-4">
            <input
              id="lock-password"
              {...fieldMarks('lock-password')}
              type={showPassword ? 'text' : 'password'}
              className="pe-11"
              value={password}
              // eslint-disable-next-line jsx-a11y/no-autofocus -- the lock screen's one field, what the user came to type in
              autoFocus
              autoComplete={setupMode ? 'new-password' : 'current-password'}
              placeholder={setupMode ? t('lockScreen.createPasswordPlaceholder') : t('lockScreen.passwordPlaceholder')}
              disabled={waiting}
              onChange={(event) => {
                setPassword(event.target.value);
                setError('');
              }}
              onKeyDown={onKeyDown}
            />
            <button
              type="button"
              className="absolute inset-y-0 inset-e-0 flex w-10 items-center justify-center text-muted-foreground hover:text-foreground"
              aria-label={toggleLabel}
              title={toggleLabel}
              onClick={() => setShowPassword((shown) => !shown)}
            >
              {showPassword ? <EyeOff size={16} /> : <Eye size={16} />}
            </button>
          </div>

          {setupMode && (
            <>
              <label className="mb-1.5 block text-sm font-medium" htmlFor="lock-confirm">
                {t('settings.password.confirmPassword')}
              </label>
              <input
                id="lock-confirm"
                {...fieldMarks('lock-confirm')}
                type={showPassword ? 'text' : 'password'}
                className="mb-4"
                value={confirmation}
                autoComplete="new-password"
                placeholder={t('settings.password.confirmPasswordPlaceholder')}
                onChange={(event) => {
                  setConfirmation(event.target.value);
                  setError('');
                }}
                onKeyDown={onKeyDown}
              />
            </>
          )}

          <button type="submit" className="btn-primary w-full" disabled={waiting || busy} data-lock-submit>
            {mainLabel}
          </button>
          {setupMode && (
            <button
              type="button"
              className="mt-3 w-full rounded-lg py-2 text-sm text-muted-foreground hover:bg-muted hover:text-foreground"
              onClick={() => void onUnlock()}
              data-lock-skip
            >
              {t('lockScreen.skipForNow')}
            </button>
          )}
        </form>

        <p className="mt-6 text-center text-xs">{t('lockScreen.localRecords')}</p>
      </div>
    </main>
  );
}
