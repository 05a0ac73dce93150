// A save that the core stored but whose list reload then failed, on every record screen, in
// the Documents upload and in Templates, in Debian's Chromium against `quillstack --serve`: the screen says at once that the
// record was saved and only the list could not be refreshed, never that the save failed.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { binary, createCorporation, launchBrowser, openPage, serve, type Served } from './frame-harness';

// The smallest GIF: one transparent pixel.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');
const SAVED_NOT_REFRESHED = 'The record was saved, but the list could not be refreshed.';

describe.skipIf(!binary)('a stored record whose list reload failed', () => {
  let server: Served;
  let browser: Browser;
  let page: Page;
  let corporationId = '';
  // Texts of the alert boxes, in order.
  const boxes: string[] = [];

  const names = async (command: string, field: string, args: Record<string, unknown> = { corporationId }) =>
    (await server.call<Record<string, unknown>[]>(command, args)).map((record) => record[field]);

  const open = async (view: string) => {
    await page.click(`[data-nav="${view}"]`);
    await page.locator('main').waitFor();
  };

  interface Case {
    screen: string;
    // Opens the screen and its form, filled with `name` and ready to save.
    fill: (name: string) => Promise<void>;
    save: () => Locator;
    reload: string;
    stored: () => Promise<unknown[]>;
  }

  const dialog = (name: string | RegExp) => page.getByRole('dialog', { name });

  const cases: Case[] = [
    {
      screen: 'Corporations',
      fill: async (name) => {
        await page.click('[data-corporations-button]');
        await page.getByRole('button', { name: 'Add', exact: true }).click();
        await page.fill('#corporation-name', name);
        await page.fill('#corporation-registration', 'NV-88');
      },
      save: () => dialog(/Corporation$/).locator('.btn-primary'),
      reload: 'list_corporations',
      stored: () => names('list_corporations', 'name', {}),
    },
    {
      screen: 'Directors & Officers',
      fill: async (name) => {
        await open('directors');
        await page.getByRole('button', { name: 'Add Director' }).first().click();
        await page.fill('#director-name', name);
        await page.selectOption('#director-position', 'Secretary');
      },
      save: () => dialog(/Director$/).locator('button[type="submit"]'),
      reload: 'list_directors',
      stored: () => names('list_directors', 'name'),
    },
    {
      screen: 'Cap Table',
      fill: async (name) => {
        await open('captable');
        await page.getByRole('button', { name: 'Add Shareholder' }).first().click();
        await page.fill('#holding-name', name);
        await page.fill('#holding-shares', '300');
      },
      save: () => page.locator('section[aria-labelledby="holding-form-title"] button[type="submit"]'),
      reload: 'list_shareholdings',
      stored: () => names('list_shareholdings', 'shareholderName'),
    },
    {
      screen: 'Meetings',
      fill: async (name) => {
        await open('minutes');
        await page.getByRole('button', { name: 'Record Meeting' }).first().click();
        await dialog('Record Meeting').getByLabel('Meeting Date *').fill('2025-04-01');
        await dialog('Record Meeting').getByLabel('Summary').fill(name);
      },
      save: () => dialog('Record Meeting').getByRole('button', { name: 'Record Meeting' }),
      reload: 'list_meetings',
      stored: () => names('list_meetings', 'summary'),
    },
    {
      screen: 'Resolutions',
      fill: async (name) => {
        await open('resolutions');
        await page.getByRole('button', { name: 'Add Resolution' }).first().click();
        await dialog('Add Resolution').getByLabel('Title *').fill(name);
        await dialog('Add Resolution').getByLabel('Date *').fill('2025-04-01');
      },
      save: () => dialog('Add Resolution').getByRole('button', { name: 'Add Resolution' }),
      reload: 'list_resolutions',
      stored: () => names('list_resolutions', 'title'),
    },
    {
      screen: 'Compliance',
      fill: async (name) => {
        await open('compliance');
        await page.getByRole('button', { name: 'Add Item' }).first().click();
        await dialog('Add Item').getByLabel('Requirement *').fill(name);
        await dialog('Add Item').getByLabel('Due Date').fill('2025-04-30');
      },
      save: () => dialog('Add Item').getByRole('button', { name: 'Add Item' }),
      reload: 'list_compliance_items',
      stored: () => names('list_compliance_items', 'requirement'),
    },
    {
      screen: 'Documents',
      fill: async (name) => {
        await open('documents');
        await page.getByRole('button', { name: 'Upload File' }).click();
        await page.getByTestId('upload-picker').setInputFiles({ name: 'seal.gif', mimeType: 'image/gif', buffer: GIF });
        await dialog('Upload File').getByLabel('Document Name').fill(name);
      },
      save: () => dialog('Upload File').getByRole('button', { name: 'Upload', exact: true }),
      reload: 'list_documents',
      stored: () => names('list_documents', 'name'),
    },
    {
      screen: 'Templates',
      fill: async (name) => {
        await open('templates');
        await page.locator('[data-template]').first().click();
        await page.fill('#template-document-name', name);
      },
      save: () => page.getByRole('button', { name: 'Save to Documents' }),
      reload: 'list_documents',
      stored: () => names('list_documents', 'name'),
    },
  ];

  beforeAll(async () => {
    server = await serve();
    corporationId = (await createCorporation(server, 'Maple Leaf Holdings Inc.', 'BC1234567')).id;
    browser = await launchBrowser();
    page = await openPage(browser, server);
    page.on('dialog', (box) => {
      boxes.push(box.message());
      void box.accept();
    });
    await page.waitForSelector('[data-screen="dashboard"]');
  });

  // Each case starts on a freshly loaded page, with every request answered.
  afterEach(async () => {
    await page.unrouteAll();
    await page.reload();
    await page.waitForSelector('[data-screen="dashboard"]');
  });

  afterAll(async () => {
    await browser?.close();
    server?.stop();
  });

  it.each(cases)('$screen says the record was saved', async (entry) => {
    const name = `${entry.screen} record`;
    await entry.fill(name);
    boxes.length = 0;
    let failed = 0;
    await page.route(`**/invoke/${entry.reload}`, (route) => {
      if (failed > 0) return route.continue();
      failed += 1;
      return route.fulfill({ status: 400, body: 'database is locked' });
    });
    await entry.save().click();

    const told = async () =>
      boxes.includes(SAVED_NOT_REFRESHED) || (await page.getByText(SAVED_NOT_REFRESHED).count()) > 0;
    await expect.poll(told, { timeout: 10_000 }).toBe(true);
    expect(failed).toBe(1);
    // Nothing on the screen or in a box says the save failed.
    expect(await page.getByText(/^Failed to save/).count()).toBe(0);
    expect(boxes.filter((text) => text.startsWith('Failed to save'))).toEqual([]);
    expect(await entry.stored()).toContain(name);
  });
});
