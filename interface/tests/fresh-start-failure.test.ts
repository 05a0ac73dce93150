// Reset All Data that fails partway, in Debian's Chromium against `quillstack --serve`: the
// deletes that went through stay done, so the screens load the data again at once and the
// dialog says that some records were deleted and some remain.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { binary, createCorporation, launchBrowser, openPage, serve, type Served } from './frame-harness';

describe.skipIf(!binary)('a fresh start that stops partway', () => {
  let server: Served;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    server = await serve();
    for (const [name, number] of [
      ['Aurora Mining Corp.', 'AM-1'],
      ['Birch Lane Holdings Ltd.', 'BL-2'],
      ['Cedar Point Ventures Inc.', 'CP-3'],
    ]) {
      await createCorporation(server, name, number);
    }
    browser = await launchBrowser();
    page = await openPage(browser, server);
    await page.waitForSelector('[data-screen="dashboard"]');
  });

  afterAll(async () => {
    await browser?.close();
    server?.stop();
  });

  it('loads the data again and says what remains', async () => {
    const listed = await server.call<{ id: string; name: string }[]>('list_corporations');
    const [first, second] = listed;
    expect(await page.locator('[data-switcher]').textContent()).toContain(first.name);

    // The second corporation's delete fails; the others go through.
    await page.route('**/invoke/delete_corporation', (route) => {
      const { id } = route.request().postDataJSON() as { id: string };
      if (id === second.id) return route.fulfill({ status: 400, body: 'database is locked' });
      return route.continue();
    });
    await page.click('[data-nav="settings"]');
    await page.getByRole('button', { name: 'Reset All Data' }).click();
    const dialog = page.getByRole('dialog', { name: 'Fresh Start' });
    await dialog.getByPlaceholder('DELETE').fill('DELETE');
    await dialog.getByRole('button', { name: 'Reset All Data' }).click();

    await dialog
      .getByText(
        'The reset stopped before it finished: some records were deleted and some remain. The remaining records have been loaded again. Please try again.',
      )
      .waitFor();
    expect(await server.call<{ name: string }[]>('list_corporations')).toEqual([
      expect.objectContaining({ name: second.name }),
    ]);
    // The frame behind the dialog names what remains, not a deleted corporation.
    await expect.poll(() => page.locator('[data-switcher]').textContent()).toContain(second.name);
    expect(await page.locator('[data-corporations-button]').textContent()).toContain('1');
    expect(await dialog.getByRole('button', { name: 'Reset All Data' }).isEnabled()).toBe(true);

    // With every request answered, pressing again finishes the wipe.
    await page.unrouteAll();
    const reloaded = page.waitForEvent('load', { timeout: 30_000 });
    await dialog.getByRole('button', { name: 'Reset All Data' }).click();
    await reloaded;
    expect(await server.call('list_corporations')).toEqual([]);
  });

  it('keeps the old text when nothing was deleted', async () => {
    await createCorporation(server, 'Dogwood Partners LLP', 'DP-4');
    const before = await server.call<unknown[]>('list_corporations');
    await page.reload();
    await page.route('**/invoke/delete_corporation', (route) => route.fulfill({ status: 400, body: 'disk I/O error' }));
    await page.click('[data-nav="settings"]');
    await page.getByRole('button', { name: 'Reset All Data' }).click();
    const dialog = page.getByRole('dialog', { name: 'Fresh Start' });
    await dialog.getByPlaceholder('DELETE').fill('DELETE');
    await dialog.getByRole('button', { name: 'Reset All Data' }).click();
    await dialog.getByText('Failed to clear data. Please try again.').waitFor();
    expect(await server.call<unknown[]>('list_corporations')).toEqual(before);
  });
});
