// A save that the core stored but whose list reload then failed, on every record screen, in
// the Documents upload and in Templates, in Debian's Chromium against `quillstack --serve`: the screen says at once that the
// record was saved and only the list could not be refreshed, never that the save failed.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { binary, createCorporation, launchBrowser, openPage, serve, type Served } from './frame-harness';

// The smallest GIF: one transparent pixel.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');
const SAVED_NOT_REFRESHED = 'The record was saved, but the list could not be refreshed.';
// Files that the core takes for PNG images (it checks the signature), each with bytes of its own.
const png = (text: string) => Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), Buffer.from(text)]);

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

  describe('the upload dialog after a stored file whose reload failed', () => {
    interface StoredFile {
      id: string;
      name: string;
      category: string;
      fileName: string;
      fileData: string;
    }
    const uploadDialog = () => dialog('Upload File');
    const uploadButton = () => uploadDialog().getByRole('button', { name: 'Upload', exact: true });
    const choose = (name: string, buffer: Buffer) =>
      uploadDialog().getByTestId('upload-picker').setInputFiles({ name, mimeType: 'image/png', buffer });
    const storedWith = async (fileName: string) =>
      (await server.call<StoredFile[]>('list_documents', { corporationId })).filter((d) => d.fileName === fileName);
    const bytesOf = (document: StoredFile) => Buffer.from(document.fileData.split(',')[1], 'base64');

    // The next `count` reloads of the list fail; the updates the page sends are logged.
    const stage = async (count: number) => {
      const staged = { failed: 0, updates: 0 };
      await page.route('**/invoke/update_document', (route) => {
        staged.updates += 1;
        return route.continue();
      });
      await page.route('**/invoke/list_documents', (route) => {
        if (staged.failed >= count) return route.continue();
        staged.failed += 1;
        return route.fulfill({ status: 400, body: 'database is locked' });
      });
      return staged;
    };
    // Presses Upload and waits for the press to end with the list not refreshed.
    const uploadNotRefreshed = async (staged: { failed: number }) => {
      const before = staged.failed;
      await uploadButton().click();
      await expect.poll(async () => staged.failed > before && (await uploadButton().isEnabled())).toBe(true);
      await uploadDialog().getByRole('alert').getByText(SAVED_NOT_REFRESHED).waitFor();
    };
    // Opens the dialog on a new file whose first upload is stored but not refreshed.
    const storedNotRefreshed = async (fileName: string, buffer: Buffer, failures: number) => {
      await open('documents');
      await page.getByRole('button', { name: 'Upload File' }).click();
      await choose(fileName, buffer);
      const staged = await stage(failures);
      await uploadNotRefreshed(staged);
      return staged;
    };
    // Removes the file, chooses one, and uploads it with the list refreshed.
    const chooseAgainAndUpload = async (fileName: string, buffer: Buffer, name?: string) => {
      await uploadDialog().getByRole('button', { name: 'Remove file' }).click();
      await choose(fileName, buffer);
      if (name) await uploadDialog().getByLabel('Document Name').fill(name);
      await uploadButton().click();
      await uploadDialog().waitFor({ state: 'detached' });
    };

    it('a different file chosen after it is a document of its own; the first keeps its bytes', async () => {
      const first = png('first upload: the company seal');
      const second = png('second upload: the share certificate');
      const staged = await storedNotRefreshed('first.png', first, 1);
      await chooseAgainAndUpload('second.png', second);

      expect(staged.updates).toBe(0);
      const [stored, ...more] = await storedWith('first.png');
      expect([stored.name, more]).toEqual(['first', []]);
      expect(bytesOf(await server.call<StoredFile>('get_document', { id: stored.id })).equals(first)).toBe(true);
      expect(await server.call('verify_document', { id: stored.id })).toBe(true);
      const others = await storedWith('second.png');
      expect(others.map((d) => [d.name, d.id === stored.id, bytesOf(d).equals(second)])).toEqual([
        ['second', false, true],
      ]);
    });

    it('the same file again, renamed, re-filed or chosen anew, updates the one document', async () => {
      const seal = png('the corporate seal, scanned');
      const staged = await storedNotRefreshed('seal.png', seal, 2);
      await uploadDialog().getByLabel('Document Name').fill('Corporate seal');
      await uploadDialog().getByLabel('Category').fill('Seals');
      await uploadNotRefreshed(staged);
      await chooseAgainAndUpload('seal.png', seal, 'Corporate seal (scan)');

      expect(staged.updates).toBe(2);
      const stored = await storedWith('seal.png');
      expect(stored.map((d) => [d.name, d.category])).toEqual([['Corporate seal (scan)', 'Seals']]);
      expect(bytesOf(stored[0]).equals(seal)).toBe(true);
    });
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
    await expect.poll(told).toBe(true);
    expect(failed).toBe(1);
    // Nothing on the screen or in a box says the save failed.
    expect(await page.getByText(/^Failed to save/).count()).toBe(0);
    expect(boxes.filter((text) => text.startsWith('Failed to save'))).toEqual([]);
    expect(await entry.stored()).toContain(name);
  });
});
