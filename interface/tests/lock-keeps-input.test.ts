// The inactivity lock over a half-typed form, in Debian's Chromium against `quillstack --serve`:
// the lock screen covers the screens without unmounting them, so the unsaved input is there
// after the unlock, and while locked nothing of the screens can be seen, read by assistive
// technology, focused or closed by a key.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  binary,
  createCorporation,
  currentFormHash,
  launchBrowser,
  openPage,
  serve,
  type Served,
} from './frame-harness';

const PASSWORD = 'minute book passphrase';
const HASH = currentFormHash(PASSWORD, 600000);
const CORPORATION = 'Maple Leaf Holdings Inc.';
const MINUTES = 'Unsaved minutes: the board approved the annual accounts';

const lockRecord = (lastActivity: number) => ({
  passwordHash: HASH,
  autoLockMinutes: 5,
  lastActivity,
  manuallyLocked: false,
});

describe.skipIf(!binary)('the lock over unsaved input', () => {
  let server: Served;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    server = await serve();
    await createCorporation(server, CORPORATION, 'BC1234567');
    await server.call('set_setting', { key: 'lock_settings', value: lockRecord(Date.now()) });
    browser = await launchBrowser();
    page = await openPage(browser, server);
    await page.waitForSelector('[data-screen="dashboard"]');
  });

  afterAll(async () => {
    await browser?.close();
    server?.stop();
  });

  it('keeps a half-typed meeting through a lock for inactivity and the unlock', async () => {
    await page.click('[data-nav="minutes"]');
    await page.getByRole('button', { name: 'Record Meeting' }).first().click();
    const form = page.getByRole('dialog', { name: 'Record Meeting' });
    await form.getByLabel('Meeting Date *').fill('2025-03-14');
    await form.getByLabel('Summary').fill(MINUTES);

    // Six idle minutes with a five-minute period: the next re-check (the window's focus) locks.
    await server.call('set_setting', { key: 'lock_settings', value: lockRecord(Date.now() - 6 * 60_000) });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.waitForSelector('#lock-password');

    // Out of sight and out of the accessibility tree: neither the form nor the frame is there.
    expect(await page.locator('[data-screen]:visible').count()).toBe(0);
    const seen = await page.evaluate(() => document.body.innerText);
    const heard = await page.locator('body').ariaSnapshot();
    for (const text of [MINUTES, CORPORATION, 'Record Meeting']) {
      expect(seen).not.toContain(text);
      expect(heard).not.toContain(text);
    }
    expect(await page.locator('[data-screens]').getAttribute('inert')).not.toBeNull();
    expect(await page.locator('[data-screens]').getAttribute('aria-hidden')).toBe('true');

    // Out of the focus order: Tab and Shift+Tab stay on the lock screen, and Escape, meant for
    // the lock screen, does not close the covered dialog.
    const focusInScreens = () =>
      page.evaluate(
        () => document.activeElement?.closest('[data-screens]') !== null && document.activeElement !== null,
      );
    await page.focus('#lock-password');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Show password');
    for (const key of [...Array<string>(8).fill('Tab'), ...Array<string>(8).fill('Shift+Tab')]) {
      await page.keyboard.press(key);
      expect(await focusInScreens()).toBe(false);
    }
    await page.keyboard.press('Escape');

    await page.fill('#lock-password', PASSWORD);
    await page.press('#lock-password', 'Enter');
    await page.waitForSelector('[data-lock-screen]', { state: 'detached' });
    await form.waitFor();
    expect(await form.getByLabel('Summary').inputValue()).toBe(MINUTES);
    expect(await form.getByLabel('Meeting Date *').inputValue()).toBe('2025-03-14');
    // Nothing was stored meanwhile; saving now stores what was typed.
    const [corporation] = await server.call<{ id: string }[]>('list_corporations');
    expect(await server.call('list_meetings', { corporationId: corporation.id })).toEqual([]);
    await form.getByRole('button', { name: 'Record Meeting' }).click();
    await form.waitFor({ state: 'detached' });
    expect(await server.call('list_meetings', { corporationId: corporation.id })).toEqual([
      expect.objectContaining({ date: '2025-03-14', summary: MINUTES }),
    ]);
  });
});
