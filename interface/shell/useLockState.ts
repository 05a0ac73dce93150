// Whether the interface is locked: decided once at start from the stored lock record, checked
// again every 30 seconds and on window focus, and kept up to date with the time of the last
// mouse or key press while unlocked. Every failed read or write of the record leaves the
// interface locked, and a lock for inactivity is stored, so that no later start opens without
// the password.
import { useCallback, useEffect, useRef, useState } from 'react';

import { api } from '../data-access/api';
import type { LockSettings } from '../data-access/types';

const RECHECK_INTERVAL_MS = 30_000;
const ACTIVITY_WRITE_DELAY_MS = 1_000;

// When the presses on the window are written down as activity: one second after the last press
// of a burst, and during a burst too, on a press a second or more after the first one not yet
// written, so that steady typing without a pause is recorded (at most once a second) and never
// runs into the automatic lock.
export function activityRecorder(write: () => void, delay = ACTIVITY_WRITE_DELAY_MS) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  // The time of the first press since the last write, while there is one.
  let unwrittenSince: number | null = null;
  const run = () => {
    unwrittenSince = null;
    write();
  };
  return {
    press() {
      const now = Date.now();
      clearTimeout(timer);
      timer = setTimeout(run, delay);
      if (unwrittenSince === null) unwrittenSince = now;
      else if (now - unwrittenSince >= delay) run();
    },
    stop() {
      clearTimeout(timer);
    },
  };
}

const hasHash = (record: LockSettings | null) => typeof record?.passwordHash === 'string' && record.passwordHash !== '';

// A record whose times cannot be read, or whose last activity lies in the future, counts as
// expired: a damaged record or a clock set back must not open the interface without the password.
export function inactivityExceeded(record: LockSettings, now: number): boolean {
  const { lastActivity, autoLockMinutes } = record;
  if (!Number.isFinite(lastActivity) || !Number.isFinite(autoLockMinutes)) return true;
  if (lastActivity > now) return true;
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
  const [locked, setLockedState] = useState(true);
  const [checking, setChecking] = useState(true);
  const [passwordSet, setPasswordSet] = useState(false);
  const record = useRef<LockSettings | null>(null);
  // The locked state as the press listeners and pending writes see it.
  const lockedNow = useRef(true);

  const setLocked = useCallback((next: boolean) => {
    lockedNow.current = next;
    setLockedState(next);
  }, []);

  // The record's changes, one after the other and after those of the settings screen, so that
  // an activity write answered late never puts back a record that a later change replaced.
  const queueWrite = useCallback(<T>(write: () => Promise<T>): Promise<T> => api.lockSettings.inTurn(write), []);

  const hold = useCallback((next: LockSettings | null) => {
    record.current = next;
    setPasswordSet(hasHash(next));
  }, []);

  // Nothing held: locked, and no activity is written until a read succeeds again.
  const failLocked = useCallback(
    (message: string, error: unknown) => {
      console.error(message, error);
      record.current = null;
      setLocked(true);
    },
    [setLocked],
  );

  // Locks for inactivity and stores the lock as a manual one: from now on only the password
  // opens the interface, whatever the times say at a later start.
  const lockForInactivity = useCallback(async () => {
    setLocked(true);
    try {
      const next = await queueWrite(async () => {
        const current = await api.lockSettings.get();
        if (current.manuallyLocked || !hasHash(current)) return current;
        const closed = { ...current, manuallyLocked: true };
        await api.lockSettings.set(closed);
        return closed;
      });
      hold(next);
    } catch (error) {
      failLocked('Failed to store the lock:', error);
    }
  }, [setLocked, queueWrite, hold, failLocked]);

  useEffect(() => {
    let active = true;
    let interval: ReturnType<typeof setInterval> | undefined;

    const recheck = async () => {
      try {
        const current = await api.lockSettings.get();
        if (!active) return;
        hold(current);
        if (hasHash(current) && !lockedNow.current && inactivityExceeded(current, Date.now())) {
          await lockForInactivity();
        }
      } catch (error) {
        if (active) failLocked('Failed to refresh lock status:', error);
      }
    };

    // Re-read before writing, so that a password, period or manual lock stored by another
    // writer since the last read is kept: only the activity time changes. Nothing is written
    // while locked: presses on the lock screen are not activity.
    const writeActivity = async () => {
      if (!record.current || lockedNow.current) return;
      try {
        const next = await queueWrite(async () => {
          const current = await api.lockSettings.get();
          if (lockedNow.current) return null;
          const touched = { ...current, lastActivity: Date.now() };
          await api.lockSettings.set(touched);
          return touched;
        });
        if (active && next) hold(next);
      } catch (error) {
        if (active) failLocked('Failed to update lock activity:', error);
      }
    };

    const activity = activityRecorder(() => void writeActivity());
    const onPress = () => {
      if (!lockedNow.current) activity.press();
    };
    const onFocus = () => void recheck();

    void (async () => {
      try {
        const current = await api.lockSettings.get();
        if (!active) return;
        hold(current);
        if (!hasHash(current)) setLocked(false);
        else if (current.manuallyLocked === true) setLocked(true);
        else if (inactivityExceeded(current, Date.now())) await lockForInactivity();
        else setLocked(false);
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
      activity.stop();
      clearInterval(interval);
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onPress, true);
    };
  }, [hold, failLocked, setLocked, queueWrite, lockForInactivity]);

  const unlock = useCallback(async () => {
    try {
      const next = await queueWrite(async () => {
        const current = await api.lockSettings.get();
        const opened = { ...current, lastActivity: Date.now(), manuallyLocked: false };
        await api.lockSettings.set(opened);
        return opened;
      });
      hold(next);
      setLocked(false);
    } catch (error) {
      console.error('Failed to unlock QuillStack:', error);
    }
  }, [hold, setLocked, queueWrite]);

  const lock = useCallback(async () => {
    try {
      const next = await queueWrite(async () => {
        const current = await api.lockSettings.get();
        if (!hasHash(current)) return null;
        const closed = { ...current, manuallyLocked: true };
        await api.lockSettings.set(closed);
        return closed;
      });
      if (!next) return;
      hold(next);
      setLocked(true);
    } catch (error) {
      console.error('Failed to lock QuillStack:', error);
    }
  }, [hold, setLocked, queueWrite]);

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
