// The lock holds in Chromium against `quillstack --serve`: a lock for inactivity survives a
// press on the lock screen, a reload and a restart of the program, and a stored lock record that
// cannot be read exactly as it should be never opens the interface without the password.
import type { Browser, Page, Route } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import {
  binary,
  createCorporation,
  currentFormHash,
  launchBrowser,
  openPage,
  serve,
  type Served,
} from './frame-harness';
import { poll } from './engines';
import { callsSent, pageSettled } from './support';

const PASSWORD = 'minute book passphrase';
const HASH = currentFormHash(PASSWORD, 600000);
const KEY = 'lock_settings';
// The page writes the activity time this long after the last press (shell/useLockState.ts).
const ACTIVITY_WRITE_DELAY_MS = 1_000;
// The body of a set_setting call, as far as these tests read it.
interface SettingWrite {
  key?: string;
  value?: { passwordHash?: string | null; lastActivity?: number };
}
const settingWrite = (body: string | null) => JSON.parse(body ?? '{}') as SettingWrite;

interface StoredLock {
  passwordHash: unknown;
  autoLockMinutes: unknown;
  lastActivity: unknown;
  manuallyLocked: unknown;
}

const sound = (now: number) => ({ passwordHash: HASH, autoLockMinutes: 5, lastActivity: now, manuallyLocked: false });

// What the window shows once the start decision and the lock screen's own read have answered.
async function shown(page: Page): Promise<'open' | 'unlock form' | 'set-up form' | 'remains locked'> {
  await page.waitForSelector('[data-screen], #lock-password, [data-lock-read-failed]');
  await pageSettled(page);
  if (await page.$('[data-screen]:visible')) return 'open';
  if (await page.$('[data-lock-read-failed]')) return 'remains locked';
  return (await page.$('[data-lock-skip]')) ? 'set-up form' : 'unlock form';
}

async function unlockWithPassword(page: Page) {
  await page.fill('#lock-password', PASSWORD);
  await page.press('#lock-password', 'Enter');
  await page.waitForSelector('[data-screen="dashboard"]', { timeout: 20_000 });
}

const stopped = (served: Served) =>
  new Promise<void>((resolve) => {
    if (served.child.exitCode !== null) return resolve();
    served.child.once('exit', () => resolve());
    served.stop();
  });

