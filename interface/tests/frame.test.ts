// The frame in a browser: start with and without corporations, the lock screen, view switching,
// the global search and the light or dark variant.
import type { Browser, Page } from 'playwright-core';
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

const cssVar = (page: Page, name: string) =>
  page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);
const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

describe.skipIf(!binary)('the interface frame', () => {
  let browser: Browser;
  let served: Served | undefined;

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });
  afterEach(() => {
    served?.stop();
    served = undefined;
  });

  it('starts with no corporation: dashboard under the welcome dialog, empty state elsewhere, light default theme', async () => {
    served = await serve();
    const page = await openPage(browser, served);
    await page.waitForSelector('[data-screen="dashboard"]');
    await page.waitForSelector('[role="dialog"]');
    expect(await page.$$eval('[data-counter-value]', (cells) => cells.map((c) => c.textContent))).toEqual([
      '0',
      '0',
      '0',
      '0',
    ]);
    expect(await page.$('[data-viewing]')).toBeNull();
    expect(await page.$('[data-lock-button]')).toBeNull();
    expect(await page.textContent('[data-corporation-count]')).toBe('0');

    expect(await stored(page, 'quillstack-theme')).toBe('default');
    expect(await stored(page, 'quillstack-dark-mode')).toBe('false');
    expect(await stored(page, 'quillstack_selected_corporation')).toBe('');
    expect(await stored(page, 'quillstack_sidebar_open')).toBe('true');
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false);
    expect(await cssVar(page, '--primary-lighter')).toBe('217 91% 15%');

    // The placeholder or the real dialog: whichever it is, it has a way to skip.
    await page.evaluate(() => document.querySelector('[role="dialog"]')?.remove());
    await page.click('[data-nav="directors"]');
    await page.waitForSelector('[data-empty-state]');
    await page.click('[data-empty-state] button');
    await page.waitForSelector('[data-screen="corporations"]');
    await page.click('[data-nav="settings"]');
    await page.waitForSelector('[data-screen="settings"]');
  });

  it('selects the first corporation, switches views and finds records through the search', async () => {
    served = await serve();
    const beta = await createCorporation(served, 'Beta Holdings', 'BC-2');
    const alpha = await createCorporation(served, 'Alpha Mining', 'AB-1');
    for (let day = 1; day <= 6; day += 1) {
      await served.call('create_meeting', {
        input: {
          corporationId: alpha.id,
          date: `2024-05-0${day}`,
          attendees: `Board ${day}`,
          summary: 'Quarterly review',
        },
      });
    }
    await served.call('create_meeting', {
      input: { corporationId: beta.id, date: '2023-01-01', attendees: '', summary: 'Organisational meeting' },
    });
    const page = await openPage(browser, served, (p) =>
      p.evaluate(() => localStorage.setItem('quillstack_selected_corporation', 'no-such-id')),
    );
    await page.waitForSelector('[data-recent-meeting]');
    expect(await stored(page, 'quillstack_selected_corporation')).toBe(alpha.id);
    expect(await page.textContent('[data-viewing]')).toContain('Alpha Mining');
    expect(await page.$$eval('[data-counter-value]', (cells) => cells.map((c) => c.textContent))).toEqual([
      '2',
      '6',
      '0',
      '0',
    ]);
    expect(await page.$$eval('[data-recent-meeting]', (rows) => rows.length)).toBe(4);

    for (const [nav, screen] of [
      ['minutes', 'meetings'],
      ['captable', 'cap-table'],
      ['documents', 'documents'],
      ['dashboard', 'dashboard'],
    ]) {
      await page.click(`[data-nav="${nav}"]`);
      await page.waitForSelector(`[data-screen="${screen}"]`);
    }

    const search = page.locator('[data-global-search]');
    await search.click();
    await page.waitForSelector('#global-search-results');
    await search.fill('QUARTERLY');
    expect(await page.$$eval('[data-search-group="meetings"] [data-search-result]', (r) => r.length)).toBe(5);
    await search.fill('beta');
    await page.click('[data-search-group="corporations"] [data-search-result]');
    await page.waitForFunction(() => document.querySelector('[data-viewing]')?.textContent?.includes('Beta Holdings'));
    expect(await search.inputValue()).toBe('');
    expect(await stored(page, 'quillstack_selected_corporation')).toBe(beta.id);
    await page.waitForFunction(() => document.querySelectorAll('[data-recent-meeting]').length === 1);

    // A meeting result opens the Meetings screen with the term kept for its own filter.
    await search.fill('2023-01');
    await page.click('[data-search-group="meetings"] [data-search-result]');
    await page.waitForSelector('[data-screen="meetings"]');
    expect(await search.inputValue()).toBe('2023-01');
    expect(await page.$('#global-search-results')).toBeNull();
    await page.click('[data-nav="compliance"]');
    expect(await search.inputValue()).toBe('');
  });

  it('locks behind the stored password, upgrades an older hash on unlock, and locks again from the header', async () => {
    served = await serve();
    await createCorporation(served, 'Gamma Trust', 'GT-3');
    const password = 'correct horse battery';
    await served.call('set_setting', {
      key: 'lock_settings',
      value: {
        passwordHash: currentFormHash(password, 100000),
        autoLockMinutes: 5,
        lastActivity: Date.now() - 6 * 60_000,
        manuallyLocked: false,
      },
    });
    const page = await openPage(browser, served);
    await page.waitForSelector('#lock-password');
    expect(await page.$('[data-screen]')).toBeNull();

    await page.fill('#lock-password', 'wrong password!');
    await page.press('#lock-password', 'Enter');
    await page.waitForSelector('[role="alert"]');
    expect(await page.inputValue('#lock-password')).toBe('');

    await page.fill('#lock-password', password);
    await page.press('#lock-password', 'Enter');
    await page.waitForSelector('[data-screen="dashboard"]');
    const record = await served.call<{ passwordHash: string; manuallyLocked: boolean; autoLockMinutes: number }>(
      'get_setting',
      { key: 'lock_settings' },
    );
    expect(record.passwordHash).toMatch(/^pbkdf2-sha256\$600000\$/);
    expect(record.manuallyLocked).toBe(false);
    expect(record.autoLockMinutes).toBe(5);

    await page.click('[data-nav="resolutions"]');
    await page.click('[data-lock-button]');
    await page.waitForSelector('#lock-password');
    expect(
      (await served.call<{ manuallyLocked: boolean }>('get_setting', { key: 'lock_settings' })).manuallyLocked,
    ).toBe(true);
    await page.reload();
    await page.waitForSelector('#lock-password');
    await page.fill('#lock-password', password);
    await page.click('[data-lock-submit]');
    await page.waitForSelector('[data-screen="dashboard"]');
  });

  it('waits after the fifth wrong password', async () => {
    served = await serve();
    await served.call('set_setting', {
      key: 'lock_settings',
      value: {
        passwordHash: currentFormHash('right password', 100000),
        autoLockMinutes: 5,
        lastActivity: 0,
        manuallyLocked: true,
      },
    });
    const page = await openPage(browser, served);
    for (let attempt = 1; attempt <= 5; attempt += 1) {
      await page.fill('#lock-password', `wrong ${attempt}`);
      await page.press('#lock-password', 'Enter');
      await page.waitForFunction(() => (document.querySelector('#lock-password') as HTMLInputElement).value === '');
    }
    expect(await page.isDisabled('[data-lock-submit]')).toBe(true);
    expect(await page.isDisabled('#lock-password')).toBe(true);
    await page.waitForFunction(
      () => !(document.querySelector('[data-lock-submit]') as HTMLButtonElement).disabled,
      null,
      {
        timeout: 5000,
      },
    );
  });

  it('toggles the dark variant, keeps a stored theme and replaces an unknown one', async () => {
    served = await serve();
    await served.call('set_setting', { key: 'onboarding_dismissed', value: true });
    const page = await openPage(browser, served, (p) =>
      p.evaluate(() => localStorage.setItem('quillstack-theme', 'terminal')),
    );
    await page.waitForSelector('[data-theme-toggle]');
    expect(await cssVar(page, '--foreground')).toBe('0 0% 15%');
    expect(await cssVar(page, '--primary')).toBe('180 100% 35%');

    await page.click('[data-theme-toggle]');
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    expect(await cssVar(page, '--foreground')).toBe('180 100% 80%');
    expect(await cssVar(page, '--card')).toBe('222 47% 14%');
    expect(await cssVar(page, '--border')).toBe('217 33% 20%');
    expect(await stored(page, 'quillstack-dark-mode')).toBe('true');
    expect(await stored(page, 'quillstack-theme')).toBe('terminal');
    expect(await page.getAttribute('[data-product-logo]', 'src')).toBe('/faviconstakbgblue.png');

    await page.evaluate(() => localStorage.setItem('quillstack-theme', 'no-such-theme'));
    await page.reload();
    await page.waitForSelector('[data-theme-toggle]');
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    expect(await cssVar(page, '--background')).toBe('217 91% 8%');
    expect(await stored(page, 'quillstack-theme')).toBe('default');

    await page.click('[data-theme-toggle]');
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false);
    expect(await cssVar(page, '--background')).toBe('0 0% 100%');
    expect(await cssVar(page, '--primary-lighter')).toBe('217 91% 15%');
    expect(await stored(page, 'quillstack-dark-mode')).toBe('false');

    await page.click('[data-sidebar-toggle]');
    expect(await stored(page, 'quillstack_sidebar_open')).toBe('false');
    await page.reload();
    await page.waitForSelector('[data-sidebar="collapsed"]');
  });
});
