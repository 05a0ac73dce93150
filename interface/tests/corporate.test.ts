// The corporation, director and cap-table screens and the first-run dialog, driven in Debian's
// Chromium against `quillstack --serve` on a fresh database. The steps build on each other:
// the welcome dialog creates the first corporation that the later screens work on.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { answerConfirmation, binary, startLoopback, type LoopbackServer } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';

describe.skipIf(!binary)('corporate records in the browser', () => {
  let server: LoopbackServer;
  let browser: Browser;
  let page: Page;
  // Texts of the confirmation and alert boxes, in order; every box is accepted.
  const boxes: string[] = [];

  // Through the page's own call object, so the core sees exactly what a screen would send.
  const invoke = <T>(command: string, args: Record<string, unknown> = {}) =>
    page.evaluate<T>(
      `(async () => { const { invoke } = await import('/assets/bridge.js'); ` +
        `return invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}); })()`,
    );

  const today = () =>
    page.evaluate(() => {
      const now = new Date();
      return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
    });

  // The first bytes of a file that an export wrote into the save folder, once it is there.
  const savedStart = (name: string) => {
    const file = join(server.saveDir, name);
    return existsSync(file) ? readFileSync(file).subarray(0, 5).toString() : '';
  };

  const bannerShows = (text: string) =>
    expect.poll(() => page.locator('[role="alert"]').first().textContent()).toBe(text);

  beforeAll(async () => {
    server = await startLoopback();
    browser = await chromium.launch({
      executablePath: chromiumPath,
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    page.on('dialog', (dialog) => {
      boxes.push(dialog.message());
      void dialog.accept();
    });
    await page.goto(server.url);
  });

  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
  });

  it('asks for the first corporation on an empty database and creates it', async () => {
    const dialog = page.getByRole('dialog', { name: 'Welcome to QuillStack' });
    await dialog.waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('welcome-name');

    await dialog.getByRole('button', { name: 'Create & Start' }).click();
    await bannerShows('Please enter a corporation name');
    await page.fill('#welcome-name', '  Maple Leaf Holdings Inc. ');
    await dialog.getByRole('button', { name: 'Create & Start' }).click();
    await bannerShows('Please enter a registration number');
    await page.fill('#welcome-registration', 'BC1234567');
    await dialog.getByRole('button', { name: 'Create & Start' }).click();
    await bannerShows('Please select a jurisdiction');

    await page.selectOption('#welcome-jurisdiction', { label: 'Ontario' });
    await dialog.getByRole('button', { name: 'Create & Start' }).click();
    await dialog.waitFor({ state: 'detached' });

    const [corporation] = await invoke<Record<string, unknown>[]>('list_corporations');
    expect(corporation).toMatchObject({
      name: 'Maple Leaf Holdings Inc.',
      registrationNumber: 'BC1234567',
      jurisdiction: 'Ontario, Canada',
      incorporationDate: await today(),
      logo: null,
      registeredAddress: null,
    });
    expect(await invoke('get_setting', { key: 'onboarding_completed' })).toBe(true);
  });

  it('creates, edits and deletes a corporation through the form', async () => {
    await page.click('[data-corporations-button]');
    await page.getByRole('heading', { name: 'Corporations' }).waitFor();
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    const form = page.getByRole('dialog', { name: 'New Corporation' });

    await form.getByRole('button', { name: 'Create Corporation' }).click();
    await bannerShows('Corporation name is required');
    await page.fill('#corporation-name', 'Northwind Ventures LLC');
    await page.getByRole('tab', { name: 'Contact' }).click();
    await form.getByRole('button', { name: 'Create Corporation' }).click();
    // The check sends the user back to the tab that holds the field.
    await bannerShows('Registration number is required');
    expect(await page.getByRole('tab', { name: 'Basic Info' }).getAttribute('aria-selected')).toBe('true');

    await page.fill('#corporation-registration', '88-1234567');
    await page.selectOption('#corporation-country', 'US');
    await page.selectOption('#corporation-region', 'Delaware');
    await page.getByRole('tab', { name: 'Addresses' }).click();
    await page.fill('#registered-city', 'Wilmington');
    await form.getByRole('button', { name: 'Same as registered' }).click();
    await page.fill('#registered-street', '1209 Orange Street');
    await form.getByRole('button', { name: 'Create Corporation' }).click();
    await form.waitFor({ state: 'detached' });

    const card = page.locator('li[data-corporation-id]', { hasText: 'Northwind Ventures LLC' });
    expect(await card.getByTestId('corporation-jurisdiction').textContent()).toContain('Delaware');
    const stored = (await invoke<Record<string, unknown>[]>('list_corporations')).find(
      (entry) => entry.name === 'Northwind Ventures LLC',
    )!;
    expect(stored).toMatchObject({
      jurisdiction: 'Delaware, United States',
      incorporationDate: '',
      email: null,
      taxInfo: null,
      registeredAddress:
        '{"street":"1209 Orange Street","city":"Wilmington","stateProvince":"","postalCode":"","country":""}',
      // The copy was taken before the street was typed, and follows the registered address.
      mailingAddress:
        '{"street":"1209 Orange Street","city":"Wilmington","stateProvince":"","postalCode":"","country":""}',
    });

    await card.getByRole('button', { name: 'Edit' }).click();
    const edit = page.getByRole('dialog', { name: 'Edit Corporation' });
    expect(await page.inputValue('#corporation-country')).toBe('US');
    expect(await page.inputValue('#corporation-region')).toBe('Delaware');
    await page.fill('#corporation-name', 'Northwind Ventures Inc.');
    await edit.getByRole('button', { name: 'Save Changes' }).click();
    await edit.waitFor({ state: 'detached' });
    const renamed = page.locator('li[data-corporation-id]', { hasText: 'Northwind Ventures Inc.' });
    await renamed.waitFor();
    expect((await invoke<{ id: string; jurisdiction: string }[]>('list_corporations'))[1]).toMatchObject({
      id: stored.id,
      jurisdiction: 'Delaware, United States',
    });

    boxes.length = 0;
    await renamed.getByRole('button', { name: 'Delete' }).click();
    expect(await answerConfirmation(page, true)).toBe(
      'Are you sure you want to delete “Northwind Ventures Inc.”? This will also delete all associated directors, meetings, resolutions, documents, and shareholdings.',
    );
    await renamed.waitFor({ state: 'detached' });
    expect(boxes).toEqual([]);
    expect(await invoke<unknown[]>('list_corporations')).toHaveLength(1);
  });

  it('adds a director with an officer position, moves it to Inactive and exports the report', async () => {
    await page.click('[data-nav="directors"]');
    await page.getByRole('heading', { name: 'Directors & Officers' }).waitFor();
    await page.getByRole('button', { name: 'Add Director' }).first().click();
    const form = page.getByRole('dialog', { name: 'Add Director' });

    await form.getByRole('button', { name: 'Add Director' }).click();
    await bannerShows('Name is required');
    await page.fill('#director-name', '  Aster Lee ');
    await form.getByRole('button', { name: 'Add Director' }).click();
    await bannerShows('Position is required');
    await page.selectOption('#director-position', 'Secretary');
    await page.fill('#director-email', '   ');
    await form.getByRole('button', { name: 'Add Director' }).click();
    await form.waitFor({ state: 'detached' });

    const active = page.getByRole('region', { name: 'Active' });
    await active.getByText('Secretary (1)').waitFor();
    expect(await active.locator('li[data-director-id]').textContent()).toContain('Aster Lee');
    const [corporation] = await invoke<{ id: string; name: string }[]>('list_corporations');
    const [director] = await invoke<Record<string, unknown>[]>('list_directors', { corporationId: corporation.id });
    expect(director).toMatchObject({
      name: 'Aster Lee',
      position: 'Secretary',
      email: null,
      appointmentDate: await today(),
      resignationDate: null,
      status: 'Active',
    });

    const card = page.locator('li[data-director-id]');
    await card.hover();
    await card.getByRole('button', { name: 'Edit' }).click();
    await page.selectOption('#director-status', 'Inactive');
    await page.getByRole('dialog', { name: 'Edit Director' }).getByRole('button', { name: 'Save Changes' }).click();
    await page.getByRole('region', { name: 'Inactive' }).getByText('Secretary (1)').waitFor();
    expect(await page.getByText('1 total · 0 active').count()).toBe(1);

    await page.getByRole('button', { name: 'Export PDF' }).click();
    await expect.poll(() => savedStart(`${corporation.name}_Directors.pdf`)).toBe('%PDF-');
  });

  it('records every holding change in the registry and shows the ownership figures', async () => {
    await page.click('[data-nav="captable"]');
    await page.getByRole('heading', { name: 'Cap Table' }).waitFor();
    const holdingsTable = page.getByTestId('holdings-table');
    const summary = page.getByTestId('cap-table-summary');

    const addHolding = async (name: string, shares: string, issueDate = '') => {
      await page.getByRole('button', { name: 'Add Shareholder' }).first().click();
      await page.fill('#holding-name', name);
      await page.fill('#holding-shares', shares);
      if (issueDate) await page.fill('#holding-issued', issueDate);
      await page.getByRole('button', { name: 'Add', exact: true }).click();
    };

    await page.getByRole('button', { name: 'Add Shareholder' }).first().click();
    await page.fill('#holding-name', '   ');
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await bannerShows('Shareholder name is required');
    await page.fill('#holding-name', 'Aster Lee');
    await page.fill('#holding-shares', '0');
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await bannerShows('Number of shares must be greater than 0');
    await page.getByRole('button', { name: 'Cancel' }).click();

    await addHolding('Aster Lee', '100', '2024-01-02');
    await holdingsTable.waitFor();
    await addHolding('Birch Patel', '300');
    await holdingsTable.locator('tr', { hasText: 'Birch Patel' }).waitFor();
    const ownership = () =>
      holdingsTable
        .locator('tbody tr')
        .evaluateAll((rows) =>
          rows.map((row) => [row.children[0].textContent, row.children[2].textContent, row.children[3].textContent]),
        );
    await expect.poll(ownership).toEqual([
      ['Aster Lee', '100', '25.00%'],
      ['Birch Patel', '300', '75.00%'],
    ]);
    expect(await summary.textContent()).toContain('75.0%');

    await holdingsTable.locator('tr', { hasText: 'Birch Patel' }).getByRole('button', { name: 'Edit' }).click();
    await page.getByRole('heading', { name: 'Edit Shareholding' }).waitFor();
    await page.fill('#holding-shares', '100');
    await page.getByRole('button', { name: 'Update', exact: true }).click();
    await page.getByRole('heading', { name: 'Edit Shareholding' }).waitFor({ state: 'detached' });
    await expect.poll(ownership).toEqual([
      ['Aster Lee', '100', '50.00%'],
      ['Birch Patel', '100', '50.00%'],
    ]);

    boxes.length = 0;
    await holdingsTable.locator('tr', { hasText: 'Aster Lee' }).getByRole('button', { name: 'Delete' }).click();
    expect(await answerConfirmation(page, true)).toBe('Are you sure you want to delete “Aster Lee”?');
    await holdingsTable.locator('tr', { hasText: 'Aster Lee' }).waitFor({ state: 'detached' });
    expect(boxes).toEqual([]);
    await expect.poll(ownership).toEqual([['Birch Patel', '100', '100.00%']]);

    await page.getByRole('tab', { name: 'Registry' }).click();
    const registry = page.getByTestId('registry-table');
    await registry.waitFor();
    const rows = await registry
      .locator('tbody tr')
      .evaluateAll((cells) =>
        cells.map((row) => [row.children[1].textContent, row.children[2].textContent, row.children[3].textContent]),
      );
    // The edit wrote the difference, the delete all the shares that were left; the issue date
    // of the first holding dates its allotment, so that entry is the oldest.
    expect(rows.slice(0, 3).sort()).toEqual([
      ['Allotment', 'Birch Patel', '300'],
      ['Cancellation', 'Aster Lee', '100'],
      ['Cancellation', 'Birch Patel', '200'],
    ]);
    expect(rows[3]).toEqual(['Allotment', 'Aster Lee', '100']);
    const [corporation] = await invoke<{ id: string; name: string }[]>('list_corporations');
    const entries = await invoke<{ shareholderName: string; transactionType: string; transactionDate: string }[]>(
      'list_share_transactions',
      { corporationId: corporation.id },
    );
    expect(entries.map((entry) => entry.transactionDate)).toEqual([
      ...Array<string>(3).fill(await today()),
      '2024-01-02',
    ]);
    const totals = await page.getByTestId('registry-totals').textContent();
    expect(totals).toContain('Total Allotted400');
    expect(totals).toContain('Total Cancelled300');

    await page.getByRole('button', { name: 'Allotment (2)' }).click();
    expect(await registry.locator('tbody tr').count()).toBe(2);

    await page.getByRole('button', { name: 'Export PDF' }).click();
    await expect.poll(() => savedStart(`${corporation.name}_CapTable.pdf`)).toBe('%PDF-');
  });
});
