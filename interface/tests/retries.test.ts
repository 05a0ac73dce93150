// Saves whose first attempt half-failed, in Debian's Chromium against `quillstack --serve` on a
// fresh database: the record was stored, the step after it (a reload, a settings write) was
// answered with an error, and the user pressed again. The second press must finish the first
// save, never store a second record. The steps build on each other: the welcome dialog makes
// the corporation that the later screens work on.
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { binary, launchBrowser, openPage, serve, type Served } from './frame-harness';

type Args = Record<string, unknown>;

describe.skipIf(!binary)('a second press after a half-failed save', () => {
  let server: Served;
  let origin = '';
  let browser: Browser;
  let page: Page;
  let corporationId = '';
  // Texts of the alert and confirmation boxes, in order; every box is accepted.
  const boxes: string[] = [];

  const core = <T>(command: string, args: Args = {}) => server.call<T>(command, args);

  // Answers the page's first call of `command` (whose arguments pass `when`) with the core's
  // busy error; the others go through. Resolves to a check that the failure was served.
  async function failOnce(command: string, when: (args: Args) => boolean = () => true) {
    let left = 1;
    await page.route(`${origin}/invoke/${command}`, (route) => {
      if (left > 0 && when(route.request().postDataJSON() as Args)) {
        left -= 1;
        return route.fulfill({ status: 400, body: 'database is locked' });
      }
      return route.continue();
    });
    return () => expect(left, `a failed ${command}`).toBe(0);
  }

  const banner = () => page.locator('[role="alert"]').first();

  beforeAll(async () => {
    server = await serve();
    origin = new URL(server.url).origin;
    browser = await launchBrowser();
    page = await openPage(browser, server);
    page.on('dialog', (dialog) => {
      boxes.push(dialog.message());
      void dialog.accept();
    });
  });

  afterEach(async () => {
    await page.unrouteAll();
  });

  afterAll(async () => {
    await browser?.close();
    server?.stop();
  });

  it('welcome dialog: a failed onboarding write is retried alone, the corporation made once', async () => {
    const dialog = page.getByRole('dialog', { name: 'Welcome to QuillStack' });
    await dialog.waitFor();
    await page.fill('#welcome-name', 'Maple Leaf Holdings Inc.');
    await page.fill('#welcome-registration', 'BC1234567');
    await page.selectOption('#welcome-jurisdiction', { label: 'Ontario' });
    const served = await failOnce('set_setting', (args) => args.key === 'onboarding_completed');
    const create = dialog.getByRole('button', { name: 'Create & Start' });
    await create.click();
    await expect
      .poll(() => banner().textContent())
      .toBe('The corporation was created, but the setup could not be finished. Please try again.');
    served();
    expect(await core<unknown[]>('list_corporations')).toHaveLength(1);
    // What was created can no longer be changed or skipped here.
    expect(await page.isDisabled('#welcome-name')).toBe(true);
    expect(await dialog.getByRole('button', { name: 'Skip for now' }).isDisabled()).toBe(true);

    await create.click();
    await dialog.waitFor({ state: 'detached' });
    const corporations = await core<{ id: string; name: string }[]>('list_corporations');
    expect(corporations.map((entry) => entry.name)).toEqual(['Maple Leaf Holdings Inc.']);
    expect(await core('get_setting', { key: 'onboarding_completed' })).toBe(true);
    expect(await core('get_setting', { key: 'onboarding_dismissed' })).toBeNull();
    corporationId = corporations[0].id;
  });

  interface Case {
    name: string;
    // Opens the screen and its form, filled and ready to save.
    prepare: () => Promise<void>;
    // The open form, and its save button.
    form: () => Locator;
    save: () => Locator;
    // The title the form shows once it holds the stored record.
    editingTitle: () => Locator;
    reload: string;
    // What the core holds afterwards, to be compared with `expected`.
    stored: () => Promise<unknown>;
    expected: unknown;
  }

  const corporationForm = () => page.getByRole('dialog', { name: /Corporation$/ });
  const openCorporations = async () => {
    await page.click('[data-corporations-button]');
    await page.getByRole('heading', { name: 'Corporations' }).waitFor();
  };
  const corporationNames = async () =>
    (await core<{ name: string }[]>('list_corporations')).map((entry) => entry.name).sort();

  const directorForm = () => page.getByRole('dialog', { name: /Director$/ });
  const openDirectors = async () => {
    await page.click('[data-nav="directors"]');
    await page.getByRole('heading', { name: 'Directors & Officers' }).waitFor();
  };
  const directorNames = async () =>
    (await core<{ name: string }[]>('list_directors', { corporationId })).map((entry) => entry.name).sort();

  const holdingForm = () => page.locator('section[aria-labelledby="holding-form-title"]');
  const openCapTable = async () => {
    await page.click('[data-nav="captable"]');
    await page.getByRole('heading', { name: 'Cap Table' }).waitFor();
  };
  const registry = async () => {
    const holdings = await core<{ shareholderName: string; shares: number }[]>('list_shareholdings', {
      corporationId,
    });
    const entries = await core<{ shareholderName: string; transactionType: string; shares: number }[]>(
      'list_share_transactions',
      { corporationId },
    );
    return {
      holdings: holdings.map((entry) => [entry.shareholderName, entry.shares]).sort(),
      ledger: entries.map((entry) => [entry.transactionType, entry.shareholderName, entry.shares]).sort(),
    };
  };

  const cases: Case[] = [
    {
      name: 'Corporations, create',
      prepare: async () => {
        await openCorporations();
        await page.getByRole('button', { name: 'Add', exact: true }).click();
        await page.fill('#corporation-name', 'Northwind Ventures LLC');
        await page.fill('#corporation-registration', '88-1234567');
      },
      form: corporationForm,
      save: () => corporationForm().locator('.btn-primary'),
      editingTitle: () => page.getByRole('dialog', { name: 'Edit Corporation' }),
      reload: 'list_corporations',
      stored: corporationNames,
      expected: ['Maple Leaf Holdings Inc.', 'Northwind Ventures LLC'],
    },
    {
      name: 'Corporations, edit',
      prepare: async () => {
        await openCorporations();
        const card = page.locator('li[data-corporation-id]', { hasText: 'Northwind Ventures LLC' });
        await card.getByRole('button', { name: 'Edit' }).click();
        await page.fill('#corporation-name', 'Northwind Ventures Inc.');
      },
      form: corporationForm,
      save: () => corporationForm().locator('.btn-primary'),
      editingTitle: () => page.getByRole('dialog', { name: 'Edit Corporation' }),
      reload: 'list_corporations',
      stored: corporationNames,
      expected: ['Maple Leaf Holdings Inc.', 'Northwind Ventures Inc.'],
    },
    {
      name: 'Directors, create',
      prepare: async () => {
        await openDirectors();
        await page.getByRole('button', { name: 'Add Director' }).first().click();
        await page.fill('#director-name', 'Aster Lee');
        await page.selectOption('#director-position', 'Secretary');
      },
      form: directorForm,
      save: () => directorForm().locator('button[type="submit"]'),
      editingTitle: () => page.getByRole('dialog', { name: 'Edit Director' }),
      reload: 'list_directors',
      stored: directorNames,
      expected: ['Aster Lee'],
    },
    {
      name: 'Directors, edit',
      prepare: async () => {
        await openDirectors();
        const card = page.locator('li[data-director-id]', { hasText: 'Aster Lee' });
        await card.hover();
        await card.getByRole('button', { name: 'Edit' }).click();
        await page.fill('#director-name', 'Aster Lee-Patel');
      },
      form: directorForm,
      save: () => directorForm().locator('button[type="submit"]'),
      editingTitle: () => page.getByRole('dialog', { name: 'Edit Director' }),
      reload: 'list_directors',
      stored: directorNames,
      expected: ['Aster Lee-Patel'],
    },
    {
      name: 'Cap Table, create',
      prepare: async () => {
        await openCapTable();
        await page.getByRole('button', { name: 'Add Shareholder' }).first().click();
        await page.fill('#holding-name', 'Birch Patel');
        await page.fill('#holding-shares', '300');
      },
      form: holdingForm,
      save: () => holdingForm().locator('button[type="submit"]'),
      editingTitle: () => page.getByRole('heading', { name: 'Edit Shareholding' }),
      reload: 'list_shareholdings',
      stored: registry,
      expected: { holdings: [['Birch Patel', 300]], ledger: [['ALLOTMENT', 'Birch Patel', 300]] },
    },
    {
      name: 'Cap Table, edit',
      prepare: async () => {
        await openCapTable();
        const row = page.getByTestId('holdings-table').locator('tr', { hasText: 'Birch Patel' });
        await row.getByRole('button', { name: 'Edit' }).click();
        await page.fill('#holding-shares', '450');
      },
      form: holdingForm,
      save: () => holdingForm().locator('button[type="submit"]'),
      editingTitle: () => page.getByRole('heading', { name: 'Edit Shareholding' }),
      reload: 'list_shareholdings',
      stored: registry,
      // The edit's one entry is the difference; the retry changes nothing more.
      expected: {
        holdings: [['Birch Patel', 450]],
        ledger: [
          ['ALLOTMENT', 'Birch Patel', 150],
          ['ALLOTMENT', 'Birch Patel', 300],
        ],
      },
    },
  ];

  it.each(cases)('$name: the retry after a failed reload stores the record once', async (entry) => {
    await entry.prepare();
    const served = await failOnce(entry.reload);
    await entry.save().click();
    await banner().waitFor();
    served();
    // The form now holds the stored record, so that the second press updates it.
    const editing = await entry
      .editingTitle()
      .waitFor()
      .then(
        () => true,
        () => false,
      );
    expect.soft(editing, 'the form shows the stored record').toBe(true);
    await entry.save().click();
    await entry.form().waitFor({ state: 'detached' });
    expect(await entry.stored()).toEqual(entry.expected);
  });

  it('Corporations, edit: stored objects the form cannot show are sent back byte for byte', async () => {
    const texts = {
      registeredAddress: '{"line1":"PO Box 5"}',
      mailingAddress: '{"street":"","suite":"Unit 4"}',
      taxInfo: '{"businessNumber":123456789}',
    };
    const stored = await core<{ id: string }>('create_corporation', {
      input: { name: 'Odd Shapes Ltd.', registrationNumber: 'OS-1', incorporationDate: '', jurisdiction: '', ...texts },
    });
    await page.reload();
    await openCorporations();
    const card = page.locator('li[data-corporation-id]', { hasText: 'Odd Shapes Ltd.' });
    await card.getByRole('button', { name: 'Edit' }).click();
    await page.getByRole('tab', { name: 'Contact' }).click();
    await page.fill('#corporation-phone', '+1 555 0100');
    const form = page.getByRole('dialog', { name: 'Edit Corporation' });
    await form.getByRole('button', { name: 'Save Changes' }).click();
    await form.waitFor({ state: 'detached' });
    expect(await core('get_corporation', { id: stored.id })).toMatchObject({ phone: '+1 555 0100', ...texts });
  });

  it('Templates: a double press, and a press after a failed reload, each make one document', async () => {
    const documents = async () =>
      (await core<{ name: string; version: number }[]>('list_documents', { corporationId }))
        .map((entry) => [entry.name, entry.version])
        .sort();
    const openTemplate = async (name: string) => {
      await page.click('[data-nav="templates"]');
      await page.locator('[data-template]').first().waitFor();
      await page.locator('[data-template]').first().click();
      await page.fill('#template-document-name', name);
    };
    const save = page.getByRole('button', { name: 'Save to Documents' });

    // The core answers only once both presses are in, so that the second comes while the first
    // save runs.
    let bothPressed = () => {};
    const pressed = new Promise<void>((resolve) => (bothPressed = resolve));
    await page.route(`${origin}/invoke/create_document`, async (route) => {
      await pressed;
      await route.continue();
    });
    await openTemplate('Double press');
    await save.dblclick();
    bothPressed();
    await page.locator('[data-template-editor]').waitFor({ state: 'detached' });
    expect(await documents()).toEqual([['Double press', 1]]);
    await page.unrouteAll();

    boxes.length = 0;
    await openTemplate('After a failed reload');
    const served = await failOnce('list_documents');
    await save.click();
    await expect.poll(() => boxes).toEqual(['The record was saved, but the list could not be refreshed.']);
    served();
    await save.click();
    await page.locator('[data-template-editor]').waitFor({ state: 'detached' });
    expect(await documents()).toEqual([
      ['After a failed reload', 1],
      ['Double press', 1],
    ]);
  });
});
