// Choosing an older meeting or resolution in the header's search, in Debian's Chromium against
// `quillstack --serve`: its screen opens the record's year and month and scrolls the record into
// view, however many years stand before it. A director or a document chosen is shown in view
// among the many cards before it.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { binary, createCorporation, launchBrowser, openPage, serve, type Served } from './frame-harness';
import { lastOfManyCards, pageSettled } from './support';

describe.skipIf(!binary)('a search result in a closed year', () => {
  let server: Served;
  let browser: Browser;
  let page: Page;
  const ids: Record<string, string> = {};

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
    ids.meetings = (
      await server.call<{ id: string }>('create_meeting', {
        input: { corporationId, date: old, attendees: 'Board', summary: 'Special meeting on the share split' },
      })
    ).id;
    ids.resolutions = (
      await server.call<{ id: string }>('create_resolution', {
        input: { corporationId, date: old, title: 'Share split approved', description: '', status: 'Approved' },
      })
    ).id;
    Object.assign(ids, await lastOfManyCards(server.call, corporationId));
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
    await expect.poll(() => inView(shown)).toBe(true);
    await field.fill('');
  });

  // Chosen with the keyboard, as a keyboard user does: typed in the field, ArrowDown to the
  // first result, Enter. The focus then stands on the record shown, not on the page's body.
  it.each([
    { group: 'meetings', screen: 'meetings', term: 'special meeting', shown: 'Special meeting on the share split' },
    { group: 'resolutions', screen: 'resolutions', term: 'share split approved', shown: 'Share split approved' },
    { group: 'directors', screen: 'directors', term: 'zoe quill', shown: 'Zoe Quill' },
    { group: 'documents', screen: 'documents', term: 'founding charter', shown: 'Zeta founding charter' },
  ])('$group: Enter on the result puts the focus on the record shown', async ({ group, screen, term, shown }) => {
    await page.click('[data-nav="dashboard"]');
    await page.waitForSelector('[data-screen="dashboard"]');
    await page.getByRole('combobox').click();
    await page.keyboard.type(term);
    await page.keyboard.press('ArrowDown');
    expect(
      await page.evaluate(() =>
        document.activeElement?.closest('[data-search-group]')?.getAttribute('data-search-group'),
      ),
    ).toBe(group);
    await page.keyboard.press('Enter');
    await page.waitForSelector(`[data-screen="${screen}"]`);
    const focused = () =>
      page.evaluate(() => document.activeElement?.closest('[data-record-id]')?.getAttribute('data-record-id') ?? null);
    await expect.poll(focused).toBe(ids[group]);
    await expect.poll(() => inView(shown)).toBe(true);
    // And it stays there once the screen has settled: drawn again, and what it asked of the
    // program answered.
    await pageSettled(page);
    expect(await focused()).toBe(ids[group]);
    const row = page.locator(`[data-record-id="${ids[group]}"]`);
    expect(await row.textContent()).toContain(shown);
  });
});
