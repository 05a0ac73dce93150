import { describe, expect, it } from 'vitest';

import type { LockSettings } from '../data-access/types';
import { waitAfterFailures } from './LockScreen';
import { inactivityExceeded } from './useLockState';

describe('lock timing', () => {
  it('waits only from the fifth consecutive failure, doubling up to 30 seconds', () => {
    expect([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 40].map(waitAfterFailures)).toEqual([
      0, 0, 0, 0, 1, 2, 4, 8, 16, 30, 30, 30,
    ]);
  });

  it('locks only after more than the period has passed, and when the times are unreadable', () => {
    const record = (lastActivity: number, autoLockMinutes = 5) =>
      ({ passwordHash: 'x', autoLockMinutes, lastActivity, manuallyLocked: false }) as LockSettings;
    const now = 10_000_000;
    expect(inactivityExceeded(record(now - 5 * 60_000), now)).toBe(false);
    expect(inactivityExceeded(record(now - 5 * 60_000 - 1), now)).toBe(true);
    expect(inactivityExceeded(record(now - 59 * 60_000, 60), now)).toBe(false);
    expect(inactivityExceeded({ passwordHash: 'x' } as LockSettings, now)).toBe(true);
    // A last activity in the future (a clock set back, a forged record) is expired too.
    expect(inactivityExceeded(record(now + 1), now)).toBe(true);
  });
});
