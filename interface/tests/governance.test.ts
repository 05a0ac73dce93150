// The compliance, meetings and resolutions screens in Debian's Chromium, inside the application
// as `quillstack --serve` serves it, against the real core.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { answerConfirmation, binary, finishedFiles, startLoopback, tempDir, type LoopbackServer } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';
const artifacts = process.env.QUILLSTACK_ARTIFACTS;

function pad(n: number): string {
  return String(n).padStart(2, '0');
}

describe.skipIf(!binary)('the governance screens', () => {
  let server: LoopbackServer;
  let browser: BrowserContext;
  let page: Page;
  let corporationId = '';

  async function core<T>(command: string, args: Record<string, unknown>): Promise<T> {
    const response = await fetch(`${server.origin}/invoke/${command}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-QuillStack-Token': server.token },
      body: JSON.stringify(args),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(text);
    return JSON.parse(text) as T;
  }

  async function open(view: string) {
    await page.goto(server.url);
    await page.click(`[data-nav="${view}"]`);
  }

  // The header's search field; leaving it closes its result panel.
  async function search(text: string) {
    const field = page.getByRole('combobox');
    await field.fill(text);
    await field.blur();
  }

  async function snap(name: string) {
    if (artifacts) await page.screenshot({ path: join(artifacts, `${name}.png`), fullPage: true });
  }

  const savedFiles = () => finishedFiles(server.saveDir);

  // The save dialog stand-in reserves the file before the page writes the bytes into it.
  async function waitForSavedPdf(name: string): Promise<void> {
    await expect.poll(savedFiles).toContain(name);
    const start = () => readFileSync(join(server.saveDir, name)).subarray(0, 5).toString();
    await expect.poll(start).toBe('%PDF-');
  }

  beforeAll(async () => {
    server = await startLoopback();
    const corporation = await core<{ id: string }>('create_corporation', {
      input: {
        name: 'Acme, Inc.',
        registrationNumber: 'BC-100',
        incorporationDate: '2020-01-15',
        jurisdiction: 'Ontario, Canada',
      },
    });
    corporationId = corporation.id;
    browser = await chromium.launchPersistentContext(tempDir('chromium'), {
      executablePath: chromiumPath,
      headless: true,
      locale: 'en-US',
      viewport: { width: 1400, height: 900 },
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    page = await browser.newPage();
    // Every confirmation is answered yes; an alert would mean a failure and is recorded.
    page.on('dialog', (dialog) => void dialog.accept());
  });

  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
  });

  it('creates an item from a suggestion, completes it and shows its next occurrence a year on', async () => {
    await open('compliance');
    await page.getByRole('heading', { name: '\u{1F1E8}\u{1F1E6} Canada Compliance Requirements' }).waitFor();
    await snap('compliance-empty');

    const today = new Date();
    const due = `${today.getFullYear()}-${pad(today.getMonth() + 1)}-15`;
    await page.getByRole('button', { name: /^Annual Return/ }).click();
    const form = page.getByRole('dialog', { name: 'Add Item' });
    await expect.poll(() => form.getByLabel('Requirement *').inputValue()).toBe('Annual Return');
    expect(await form.getByRole('switch').getAttribute('aria-checked')).toBe('true');
    expect(await form.getByRole('button', { name: 'Yearly' }).getAttribute('aria-pressed')).toBe('true');
    await form.getByLabel('Due Date').fill(due);
    await snap('compliance-form');
    await form.getByRole('button', { name: 'Add Item' }).click();
    await form.waitFor({ state: 'detached' });

    const row = page.locator('li[data-item="Annual Return"]');
    await row.waitFor();
    const count = (status: string) => page.locator(`[data-counter="${status}"] [data-role="count"]`).textContent();
    expect([await count('Compliant'), await count('In Progress'), await count('Non-Compliant')]).toEqual([
      '0',
      '1',
      '0',
    ]);
    expect(
      await page
        .locator('button[data-day="15"] [data-dot]')
        .evaluateAll((dots) => dots.map((d) => d.getAttribute('data-dot'))),
    ).toEqual(['amber']);

    // Marking it compliant schedules the next yearly occurrence in the core.
    await row.hover();
    await row.getByRole('button', { name: 'Edit' }).click();
    const edit = page.getByRole('dialog', { name: 'Edit Item' });
    await edit.getByLabel('Status').selectOption('Compliant');
    await edit.getByRole('button', { name: 'Save Changes' }).click();
    await edit.waitFor({ state: 'detached' });
    await expect.poll(() => page.locator('li[data-item="Annual Return"]').count()).toBe(2);
    expect([await count('Compliant'), await count('In Progress')]).toEqual(['1', '1']);

    const stored = await core<
      Array<{ id: string; status: string; dueDate: string; recurrenceSourceId: string | null; notes: string }>
    >('list_compliance_items', { corporationId });
    const next = `${today.getFullYear() + 1}-${pad(today.getMonth() + 1)}-15`;
    const [done, successor] = stored;
    expect(done).toMatchObject({ status: 'Compliant', dueDate: due });
    expect(successor).toMatchObject({ status: 'In Progress', dueDate: next, recurrenceSourceId: done.id });
    expect(successor.notes).toBe('File annual return with Corporations Canada (federal) or provincial registry');

    // This month shows only the completed one; twelve months on shows the successor.
    expect(
      await page
        .locator('button[data-day="15"] [data-dot]')
        .evaluateAll((dots) => dots.map((d) => d.getAttribute('data-dot'))),
    ).toEqual(['emerald']);
    for (let i = 0; i < 12; i += 1) await page.getByRole('button', { name: 'Next month' }).click();
    const monthName = new Date(today.getFullYear() + 1, today.getMonth(), 1).toLocaleDateString('en', {
      month: 'long',
      year: 'numeric',
    });
    expect(await page.locator('[data-role="month-title"]').textContent()).toBe(monthName);
    await page.locator('button[data-day="15"]').click();
    const day = page.getByRole('dialog');
    await day.getByText('Scheduled Items').waitFor();
    expect(await day.getByText('Recurs Yearly').count()).toBe(1);
    await snap('compliance-day');
    await page.keyboard.press('Escape');
    await day.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Today' }).click();
    expect(await page.locator('[data-role="month-title"]').textContent()).toBe(
      today.toLocaleDateString('en', { month: 'long', year: 'numeric' }),
    );
    await snap('compliance-items');
  });

  it('records, edits and deletes meetings grouped by year and month, and exports the list', async () => {
    await open('minutes');
    await page.getByText('No meetings yet').waitFor();

    const record = async (date: string, attendees: string, summary: string) => {
      await page.getByRole('button', { name: 'Record Meeting' }).first().click();
      const form = page.getByRole('dialog', { name: 'Record Meeting' });
      await form.getByLabel('Meeting Date *').fill(date);
      await form.getByLabel('Attendees').fill(attendees);
      await form.getByLabel('Summary').fill(summary);
      await form.getByRole('button', { name: 'Record Meeting' }).click();
      await form.waitFor({ state: 'detached' });
    };

    // An empty date is refused in the form without calling the core.
    await page.getByRole('button', { name: 'Record First Meeting' }).click();
    const form = page.getByRole('dialog', { name: 'Record Meeting' });
    await form.getByRole('button', { name: 'Record Meeting' }).click();
    // Told in the banner and under the field it is about.
    await form.getByRole('alert').getByText('Meeting date is required').waitFor();
    await form.locator('#meeting-date-error', { hasText: 'Meeting date is required' }).waitFor();
    await form.getByRole('button', { name: 'Cancel' }).click();

    await record(
      '2025-03-07',
      'alpha, beta, gamma',
      'Board met\nApproved the annual budget and the auditor appointment for the next fiscal year.',
    );
    await record('2025-03-20', '', 'Special meeting');
    await record('2024-12-01', 'delta', 'Year-end review');

    // Nothing was opened while the corporation had no meetings: the years show closed.
    const years = page.locator('[data-year]');
    await snap('meetings-closed');
    await expect
      .poll(() => years.evaluateAll((s) => s.map((e) => e.getAttribute('data-year'))))
      .toEqual(['2025', '2024']);
    expect(await page.getByText('2 meetings').count()).toBe(1);
    expect(await page.locator('[data-role="meeting-title"]').count()).toBe(0);
    await page.getByRole('button', { name: 'Expand All' }).click();
    expect(await page.locator('[data-month]').evaluateAll((m) => m.map((e) => e.getAttribute('data-month')))).toEqual([
      'March',
      'December',
    ]);
    expect(await page.locator('[data-role="meeting-title"]').allTextContents()).toEqual([
      'Special meeting',
      'Board met...',
      'Year-end review',
    ]);
    expect(await page.getByText('3 attendees').count()).toBe(1);
    await snap('meetings-list');

    // The header's search narrows the list; the export still reports every meeting.
    await search('ALPHA');
    expect(await page.locator('[data-role="meeting-title"]').allTextContents()).toEqual(['Board met...']);
    await page.getByRole('button', { name: 'Export PDF' }).click();
    await waitForSavedPdf('Acme, Inc._Meetings.pdf');
    await search('');

    // Edit through the details dialog, then delete.
    const special = page.locator('li', { hasText: 'Special meeting' });
    await special.getByRole('button', { name: 'View' }).click();
    const details = page.getByRole('dialog', { name: 'Meeting Minutes' });
    await details.getByText('Thursday, March 20, 2025').waitFor();
    await snap('meetings-details');
    await details.getByRole('button', { name: 'Edit' }).click();
    const edit = page.getByRole('dialog', { name: 'Edit Meeting' });
    await edit.getByLabel('Summary').fill('Special meeting on the share split');
    await edit.getByRole('button', { name: 'Save Changes' }).click();
    await edit.waitFor({ state: 'detached' });
    await page.getByText('Special meeting on the share split').waitFor();

    await page.locator('li', { hasText: 'Year-end review' }).getByRole('button', { name: 'Delete' }).click();
    await answerConfirmation(page, true);
    await expect.poll(() => page.locator('[data-year]').count()).toBe(1);
    const stored = await core<Array<{ date: string; summary: string }>>('list_meetings', { corporationId });
    expect(stored.map((m) => [m.date, m.summary.split('\n')[0]])).toEqual([
      ['2025-03-20', 'Special meeting on the share split'],
      ['2025-03-07', 'Board met'],
    ]);

    // A reload failing after the meeting was stored leaves the form on that meeting: saving
    // again changes it instead of recording a second one.
    let failures = 1;
    await page.route(`${server.origin}/invoke/list_meetings`, (route) =>
      failures-- > 0 ? route.fulfill({ status: 400, body: 'database is locked' }) : route.continue(),
    );
    await page.getByRole('button', { name: 'Record Meeting' }).click();
    const retry = page.getByRole('dialog', { name: 'Record Meeting' });
    await retry.getByLabel('Meeting Date *').fill('2025-04-01');
    await retry.getByLabel('Summary').fill('Retry check');
    await retry.getByRole('button', { name: 'Record Meeting' }).click();
    const stillOpen = page.getByRole('dialog', { name: 'Edit Meeting' });
    await stillOpen.getByText('The record was saved, but the list could not be refreshed.').waitFor();
    await stillOpen.getByRole('button', { name: 'Save Changes' }).click();
    await stillOpen.waitFor({ state: 'detached' });
    await page.unroute(`${server.origin}/invoke/list_meetings`);
    const after = await core<Array<{ summary: string }>>('list_meetings', { corporationId });
    expect(after.filter((m) => m.summary === 'Retry check')).toHaveLength(1);
  });

  it('records resolutions, filters them by status card and exports one', async () => {
    await open('resolutions');
    await page.getByText('No resolutions yet').waitFor();

    const add = async (title: string, date: string, status: string, description: string) => {
      await page.getByRole('button', { name: 'Add Resolution' }).first().click();
      const form = page.getByRole('dialog', { name: 'Add Resolution' });
      await form.getByLabel('Title *').fill(title);
      await form.getByLabel('Date *').fill(date);
      await form.getByLabel('Status').selectOption(status);
      await form.getByLabel('Description').fill(description);
      await form.getByRole('button', { name: 'Add Resolution' }).click();
      await form.waitFor({ state: 'detached' });
    };

    // The title is checked before the date; neither reaches the core.
    await page.getByRole('button', { name: 'Add Resolution' }).click();
    const form = page.getByRole('dialog', { name: 'Add Resolution' });
    await form.getByRole('button', { name: 'Add Resolution' }).click();
    await form.getByRole('alert').getByText('Resolution title is required').waitFor();
    await form.getByLabel('Title *').fill('  ');
    await form.getByRole('button', { name: 'Add Resolution' }).click();
    await form.getByRole('alert').getByText('Resolution title is required').waitFor();
    await form.getByLabel('Title *').fill('Draft');
    await form.getByRole('button', { name: 'Add Resolution' }).click();
    await form.getByRole('alert').getByText('Resolution date is required').waitFor();
    await form.locator('#resolution-date-error', { hasText: 'Resolution date is required' }).waitFor();
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });

    await add('Approval of Annual Budget 2025', '2025-02-10', 'Approved', 'The budget is approved.');
    await add('Appointment of Auditors', '2025-02-11', 'Pending', '');
    await add('Dividend payout', '2023-06-30', 'Executed', 'Interim dividend.');

    await page.getByRole('button', { name: 'Expand All' }).click();
    const titles = () => page.locator('[data-role="resolution-title"]').allTextContents();
    expect(await titles()).toEqual(['Appointment of Auditors', 'Approval of Annual Budget 2025', 'Dividend payout']);
    const card = (status: string) => page.locator(`button[data-status="${status}"]`);
    expect(await card('Approved').textContent()).toContain('1');

    await card('Approved').click();
    expect(await titles()).toEqual(['Approval of Annual Budget 2025']);
    await snap('resolutions-filtered');
    // A search that excludes every approved resolution shows the filter card; Clear filter
    // keeps the search.
    await search('dividend');
    await page.getByText('No resolutions match your filter').waitFor();
    await page.getByRole('button', { name: 'Clear filter' }).click();
    expect(await titles()).toEqual(['Dividend payout']);
    await search('');
    await card('Pending').click();
    await card('Pending').click();
    expect(await titles()).toHaveLength(3);

    // Edit the status, then export the approved one from its details.
    await page.locator('li', { hasText: 'Appointment of Auditors' }).getByRole('button', { name: 'Edit' }).click();
    const edit = page.getByRole('dialog', { name: 'Edit Resolution' });
    await edit.getByLabel('Status').selectOption('Rejected');
    await edit.getByRole('button', { name: 'Save Changes' }).click();
    await edit.waitFor({ state: 'detached' });
    await expect.poll(() => card('Rejected').textContent()).toContain('1');

    await page
      .locator('li', { hasText: 'Approval of Annual Budget 2025' })
      .getByRole('button', { name: 'View' })
      .click();
    const details = page.getByRole('dialog', { name: 'Approval of Annual Budget 2025' });
    await details.getByText('Monday, February 10, 2025').waitFor();
    await snap('resolutions-details');
    await details.getByRole('button', { name: 'Export PDF' }).click();
    await waitForSavedPdf('Resolution_Approval_of_Annual_Budget_2025.pdf');
    await details.getByRole('button', { name: 'Close', exact: true }).click();

    await page.locator('li', { hasText: 'Dividend payout' }).getByRole('button', { name: 'Delete' }).click();
    await answerConfirmation(page, true);
    await expect.poll(() => page.locator('[data-year]').count()).toBe(1);
    const stored = await core<Array<{ title: string; status: string }>>('list_resolutions', { corporationId });
    expect(stored.map((r) => [r.title, r.status])).toEqual([
      ['Appointment of Auditors', 'Rejected'],
      ['Approval of Annual Budget 2025', 'Approved'],
    ]);
    await snap('resolutions-list');
  });
});
