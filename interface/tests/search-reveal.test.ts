// Choosing an older meeting or resolution in the header's search, in Debian's Chromium against
// `quillstack --serve`: its screen opens the record's year and month and scrolls the record into
// view, however many years stand before it.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { binary, createCorporation, launchBrowser, openPage, serve, type Served } from './frame-harness';

describe.skipIf(!binary)('a search result in a closed year', () => {
  let server: Served;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    server = await serve();
    const { id: corporationId } = await createCorporation(server, 'Maple Leaf Holdings Inc.', 'BC1234567');
    // A record in each of many years, so that the oldest years lie far below the screen's top.
    const thisYear = new Date().getFullYear();
    for (let year = thisYear; year > thisYear - 16; year -= 1) {
      const date = `${year}-03-15`;
      await server.call('create_meeting', {
        input: { corporationId, date, attendees: 'Board', summary: `Annual meeting ${year}` },
      });
      await server.call('create_resolution', {
        input: { corporationId, date, title: `Annual resolution ${year}`, description: '', status: 'Approved' },
      });
    }
    const old = `${thisYear - 14}-06-09`;
    await server.call('create_meeting', {
      input: { corporationId, date: old, attendees: 'Board', summary: 'Special meeting on the share split' },
    });
    await server.call('create_resolution', {
      input: { corporationId, date: old, title: 'Share split approved', description: '', status: 'Approved' },
    });
    browser = await launchBrowser();
    page = await openPage(browser, server);
    await page.waitForSelector('[data-screen="dashboard"]');
  });

  afterAll(async () => {
    await browser?.close();
    server?.stop();
  });

  const inView = (text: string) =>
    page.getByText(text, { exact: true }).evaluateAll((found) =>
      found.some((element) => {
        const box = element.getBoundingClientRect();
        return box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
      }),
    );

  it.each([
    { group: 'meetings', screen: 'meetings', term: 'share split', shown: 'Special meeting on the share split' },
    { group: 'resolutions', screen: 'resolutions', term: 'share split', shown: 'Share split approved' },
  ])('$group: the chosen record is open and in view', async ({ group, screen, term, shown }) => {
    // Start from another screen, its sections as they open by default.
    await page.click('[data-nav="dashboard"]');
    const field = page.getByRole('combobox');
    await field.fill(term);
    await page.locator(`[data-search-group="${group}"] [data-search-result]`).first().click();
    await page.waitForSelector(`[data-screen="${screen}"]`);
    await expect.poll(() => inView(shown), { timeout: 5_000 }).toBe(true);
    await field.fill('');
  });
});
