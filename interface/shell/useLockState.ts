// Whether the interface is locked: decided once at start from the stored lock record, checked
// again every 30 seconds and on window focus, and kept up to date with the time of the last
// mouse or key press. Every failed read or write of the record leaves the interface locked.
import { useCallback, useEffect, useRef, useState } from 'react';

import { api } from '../data-access/api';
import type { LockSettings } from '../data-access/types';

const RECHECK_INTERVAL_MS = 30_000;
const ACTIVITY_WRITE_DELAY_MS = 1_000;

const hasHash = (record: LockSettings | null) => typeof record?.passwordHash === 'string' && record.passwordHash !== '';

// A record whose times cannot be read counts as expired: a damaged record must not open the
// interface without the password.
export function inactivityExceeded(record: LockSettings, now: number): boolean {
  const { lastActivity, autoLockMinutes } = record;
  if (!Number.isFinite(lastActivity) || !Number.isFinite(autoLockMinutes)) return true;
  return now - lastActivity > autoLockMinutes * 60_000;
}

export type LockState = readonly [
  locked: boolean,
  checking: boolean,
  unlock: () => Promise<void>,
  lock: () => Promise<void>,
  hasPassword: () => boolean,
  refresh: () => Promise<void>,
];

export function useLockState(): LockState {
  const [locked, setLocked] = useState(true);
  const [checking, setChecking] = useState(true);
  const [passwordSet, setPasswordSet] = useState(false);
  const record = useRef<LockSettings | null>(null);

  const hold = useCallback((next: LockSettings | null) => {
    record.current = next;
    setPasswordSet(hasHash(next));
  }, []);

  // Nothing held: locked, and no activity is written until a read succeeds again.
  const failLocked = useCallback((message: string, error: unknown) => {
    console.error(message, error);
    record.current = null;
    setLocked(true);
  }, []);

  useEffect(() => {
    let active = true;
    let activityTimer: ReturnType<typeof setTimeout> | undefined;
    let interval: ReturnType<typeof setInterval> | undefined;

    const recheck = async () => {
      try {
        const current = await api.lockSettings.get();
        if (!active) return;
        hold(current);
        if (hasHash(current) && inactivityExceeded(current, Date.now())) setLocked(true);
      } catch (error) {
        if (active) failLocked('Failed to refresh lock status:', error);
      }
    };

    // Re-read before writing, so that a password, period or manual lock stored by another
    // writer since the last read is kept: only the activity time changes.
    const writeActivity = async () => {
      if (!record.current) return;
      try {
        const current = await api.lockSettings.get();
        const next = { ...current, lastActivity: Date.now() };
        await api.lockSettings.set(next);
        if (active) hold(next);
      } catch (error) {
        if (active) failLocked('Failed to update lock activity:', error);
      }
    };

    const onPress = () => {
      clearTimeout(activityTimer);
      activityTimer = setTimeout(() => void writeActivity(), ACTIVITY_WRITE_DELAY_MS);
    };
    const onFocus = () => void recheck();

    void (async () => {
      try {
        const current = await api.lockSettings.get();
        if (!active) return;
        hold(current);
        if (!hasHash(current)) setLocked(false);
        else if (current.manuallyLocked === true) setLocked(true);
        else setLocked(inactivityExceeded(current, Date.now()));
      } catch (error) {
        if (!active) return;
        failLocked('Failed to check lock status:', error);
      }
      setChecking(false);
      interval = setInterval(() => void recheck(), RECHECK_INTERVAL_MS);
      window.addEventListener('focus', onFocus);
      window.addEventListener('mousedown', onPress, true);
      window.addEventListener('keydown', onPress, true);
    })();

    return () => {
      active = false;
      clearTimeout(activityTimer);
      clearInterval(interval);
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onPress, true);
    };
  }, [hold, failLocked]);

  const unlock = useCallback(async () => {
    try {
      const current = await api.lockSettings.get();
      const next = { ...current, lastActivity: Date.now(), manuallyLocked: false };
      await api.lockSettings.set(next);
      hold(next);
      setLocked(false);
    } catch (error) {
      console.error('Failed to unlock QuillStack:', error);
    }
  }, [hold]);

  const lock = useCallback(async () => {
    try {
      const current = await api.lockSettings.get();
      if (!hasHash(current)) return;
      const next = { ...current, manuallyLocked: true };
      await api.lockSettings.set(next);
      hold(next);
      setLocked(true);
    } catch (error) {
      console.error('Failed to lock QuillStack:', error);
    }
  }, [hold]);

  const hasPassword = useCallback(() => passwordSet, [passwordSet]);

  const refresh = useCallback(async () => {
    try {
      hold(await api.lockSettings.get());
    } catch (error) {
      failLocked('Failed to refresh lock status:', error);
    }
  }, [hold, failLocked]);

  return [locked, checking, unlock, lock, hasPassword, refresh] as const;
}
