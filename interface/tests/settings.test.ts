// The settings screen's backups and fresh start in Chromium, against `quillstack --serve`
// with a save folder standing in for the save dialog.
import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { answerConfirmation, binary, startLoopback, tempDir, type LoopbackServer } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';
const PASSWORD = 'minute book passphrase';
const DECRYPTION_FAILED = 'Decryption failed. Wrong password or corrupted file.';

const localDate = () => {
  const now = new Date();
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
};

describe.skipIf(!binary)('settings: backups and fresh start', () => {
  let server: LoopbackServer;
  let browser: BrowserContext;
  let page: Page;

  // One command through the page's own call object.
  const call = <T>(command: string, args: Record<string, unknown> = {}) =>
    page.evaluate<T>(`(async () => {
      const { invoke } = await import('/assets/bridge.js');
      return invoke(${JSON.stringify(command)}, ${JSON.stringify(args)});
    })()`);

  const savedFiles = () => readdirSync(server.saveDir).sort();

  async function openSettings() {
    await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
    await page.getByRole('heading', { name: 'Data Management' }).waitFor();
  }

  // Runs an action that ends in the page reloading, and waits for the settings screen again.
  async function expectReload(action: () => Promise<unknown>, timeout = 30_000) {
    const loaded = page.waitForEvent('load', { timeout });
    await action();
    await loaded;
    await openSettings();
  }

  async function seed() {
    const corporation = await call<{ id: string }>('create_corporation', {
      input: {
        name: 'Northwind Holdings Ltd.',
        registrationNumber: 'BC1234567',
        incorporationDate: '2020-03-01',
        jurisdiction: 'British Columbia',
      },
    });
    await call('create_director', {
      input: {
        corporationId: corporation.id,
        name: 'Ada Byron',
        position: 'President',
        appointmentDate: '2021-01-15',
        status: 'Active',
      },
    });
    await call('create_meeting', {
      input: { corporationId: corporation.id, date: '2024-06-30', attendees: 'Ada Byron', summary: 'Annual meeting' },
    });
    await call('create_recurring_event', {
      input: { name: 'Annual return', month: 3, day: 31, description: 'File it' },
    });
    return corporation.id;
  }

  const directorNames = async (corporationId: string) =>
    (await call<{ name: string }[]>('list_directors', { corporationId })).map((d) => d.name);

  beforeAll(async () => {
    server = await startLoopback();
    browser = await chromium.launchPersistentContext(tempDir('chromium'), {
      executablePath: chromiumPath,
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    page = await browser.newPage();
    // The replace question of a plain restore is answered yes.
    page.on('dialog', (dialog) => void dialog.accept());
    await page.goto(server.url);
    // Without corporations the welcome dialog would cover the screen.
    await call('set_setting', { key: 'onboarding_dismissed', value: true });
  });

  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
  });

  it('exports a plain backup and restores it after a change', async () => {
    const corporationId = await seed();
    await page.reload();
    await openSettings();

    await page.getByRole('button', { name: 'Export JSON' }).click();
    const name = `quillstack-backup-${localDate()}.json`;
    await expect.poll(savedFiles).toEqual([name]);
    const saved = readFileSync(join(server.saveDir, name), 'utf8');
    // The answer of the export, indented by two spaces; only its time differs from a new one.
    const fresh = await call<{ backupMetadata: { exportedAt: string } }>('export_backup', { includeFiles: true });
    const savedBackup = JSON.parse(saved) as { backupMetadata: { exportedAt: string }; directors: unknown[] };
    const savedTime = savedBackup.backupMetadata.exportedAt;
    expect(saved).toBe(
      JSON.stringify({ ...fresh, backupMetadata: { ...fresh.backupMetadata, exportedAt: savedTime } }, null, 2),
    );
    expect(savedBackup.directors).toHaveLength(1);

    // A text-only choice is stored and named in the file.
    await page.getByRole('button', { name: 'Text Only' }).click();
    await expect.poll(() => call('get_setting', { key: 'includeFilesInExport' })).toBe(false);
    await page.getByRole('button', { name: 'Export JSON' }).click();
    await expect.poll(savedFiles).toContain(`quillstack-backup-text-only-${localDate()}.json`);

    const [director] = await call<{ id: string }[]>('list_directors', { corporationId });
    await call('delete_director', { id: director.id });
    expect(await directorNames(corporationId)).toEqual([]);

    await expectReload(async () => {
      await page.getByTestId('import-json-input').setInputFiles(join(server.saveDir, name));
      await answerConfirmation(page, true);
    });
    expect(await directorNames(corporationId)).toEqual(['Ada Byron']);
    // The include-files choice survives the restore and shows again.
    expect(await page.getByRole('button', { name: 'Text Only' }).getAttribute('aria-pressed')).toBe('true');

    // A file that is not a backup is refused with the screen's message, and nothing changes.
    const alerts: string[] = [];
    const onAlert = (dialog: { message(): string }) => alerts.push(dialog.message());
    page.on('dialog', onAlert);
    const bogus = join(tempDir('bogus'), 'list.json');
    writeFileSync(bogus, '[1, 2]');
    await page.getByTestId('import-json-input').setInputFiles(bogus);
    await expect.poll(() => alerts).toEqual(['Invalid QuillStack backup: expected a JSON object.']);
    page.off('dialog', onAlert);
    expect(await directorNames(corporationId)).toEqual(['Ada Byron']);
  });

  it('round-trips an encrypted backup, refusing a wrong password', async () => {
    for (const file of savedFiles()) rmSync(join(server.saveDir, file));
    const [corporation] = await call<{ id: string }[]>('list_corporations');

    await page.getByRole('button', { name: 'Encrypted Export' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Password', { exact: true }).fill('short');
    await dialog.getByLabel('Confirm Password').fill('short');
    await dialog.getByRole('button', { name: 'Create Backup' }).click();
    await expect.poll(() => dialog.getByRole('alert').textContent()).toBe('Password must be at least 12 characters');
    await dialog.getByLabel('Password', { exact: true }).fill(PASSWORD);
    await dialog.getByLabel('Confirm Password').fill(PASSWORD);
    await dialog.getByRole('button', { name: 'Create Backup' }).click();

    const name = `quillstack-backup-text-only-${localDate()}.qsbak`;
    await expect.poll(savedFiles).toEqual([name]);
    await dialog.waitFor({ state: 'detached' });
    const envelope: unknown = JSON.parse(readFileSync(join(server.saveDir, name), 'utf8'));
    expect(envelope).toMatchObject({ format: 'quillstack-encrypted-backup', version: 2, kdf: { iterations: 600000 } });
    expect(readFileSync(join(server.saveDir, name), 'utf8')).not.toContain('Ada Byron');

    await call('delete_corporation', { id: corporation.id });
    expect(await call('list_corporations')).toEqual([]);

    await page.getByTestId('import-encrypted-input').setInputFiles(join(server.saveDir, name));
    await expect.poll(() => dialog.getByRole('heading').textContent()).toBe('Decrypt Backup');
    expect(await dialog.textContent()).toContain(`Decrypt: ${name}`);
    await dialog.getByLabel('Password', { exact: true }).fill(PASSWORD + '!');
    await dialog.getByRole('button', { name: 'Decrypt & Import' }).click();
    await expect.poll(() => dialog.getByRole('alert').textContent()).toBe(DECRYPTION_FAILED);
    expect(await call('list_corporations')).toEqual([]);

    await dialog.getByLabel('Password', { exact: true }).fill(PASSWORD);
    await expectReload(() => dialog.getByRole('button', { name: 'Decrypt & Import' }).click());
    const restored = await call<{ id: string; name: string }[]>('list_corporations');
    expect(restored.map((c) => c.name)).toEqual(['Northwind Holdings Ltd.']);
    expect(await directorNames(restored[0].id)).toEqual(['Ada Byron']);
  });

  it('fresh start deletes every record and the audit trail, and keeps the settings', async () => {
    await call('set_setting', {
      key: 'lock_settings',
      value: { passwordHash: null, autoLockMinutes: 15, lastActivity: 1, manuallyLocked: false },
    });
    await page.getByRole('button', { name: 'Reset All Data' }).click();
    const dialog = page.getByRole('dialog');
    const confirm = dialog.getByRole('button', { name: 'Reset All Data' });
    await dialog.getByPlaceholder('DELETE').fill('delete ');
    expect(await confirm.isDisabled()).toBe(true);
    await dialog.getByPlaceholder('DELETE').fill('delete');
    expect(await dialog.getByPlaceholder('DELETE').inputValue()).toBe('DELETE');

    await expectReload(() => confirm.click());
    expect(await call('list_corporations')).toEqual([]);
    expect(await call('list_recurring_events')).toEqual([]);
    expect(await call('list_audit_logs', { limit: 500 })).toEqual([]);
    expect(await call('get_setting', { key: 'includeFilesInExport' })).toBe(false);
    expect(await call('get_setting', { key: 'lock_settings' })).toMatchObject({ autoLockMinutes: 15 });
    expect(await call('get_setting', { key: 'onboarding_dismissed' })).toBe(true);
  });

  it('fresh start wipes a store beyond the list cap with few calls in flight', async () => {
    // One corporation with 2,400 records, 1,000 more without any, and 1,001 recurring events.
    const backup = await call<Record<string, unknown[]>>('export_backup', { includeFiles: false });
    const corporation = (id: string, name: string) => ({
      id,
      name,
      registrationNumber: 'BC1',
      incorporationDate: '2020-01-01',
      jurisdiction: 'Ontario, Canada',
    });
    const big = crypto.randomUUID();
    backup.corporations = [corporation(big, 'Big Ltd.')];
    for (let i = 0; i < 1000; i++) backup.corporations.push(corporation(crypto.randomUUID(), `Small ${i}`));
    const each = (n: number, make: (i: number) => Record<string, unknown>) =>
      Array.from({ length: n }, (_, i) => ({ id: crypto.randomUUID(), corporationId: big, ...make(i) }));
    backup.directors = each(800, (i) => ({
      name: `D${i}`,
      position: 'Director',
      appointmentDate: '2021-01-01',
      status: 'Active',
    }));
    backup.meetings = each(800, (i) => ({ date: '2021-01-01', attendees: `A${i}`, summary: 's' }));
    backup.complianceItems = each(800, (i) => ({ requirement: `R${i}`, status: 'In Progress', dueDate: '2025-01-01' }));
    backup.recurringEvents = Array.from({ length: 1001 }, (_, i) => ({
      id: crypto.randomUUID(),
      name: `E${i}`,
      month: 1,
      day: 1,
      description: 'd',
    }));
    for (const key of [
      'resolutions',
      'documents',
      'documentVersions',
      'shareholdings',
      'officers',
      'shareTransactions',
    ])
      backup[key] = [];
    await call('import_from_localstorage', { data: backup });
    await page.reload();
    await openSettings();

    let inFlight = 0;
    let most = 0;
    const failed: string[] = [];
    const isDelete = (request: { url(): string }) => request.url().includes('/invoke/delete_');
    const started = (request: { url(): string }) => {
      if (isDelete(request)) most = Math.max(most, ++inFlight);
    };
    const ended = (request: { url(): string }) => {
      if (isDelete(request)) inFlight--;
    };
    const refused = (request: { url(): string; failure(): { errorText: string } | null }) => {
      ended(request);
      failed.push(request.failure()?.errorText ?? '');
    };
    page.on('request', started);
    page.on('requestfinished', ended);
    page.on('requestfailed', refused);
    try {
      await page.getByRole('button', { name: 'Reset All Data' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByPlaceholder('DELETE').fill('DELETE');
      // Thousands of deletes: on a loaded two-core machine this takes well over half a minute.
      await expectReload(() => dialog.getByRole('button', { name: 'Reset All Data' }).click(), 120_000);
    } finally {
      page.off('request', started);
      page.off('requestfinished', ended);
      page.off('requestfailed', refused);
    }
    expect(failed).toEqual([]);
    expect(most).toBeLessThanOrEqual(8);
    expect(await call('list_corporations')).toEqual([]);
    expect(await call('list_recurring_events')).toEqual([]);
    expect(await call('list_audit_logs', { limit: 500 })).toEqual([]);
    expect(await call('get_setting', { key: 'onboarding_dismissed' })).toBe(true);
  }, 180_000);

  it('shows the version and reports an update check the shell refuses', async () => {
    await expect.poll(() => page.getByTestId('app-version').textContent()).toContain('1.0.2');
    await page.getByRole('button', { name: 'Check for Updates' }).click();
    await expect.poll(() => page.getByTestId('update-status').textContent()).toBe('Failed to check for updates');
  });
});
