import { afterEach, describe, expect, it, vi } from 'vitest';

import type { LockSettings } from '../data-access/types';
import { waitAfterFailures } from './LockScreen';
import { activityRecorder, inactivityExceeded } from './useLockState';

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

describe('activity recorded from presses', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  // The times of the writes for presses at the given times (milliseconds from the first).
  const writesFor = (presses: number[]) => {
    vi.useFakeTimers({ now: 0 });
    const writes: number[] = [];
    const recorder = activityRecorder(() => writes.push(Date.now()));
    let now = 0;
    for (const at of presses) {
      vi.advanceTimersByTime(at - now);
      now = at;
      recorder.press();
    }
    vi.advanceTimersByTime(5_000);
    recorder.stop();
    return writes;
  };
  const every = (gap: number, until: number) => Array.from({ length: until / gap + 1 }, (_, n) => n * gap);

  it.each([
    { name: 'one press', presses: [0], writes: [1_000] },
    { name: 'a short burst', presses: [0, 200, 400], writes: [1_400] },
    { name: 'a key every 250 ms for 5 s', presses: every(250, 5_000), writes: [1_000, 2_250, 3_500, 4_750, 6_000] },
    { name: 'a key every 900 ms for 4.5 s', presses: every(900, 4_500), writes: [1_800, 4_500, 5_500] },
    { name: 'two bursts apart', presses: [0, 100, 3_000, 3_100], writes: [1_100, 4_100] },
  ])('$name: written during the burst at most once a second, and a second after it', ({ presses, writes }) => {
    const written = writesFor(presses);
    expect(written).toEqual(writes);
    for (let n = 1; n < written.length; n++) expect(written[n] - written[n - 1]).toBeGreaterThanOrEqual(1_000);
  });

  it('writes in time for a 1-minute lock however long a steady burst lasts', () => {
    const presses = every(250, 100_000);
    const written = writesFor(presses);
    const gaps = [written[0], ...written.slice(1).map((at, n) => at - written[n])];
    expect(Math.max(...gaps)).toBeLessThan(60_000);
    expect(written.at(-1)).toBe(101_000);
  });
});