describe.skipIf(!binary)('the lock', () => {
  let browser: Browser;
  let served: Served | undefined;

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });
  afterEach(async () => {
    if (served) await stopped(served);
    served = undefined;
  });

  it('keeps a new password when the activity write after the press on Save overlaps its storing', async () => {
    served = await serve();
    await createCorporation(served, 'Echo Holdings', 'EH-5');
    const page = await openPage(browser, served);
    expect(await shown(page)).toBe('open');
    // The password's write is held on its way until the activity write that the press on Save
    // asks for (a second later, from what it reads then) has had its chance to go out, and any
    // write of the record that does go out meanwhile lands after the password's: were the two
    // changes not made one after the other, the activity write, read before the password was
    // stored, would land last and store the record without it.
    let lockWrites = 0;
    let passwordSent = false;
    let releasePassword = () => {};
    const passwordReleased = new Promise<void>((resolve) => (releasePassword = resolve));
    let passwordStored = () => {};
    const passwordAnswered = new Promise<void>((resolve) => (passwordStored = resolve));
    await page.route('**/invoke/set_setting', async (route) => {
      const body = settingWrite(route.request().postData());
      if (body.key !== KEY) return route.continue();
      if (body.value?.passwordHash && !passwordSent) {
        passwordSent = true;
        await passwordReleased;
        await route.fulfill({ response: await route.fetch() });
        passwordStored();
        return;
      }
      if (passwordSent) await passwordAnswered;
      await route.continue();
    });
    await page.clock.install();
    page.on('response', (response) => {
      if (response.url().endsWith('/invoke/set_setting') && response.request().postData()?.includes(`"${KEY}"`))
        lockWrites += 1;
    });
    await page.click('[data-nav="settings"]');
    await page.getByRole('button', { name: 'Enable' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.locator('input').nth(0).fill(PASSWORD);
    await dialog.locator('input').nth(1).fill(PASSWORD);
    await dialog.getByRole('button', { name: 'Save Password' }).click();
    await expect.poll(() => passwordSent).toBe(true);
    await page.clock.runFor(2 * ACTIVITY_WRITE_DELAY_MS);
    await pageSettled(page);
    releasePassword();
    await dialog.waitFor({ state: 'detached' });
    // The password's write and the activity write have both been answered.
    await expect.poll(() => lockWrites, { timeout: 30_000 }).toBeGreaterThanOrEqual(2);
    const stored = await served.call<StoredLock>('get_setting', { key: KEY });
    expect(String(stored.passwordHash)).toMatch(/^pbkdf2-sha256\$/);
    await page.reload();
    expect(await shown(page)).toBe('open');
    await page.waitForSelector('[data-lock-button]');
    await page.context().close();
  });

  it('stays locked after the inactivity lock and presses on the lock screen, across a reload and a restart', async () => {
    served = await serve();
    await createCorporation(served, 'Delta Holdings', 'DH-4');
    await served.call('set_setting', { key: KEY, value: sound(Date.now()) });
    const page = await openPage(browser, served);
    expect(await shown(page)).toBe('open');

    // Six idle minutes with a five-minute period: the next re-check (here the window's focus)
    // finds the period exceeded.
    const idleSince = Date.now() - 6 * 60_000;
    await served.call('set_setting', { key: KEY, value: sound(idleSince) });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.waitForSelector('#lock-password');
    // The screens stay mounted under the lock, out of sight.
    expect(await page.$('[data-screen]:visible')).toBeNull();

    // The lock is stored first.
    const lockedRecord = { ...sound(idleSince), manuallyLocked: true };
    await expect.poll(() => served!.call<StoredLock>('get_setting', { key: KEY })).toEqual(lockedRecord);

    // Presses on the lock screen, then the page's clock (the test's from here on) moved past
    // the activity write's delay: a write they had asked for is sent then, its read at once and
    // the write on the read's answer, before two round trips begun after it are over.
    const activityWrites = callsSent(page, 'set_setting');
    await page.clock.install();
    await page.click('[data-lock-screen] h1');
    await page.click('#lock-password');
    await page.keyboard.type('abc');
    await page.clock.runFor(2 * ACTIVITY_WRITE_DELAY_MS);
    await pageSettled(page);
    await pageSettled(page);
    expect(activityWrites()).toBe(0);
    expect(await served.call<StoredLock>('get_setting', { key: KEY })).toEqual(lockedRecord);

    await page.reload();
    expect(await shown(page)).toBe('unlock form');
    await page.context().close();

    await stopped(served);
    served = await serve(served.home);
    const restarted = await openPage(browser, served);
    expect(await shown(restarted)).toBe('unlock form');

    await unlockWithPassword(restarted);
    const opened = await served.call<StoredLock>('get_setting', { key: KEY });
    expect(opened.manuallyLocked).toBe(false);
    expect(opened.lastActivity).toBeGreaterThan(idleSince);
    await restarted.reload();
    expect(await shown(restarted)).toBe('open');
    await restarted.context().close();
  });

  it('records the activity of a steady burst of keys while it lasts, at most once a second', async () => {
    served = await serve();
    await createCorporation(served, 'Foxtrot Holdings', 'FH-6');
    await served.call('set_setting', { key: KEY, value: sound(Date.now()) });
    // Once the page has started, its clock moves only as the test moves it, so the writes are
    // counted against the presses' own times, however busy the machine.
    const page = await (await browser.newContext({ viewport: { width: 1400, height: 900 } })).newPage();
    await page.clock.install({ time: Date.now() });
    await page.goto(served.url);
    expect(await shown(page)).toBe('open');
    await page.clock.pauseAt(Date.now() + 1_000);
    const written: unknown[] = [];
    page.on('request', (request) => {
      if (!request.url().endsWith('/invoke/set_setting')) return;
      const body = settingWrite(request.postData());
      if (body.key === KEY) written.push(body.value?.lastActivity);
    });
    const settled = async (count: number) => {
      await poll(
        () => written.length,
        (n) => n >= count,
        15_000,
      );
      await page.waitForLoadState('networkidle');
      return written.length;
    };

    // A key every 250 ms for five seconds: written at 1, 2.25, 3.5 and 4.75 seconds.
    for (let press = 0; press <= 20; press++) {
      await page.keyboard.press('Shift');
      await page.clock.runFor(250);
    }
    expect(await settled(4)).toBe(4);
    // And once more a second after the last key.
    await page.clock.runFor(1_000);
    expect(await settled(5)).toBe(5);
    expect(written.every((time) => Number.isSafeInteger(time))).toBe(true);
    await page.context().close();
  });

  it("stores the unlock's new hash in turn after the inactivity lock's write, which it waits for", async () => {
    // An older hash, which a successful unlock replaces by one of the current strength.
    const older = currentFormHash(PASSWORD, 100_000);
    served = await serve();
    await createCorporation(served, 'Foxtrot Holdings', 'FH-6');
    await served.call('set_setting', { key: KEY, value: { ...sound(Date.now()), passwordHash: older } });
    const page = await openPage(browser, served);
    expect(await shown(page)).toBe('open');

    // The lock for inactivity's write (the record as read, with the manual lock) is held on its
    // way while the password is typed and the unlock verified, or until another write of the
    // record has been answered: had the lock screen not waited its turn, its write would go
    // first, and the held one, landing after it, would put back the older hash.
    const events: string[] = [];
    let releaseHeld = () => {};
    const held = new Promise<void>((resolve) => (releaseHeld = resolve));
    await page.route('**/invoke/set_setting', async (route) => {
      const body = settingWrite(route.request().postData());
      if (body.key !== KEY) return route.continue();
      if (events.includes('lock sent')) {
        events.push('next sent');
        return route.continue();
      }
      events.push('lock sent');
      await Promise.race([held, new Promise((resolve) => setTimeout(resolve, 6_000))]);
      await route.continue();
    });
    page.on('response', (response) => {
      if (!response.url().endsWith('/invoke/set_setting') || !response.request().postData()?.includes(`"${KEY}"`))
        return;
      events.push('answered');
      // A write answered before the held one lets that one land after it.
      releaseHeld();
    });

    await served.call('set_setting', {
      key: KEY,
      value: { ...sound(Date.now() - 6 * 60_000), passwordHash: older },
    });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.waitForSelector('#lock-password');
    await expect.poll(() => events.includes('lock sent')).toBe(true);
    await page.click('#lock-password');
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-screen="dashboard"]', { timeout: 30_000 });
    const storedHash = async () => String((await served!.call<StoredLock>('get_setting', { key: KEY })).passwordHash);
    await expect.poll(storedHash).toMatch(/^pbkdf2-sha256\$600000\$/);

    // Nothing else of the record was sent while the lock's write was on its way.
    expect(events.slice(0, 3)).toEqual(['lock sent', 'answered', 'next sent']);
    const stored = await served.call<StoredLock>('get_setting', { key: KEY });
    expect(stored.manuallyLocked).toBe(false);
    await page.reload();
    expect(await shown(page)).toBe('open');
    await page.context().close();
  });

  it('sets up a first password on the record as it stands when its write has its turn', async () => {
    served = await serve();
    await createCorporation(served, 'Golf Holdings', 'GH-7');
    // The start's reads of the record fail, so the interface stays locked; once the record can
    // be read, Retry shows the set-up form, as no password is stored.
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    const page = await context.newPage();
    const unreadable = (route: Route) =>
      route.request().postData()?.includes(`"${KEY}"`) ? route.abort() : route.continue();
    await page.route('**/invoke/get_setting', unreadable);
    await page.goto(served.url);
    expect(await shown(page)).toBe('remains locked');
    await page.unroute('**/invoke/get_setting', unreadable);
    await served.call('set_setting', {
      key: KEY,
      value: { passwordHash: null, autoLockMinutes: 15, lastActivity: Date.now(), manuallyLocked: false },
    });
    await page.getByRole('button', { name: 'Retry' }).click();
    expect(await shown(page)).toBe('set-up form');

    await page.click('#lock-password');
    await page.keyboard.type(PASSWORD);
    await page.click('#lock-confirm');
    await page.keyboard.type(PASSWORD);
    // The period changed since the lock screen read the record (in the settings of a second
    // instance on the same data folder) is kept: the set-up reads the record in its turn.
    await served.call('set_setting', {
      key: KEY,
      value: { passwordHash: null, autoLockMinutes: 30, lastActivity: Date.now(), manuallyLocked: false },
    });
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-screen="dashboard"]', { timeout: 30_000 });
    const stored = () => served!.call<StoredLock>('get_setting', { key: KEY });
    await expect.poll(async () => String((await stored()).passwordHash)).toMatch(/^pbkdf2-sha256\$600000\$/);
    expect(await stored()).toMatchObject({ autoLockMinutes: 30, manuallyLocked: false });
    await context.close();
  });

  describe('a stored lock record', () => {
    let server: Served;
    beforeAll(async () => {
      server = await serve();
      await createCorporation(server, 'Epsilon Partners', 'EP-5');
    });
    afterAll(async () => {
      if (server) await stopped(server);
    });

    it.each([
      { name: 'that is sound, with recent activity', value: (now: number) => sound(now), expected: 'open' },
      { name: 'without a password', value: (now: number) => ({ ...sound(now), passwordHash: null }), expected: 'open' },
      {
        name: 'with manuallyLocked as the text "true"',
        value: (now: number) => ({ ...sound(now), manuallyLocked: 'true' }),
        expected: 'unlock form',
      },
      {
        name: 'with manuallyLocked as the number 1',
        value: (now: number) => ({ ...sound(now), manuallyLocked: 1 }),
        expected: 'unlock form',
      },
      {
        name: 'without manuallyLocked',
        value: (now: number) => ({ passwordHash: HASH, autoLockMinutes: 5, lastActivity: now }),
        expected: 'unlock form',
      },
      {
        name: 'with a last activity an hour in the future',
        value: (now: number) => sound(now + 3_600_000),
        expected: 'unlock form',
      },
      {
        name: 'with a period given as text',
        value: (now: number) => ({ ...sound(now), autoLockMinutes: '5' }),
        expected: 'unlock form',
      },
      {
        name: 'with a password hash that is a number',
        value: (now: number) => ({ ...sound(now), passwordHash: 12345 }),
        expected: 'remains locked',
      },
      {
        name: 'with a password hash inside an array',
        value: (now: number) => ({ ...sound(now), passwordHash: [HASH] }),
        expected: 'remains locked',
      },
      {
        name: 'stored as a text',
        value: (now: number) => JSON.stringify(sound(now)),
        expected: 'remains locked',
      },
      { name: 'stored as an array', value: (now: number) => [sound(now)], expected: 'remains locked' },
    ])('$name starts: $expected', async ({ value, expected }) => {
      await server.call('set_setting', { key: KEY, value: value(Date.now()) });
      const page = await openPage(browser, server);
      expect(await shown(page)).toBe(expected);
      if (expected === 'unlock form') {
        // The password opens it and leaves a sound record behind.
        await unlockWithPassword(page);
        const stored = await server.call<StoredLock>('get_setting', { key: KEY });
        expect(stored).toMatchObject({ passwordHash: HASH, autoLockMinutes: 5, manuallyLocked: false });
        expect(Number.isSafeInteger(stored.lastActivity)).toBe(true);
      }
      await page.context().close();
    });
  });
});
