// The settings screen under failure, in Chromium against `quillstack --serve`: a chosen request
// answered with an error is told to the user and never shown as done, a backup the import would
// refuse is never written, and an incomplete restore still loads the restored records.
import { statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import type { Browser, Page, Route } from 'playwright-core';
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
import { answerConfirmation, callsSent, finishedFiles, pageSettled, tempDir } from './support';

const PASSWORD = 'minute book passphrase';
const HASH = currentFormHash(PASSWORD, 600000);
const LIMIT = 50 * 1024 * 1024;
const FILE_BYTES = 5 * 1024 * 1024;

// Answers the matching calls of a command with an error text, as a failing core would.
async function failCommand(page: Page, command: string, matches: (args: Record<string, unknown>) => boolean) {
  await page.route(`**/invoke/${command}`, (route: Route) => {
    const args = route.request().postDataJSON() as Record<string, unknown>;
    if (matches(args)) return route.fulfill({ status: 400, contentType: 'text/plain', body: 'disk I/O error' });
    return route.continue();
  });
}

const lockRecordWith = (args: Record<string, unknown>, check: (value: Record<string, unknown>) => boolean) =>
  args.key === 'lock_settings' && typeof args.value === 'object' && check(args.value as Record<string, unknown>);

describe.skipIf(!binary)('settings under failure', () => {
  let browser: Browser;
  let served: Served;
  let page: Page;
  let corporationId: string;
  const dialogs: string[] = [];
  // The answer the next confirmation question gets.

  const saveDir = () => join(served.home, 'saved');
  const saved = () => finishedFiles(saveDir());
  const storedLock = () => served.call<Record<string, unknown>>('get_setting', { key: 'lock_settings' });
  const securityAlert = () => page.locator('[data-section="security"] [role="alert"]');

  async function openSettings() {
    await page.click('[data-nav="settings"]');
    await page.waitForSelector('[data-screen="settings"]');
  }

  beforeAll(async () => {
    browser = await launchBrowser();
    served = await serve();
    corporationId = (await createCorporation(served, 'Zeta Minerals', 'ZM-6')).id;
    await served.call('set_setting', {
      key: 'lock_settings',
      value: { passwordHash: HASH, autoLockMinutes: 5, lastActivity: Date.now(), manuallyLocked: false },
    });
    page = await openPage(browser, served);
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.accept();
    });
    await page.waitForSelector('[data-screen="dashboard"]');
    await openSettings();
  });

  // Each case starts with every request answered and no dialog open.
  afterEach(async () => {
    await page.unrouteAll();
    await page.keyboard.press('Escape');
  });

  afterAll(async () => {
    await browser?.close();
    served?.stop();
  });

  it('puts the automatic-lock selector back on the stored period when its save fails', async () => {
    await failCommand(page, 'set_setting', (args) => lockRecordWith(args, (v) => v.autoLockMinutes === 15));
    const selector = page.locator('[data-section="security"] select').first();
    expect(await selector.inputValue()).toBe('5');
    await selector.selectOption('15');
    await expect
      .poll(() => securityAlert().allTextContents())
      .toEqual(['Failed to save the automatic lock period. The stored period is shown.']);
    expect(await selector.inputValue()).toBe('5');
    expect(await storedLock()).toMatchObject({ autoLockMinutes: 5, passwordHash: HASH });

    // A save that goes through clears the message.
    await selector.selectOption('30');
    await expect.poll(async () => (await storedLock()).autoLockMinutes).toBe(30);
    await expect.poll(() => securityAlert().count()).toBe(0);
  });

  it('tells a failed password save and a failed disable of the lock', async () => {
    await failCommand(page, 'set_setting', (args) =>
      lockRecordWith(args, (v) => v.passwordHash !== HASH || v.passwordHash === null),
    );
    await page.getByRole('button', { name: 'Change', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Password', { exact: true }).fill('another passphrase');
    await dialog.getByLabel('Confirm Password').fill('another passphrase');
    await dialog.getByRole('button', { name: 'Save Password' }).click();
    await expect
      .poll(() => dialog.getByRole('alert').allTextContents())
      .toEqual(['Failed to save the password. The lock settings are unchanged.']);
    await dialog.getByRole('button', { name: 'Cancel' }).click();

    await page.getByRole('button', { name: 'Disable', exact: true }).click();
    dialogs.push(await answerConfirmation(page, true));
    await expect
      .poll(() => securityAlert().allTextContents())
      .toEqual(['Failed to disable the lock screen. The password is still set.']);
    expect(await page.getByTestId('lock-status').textContent()).toBe('Enabled');
    expect((await storedLock()).passwordHash).toBe(HASH);
  });

  it('tells a failed audit-log export', async () => {
    await failCommand(page, 'save_file', () => true);
    await page
      .getByRole('button', { name: /Audit Log/ })
      .first()
      .click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Export' }).click();
    await expect.poll(() => dialog.getByRole('alert').allTextContents()).toEqual(['Failed to export the audit log']);
    await dialog.getByRole('button', { name: 'Close audit log' }).click();
  });

  it('refuses before writing a backup larger than the import takes, and offers the text-only one', async () => {
    // Eight documents, each with an attached PDF of the 5 MiB limit: about 56 MB of file data.
    const pdf = Buffer.alloc(FILE_BYTES, 0x20);
    pdf.write('%PDF-1.4\n');
    const fileData = `data:application/pdf;base64,${pdf.toString('base64')}`;
    for (let n = 1; n <= 8; n += 1) {
      await served.call('create_document', {
        input: {
          corporationId,
          name: `Scanned register ${n}`,
          content: `Register page ${n}`,
          category: 'Other',
          fileData,
          fileType: 'application/pdf',
          fileName: `register-${n}.pdf`,
          fileSize: FILE_BYTES,
        },
      });
    }
    expect(saved()).toEqual([]);
    const tooLarge =
      /^This backup would be (\d+\.\d) MB, more than the 50 MB that Import accepts, so it was not saved\. A text-only backup leaves the uploaded files out: after a restore from it, the attached files of your documents will be missing\. Export a text-only backup instead\?$/;

    dialogs.length = 0;
    const saves = callsSent(page, 'save_file');
    await page.getByRole('button', { name: 'Export JSON' }).click();
    dialogs.push(await answerConfirmation(page, false));
    const [, size] = tooLarge.exec(dialogs[0]) ?? [];
    expect(Number(size)).toBeGreaterThan(LIMIT / 1024 / 1024);
    // A save after the refusal would have been asked for by the end of a round trip begun after it.
    await pageSettled(page);
    expect(saves()).toBe(0);
    expect(saved()).toEqual([]);

    // The encrypted export is refused the same way, and its dialog stays open.
    await page.getByRole('button', { name: 'Encrypted Export' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Password', { exact: true }).fill(PASSWORD);
    await dialog.getByLabel('Confirm Password').fill(PASSWORD);
    await dialog.getByRole('button', { name: 'Create Backup' }).click();
    dialogs.push(await answerConfirmation(page, false));
    expect(dialogs[1]).toMatch(tooLarge);
    await pageSettled(page);
    expect(saves()).toBe(0);
    expect(saved()).toEqual([]);
    expect(await dialog.getByRole('button', { name: 'Create Backup' }).isVisible()).toBe(true);
    await dialog.getByRole('button', { name: 'Cancel' }).click();

    // Taking the offer saves the backup without the files, which the import accepts.
    await page.getByRole('button', { name: 'Export JSON' }).click();
    dialogs.push(await answerConfirmation(page, true));
    await expect.poll(saved, { timeout: 30_000 }).toHaveLength(1);
    const [name] = saved();
    expect(name).toMatch(/^quillstack-backup-text-only-\d{4}-\d{2}-\d{2}\.json$/);
    expect(statSync(join(saveDir(), name)).size).toBeLessThan(LIMIT);
  }, 240_000);

  it('loads the data again after a restore whose counts differ', async () => {
    const backup = await served.call<{ documents: unknown[] }>('export_backup', { includeFiles: false });
    const documents = backup.documents.length;
    const file = join(tempDir('incomplete'), 'backup.json');
    writeFileSync(file, JSON.stringify(backup));
    // The restore commits; its answer reports one document short.
    await page.route('**/invoke/import_from_localstorage', async (route) => {
      const answer = (await (await route.fetch()).json()) as Record<string, number>;
      await route.fulfill({ json: { ...answer, documents: answer.documents - 1 } });
    });
    dialogs.length = 0;
    const reloaded = page.waitForEvent('load', { timeout: 30_000 });
    await page.getByTestId('import-json-input').setInputFiles(file);
    dialogs.push(await answerConfirmation(page, true));
    await reloaded;
    expect(dialogs).toEqual([
      'This will replace all existing data. Are you sure you want to continue?',
      `Restore incomplete: documents: expected ${documents}, restored ${documents - 1}`,
    ]);
  });
});
