// One set of steps in both engines: Debian's Chromium against `quillstack --serve`, and the
// program's own WebKitGTK window (its custom scheme, policy and script-message bridge) driven
// by WebKitWebDriver under Xvfb. The steps build on each other from an empty data folder.
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { spawnSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  button,
  byId,
  callInPage,
  confirmInPage,
  dialog,
  expectReload as expectPageReload,
  expectReloadBy,
  nav,
  q,
  haveWebDriver,
  poll,
  startChromium,
  startWebDriver,
  startWindow,
  windowDisplay,
  windowSession,
  type DriverProcess,
  type Engine,
  type EngineName,
  recordButton,
} from './engines';
import { binary, tempDir } from './support';

// The window's steps run at a real engine's pace, the backups at several seconds each.
vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const MiB = 1024 * 1024;
const PASSWORD = 'minute book passphrase';
const CORPORATION = 'Maple Leaf Holdings Inc.';

const heading = (text: string) => `//h1[normalize-space(.)=${q(text)}]`;

// A PDF-like file of exactly `size` bytes, different for each seed.
function pdfBytes(size: number, seed: number): Buffer {
  const head = Buffer.from(`%PDF-1.4\n% seed ${seed}\n`);
  const tail = Buffer.from('\n%%EOF\n');
  const body = Buffer.alloc(size - head.length - tail.length);
  for (let i = 0; i < body.length; i++) body[i] = 0x20 + ((i * 31 + seed * 7) % 90);
  return Buffer.concat([head, body, tail]);
}

const sha256 = (bytes: Buffer | string) => createHash('sha256').update(bytes).digest('hex');

const localDate = () => {
  const now = new Date();
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
};

const display = windowDisplay();

const engines: EngineName[] = ['chromium', 'webkitgtk'];

describe.skipIf(!binary).each(engines)('the interface in %s', (name) => {
  let engine: Engine;
  let corporationId = '';
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
  const waitFor = async (xpath: string, timeout?: number) => {
    try {
      await poll(
        () => engine.count(xpath),
        (n) => n > 0,
        timeout,
      );
    } catch (error) {
      const text = await engine.evaluate<string>(`return document.body.innerText.slice(0, 1500);`);
      throw new Error(`${String(error)}: ${xpath}\n--- page ---\n${text}`);
    }
  };
  const waitGone = (xpath: string, timeout?: number) =>
    poll(
      () => engine.count(xpath),
      (n) => n === 0,
      timeout,
    );

  // A file in the save folder once its size has settled.
  const saved = async (file: string, timeout = 60_000): Promise<Buffer> => {
    const path = join(engine.saveDir, file);
    let last = -1;
    await poll(
      () => {
        const before = last;
        last = existsSync(path) ? statSync(path).size : -1;
        return last > 0 && last === before;
      },
      (settled) => settled,
      timeout,
    );
    return readFileSync(path);
  };

  const expectReload = () => expectPageReload(engine);

  const openSettings = async () => {
    await engine.click(nav('settings'));
    await waitFor(button('Export JSON'));
  };

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
  }, 120_000);
  afterAll(async () => {
    await engine?.close();
  });

  it.skipIf(skip)('starts with the welcome dialog and creates the first corporation', async () => {
    const welcome = dialog('Welcome to QuillStack');
    await waitFor(welcome);
    // The dialog puts the focus on its first field once it has opened: type only after that.
    await poll(
      () => engine.evaluate<string | undefined>(`return document.activeElement?.id;`),
      (id) => id === 'welcome-name',
    );
    await engine.fill(byId('welcome-name'), CORPORATION);
    await engine.fill(byId('welcome-registration'), 'BC1234567');
    await engine.select(byId('welcome-jurisdiction'), 'Ontario');
    await engine.click(button('Create & Start', welcome));
    await waitGone(welcome);
    const [corporation] = await call<{ id: string; name: string; jurisdiction: string }[]>('list_corporations');
    expect(corporation).toMatchObject({ name: CORPORATION, jurisdiction: 'Ontario, Canada' });
    corporationId = corporation.id;
    expect(await call('get_setting', { key: 'onboarding_completed' })).toBe(true);
  });

  it.skipIf(skip)('adds directors and holdings through the screens', async () => {
    await engine.click(nav('directors'));
    await waitFor(heading('Directors & Officers'));
    for (const [director, position, appointed] of [
      ['Aster Lee', 'Secretary', '2019-11-04'],
      ['Birch Patel', 'President', '2021-03-15'],
    ]) {
      await engine.click(`(${button('Add Director')})[1]`);
      const form = dialog('Add Director');
      await waitFor(form);
      await engine.fill(byId('director-name'), director);
      await engine.select(byId('director-position'), position);
      await engine.fill(byId('director-appointed'), appointed);
      await engine.click(button('Add Director', form));
      await waitGone(form);
    }
    // The typed dates are stored as typed.
    const directors = await call<{ name: string; position: string; status: string; appointmentDate: string }[]>(
      'list_directors',
      { corporationId },
    );
    expect(directors.map((d) => [d.name, d.position, d.status, d.appointmentDate])).toEqual([
      ['Aster Lee', 'Secretary', 'Active', '2019-11-04'],
      ['Birch Patel', 'President', 'Active', '2021-03-15'],
    ]);

    await engine.click(nav('captable'));
    await waitFor(heading('Cap Table'));
    for (const [holder, shares] of [
      ['Aster Lee', '100'],
      ['Birch Patel', '300'],
    ]) {
      await engine.click(`(${button('Add Shareholder')})[1]`);
      await waitFor(byId('holding-name'));
      await engine.fill(byId('holding-name'), holder);
      await engine.fill(byId('holding-shares'), shares);
      await engine.click(button('Add'));
      await waitFor(`//*[@data-testid="holdings-table"]//tr[contains(., ${q(holder)})]`);
    }
    const ownership = () =>
      engine.evaluate<string[][]>(
        `return [...document.querySelectorAll('[data-testid="holdings-table"] tbody tr')].map((row) =>
           [row.children[0].textContent, row.children[3].textContent]);`,
      );
    expect(await poll(ownership, (rows) => rows.length === 2)).toEqual([
      ['Aster Lee', '25.00%'],
      ['Birch Patel', '75.00%'],
    ]);
    const ledger = await call<{ transactionType: string; shareholderName: string }[]>('list_share_transactions', {
      corporationId,
    });
    expect(ledger.map((t) => t.shareholderName).sort()).toEqual(['Aster Lee', 'Birch Patel']);
  });

  it.skipIf(skip)('uploads a 5 MiB attachment, verifies it and saves it back unchanged', async () => {
    const file = join(tempDir('upload'), 'minutes-2024.pdf');
    const bytes = pdfBytes(5 * MiB, 1);
    writeFileSync(file, bytes);

    await engine.click(nav('documents'));
    await engine.click(button('Upload File'));
    const upload = dialog('Upload File');
    await waitFor(upload);
    await engine.upload(`${upload}//input[@type="file"]`, file);
    await waitFor(`${upload}//*[normalize-space(.)="minutes-2024.pdf"]`);
    // The screen reads the file after showing its name, its Upload disabled until the read has
    // finished: the click waits until it is enabled, and the dialog closes once the file is stored.
    await engine.click(button('Upload', upload));
    await waitGone(upload, 60_000);

    const [document] = await call<
      { id: string; name: string; fileSize: number; fileName: string; fileData: string; hash: string }[]
    >('list_documents', { corporationId });
    expect(document).toMatchObject({ name: 'minutes-2024', fileSize: 5 * MiB, fileName: 'minutes-2024.pdf' });
    expect(sha256(Buffer.from(document.fileData.split(',')[1], 'base64'))).toBe(sha256(bytes));
    expect(await call('verify_document', { id: document.id })).toBe(true);

    // Opening it verifies the stored hash on screen; the download writes the same bytes.
    await engine.click(`//*[@data-folder="Uploaded Files"]`);
    await engine.click(`//*[@data-document="minutes-2024"]`);
    await waitFor(`//*[contains(normalize-space(.), "SHA-256 Verified")]`);
    await engine.click(button('Download File'));
    expect(sha256(await saved('minutes-2024.pdf'))).toBe(sha256(bytes));
  });

  it.skipIf(skip)('saves every PDF report', async () => {
    await call('create_meeting', {
      input: { corporationId, date: '2024-06-30', attendees: 'Aster Lee, Birch Patel', summary: 'Annual meeting' },
    });
    await call('create_resolution', {
      input: {
        corporationId,
        date: '2024-07-01',
        title: 'Approval of Budget',
        description: 'Approved.',
        status: 'Approved',
      },
    });
    await call('create_document', {
      input: { corporationId, name: 'Bylaws', content: 'BY-LAWS\n\n1. Quorum: two directors.', category: 'Governance' },
    });
    // The screens read their lists at start: load them again.
    await expectReload();

    const pdf = async (file: string) => expect((await saved(file)).subarray(0, 5).toString()).toBe('%PDF-');

    await engine.click(nav('directors'));
    await engine.click(button('Export PDF'));
    await pdf(`${CORPORATION}_Directors.pdf`);

    await engine.click(nav('captable'));
    await engine.click(button('Export PDF'));
    await pdf(`${CORPORATION}_CapTable.pdf`);

    await engine.click(nav('minutes'));
    await engine.click(button('Export PDF'));
    await pdf(`${CORPORATION}_Meetings.pdf`);
    await engine.click(button('Expand All'));
    await engine.click(recordButton('View'));
    await engine.click(button('Export PDF', dialog('Meeting Minutes')));
    await engine.click(button('Close', dialog('Meeting Minutes')));

    await engine.click(nav('resolutions'));
    await engine.click(button('Export PDF'));
    await engine.click(button('Expand All'));
    await engine.click(recordButton('View'));
    await engine.click(button('Export PDF', dialog('Approval of Budget')));
    await pdf('Resolution_Approval_of_Budget.pdf');
    await engine.click(button('Close', dialog('Approval of Budget')));

    await engine.click(nav('documents'));
    await engine.click(`//*[@data-folder="Governance"]`);
    await engine.click(`//*[@data-document="Bylaws"]`);
    await engine.click(button('Export PDF'));

    await openSettings();
    await engine.click(button('Export Summary PDF'));

    // One file per report, each a PDF.
    const pdfs = () => readdirSync(engine.saveDir).filter((f) => f.endsWith('.pdf') && f !== 'minutes-2024.pdf');
    const files = await poll(pdfs, (list) => list.length === 8, 60_000);
    for (const file of files) await pdf(file);
  });

  it.skipIf(skip)(
    'exports and restores a plain and an encrypted backup of about 45 MiB',
    async () => {
      // Five more attachments of 5 MiB and one of 3 MiB, each made in the page and sent as one call.
      // The body's bytes repeat every 90: one run of them is copied on, doubling, to the end.
      for (let seed = 2; seed <= 7; seed++) {
        await engine.evaluate(
          `const [corporationId, seed, size] = args;
         const head = '%PDF-1.4\\n% seed ' + seed + '\\n', tail = '\\n%%EOF\\n';
         const bytes = new Uint8Array(size);
         bytes.set(new TextEncoder().encode(head));
         const bodyEnd = size - tail.length;
         for (let i = 0; i < 90; i++) bytes[head.length + i] = 0x20 + ((i * 31 + seed * 7) % 90);
         for (let run = 90; head.length + run < bodyEnd; run *= 2)
           bytes.copyWithin(head.length + run, head.length, Math.min(head.length + run, bodyEnd - run));
         bytes.set(new TextEncoder().encode(tail), bodyEnd);
         const fileData = await new Promise((resolve, reject) => {
           const reader = new FileReader();
           reader.onload = () => resolve(reader.result);
           reader.onerror = () => reject(reader.error);
           reader.readAsDataURL(new Blob([bytes], { type: 'application/pdf' }));
         });
         const { invoke } = await import('/assets/bridge.js');
         await invoke('create_document', { input: {
           corporationId, name: 'Attachment ' + seed, content: '', category: 'Uploaded Files',
           templateType: 'Uploaded File', fileData,
           fileType: 'application/pdf', fileName: 'attachment-' + seed + '.pdf', fileSize: size } });`,
          [corporationId, seed, seed === 7 ? 3 * MiB : 5 * MiB],
        );
      }
      // The documents' ids and names, or one document's file: the rest of the files (some
      // 45 MiB) stay in the page, not copied out on each look.
      const listInPage = <T>(answer: string, ...more: unknown[]) =>
        engine.evaluate<T>(
          `const { invoke } = await import('/assets/bridge.js');
           const documents = await invoke('list_documents', { corporationId: args[0] });
           ${answer}`,
          [corporationId, ...more],
        );
      const documentList = () =>
        listInPage<{ id: string; name: string }[]>('return documents.map(({ id, name }) => ({ id, name }));');
      const documentNames = async () => (await documentList()).map((d) => d.name).sort();
      const before = await documentNames();
      expect(before).toHaveLength(8);
      await expectReload();
      await openSettings();

      await engine.click(button('Export JSON'));
      const plainName = `quillstack-backup-${localDate()}.json`;
      const plain = await saved(plainName, 120_000);
      expect(plain.length).toBeGreaterThan(40 * MiB);
      expect(plain.length).toBeLessThan(50 * MiB);
      const backup = JSON.parse(plain.toString('utf8')) as { documents: { fileData: string | null }[] };
      expect(backup.documents).toHaveLength(8);

      // A change, then the restore brings the backup's records back.
      const [attachment] = (await documentList()).filter((d) => d.name === 'Attachment 2');
      await call('delete_document', { id: attachment.id });
      engine.dialogs.length = 0;
      await expectReloadBy(engine, async () => {
        await engine.upload('//input[@data-testid="import-json-input"]', join(engine.saveDir, plainName));
        await confirmInPage(engine);
      });
      expect(engine.dialogs).toHaveLength(1);
      expect(await documentNames()).toEqual(before);
      const restored = await listInPage<string>(
        'return documents.find((d) => d.name === args[1]).fileData;',
        'Attachment 2',
      );
      expect(sha256(Buffer.from(restored.split(',')[1], 'base64'))).toBe(sha256(pdfBytes(5 * MiB, 2)));

      // The encrypted form: its Base64 envelope is a third larger than the plain backup, and the
      // import takes files up to 50 MiB, so two attachments go first.
      for (const document of await documentList()) {
        if (document.name === 'Attachment 6' || document.name === 'Attachment 7') {
          await call('delete_document', { id: document.id });
        }
      }
      const kept = await documentNames();
      expect(kept).toHaveLength(6);
      await expectReload();
      await openSettings();
      await engine.click(button('Encrypted Export'));
      await engine.fill(byId('settings-password'), PASSWORD);
      await engine.fill(byId('settings-password-confirm'), PASSWORD);
      await engine.click(button('Create Backup'));
      const encryptedName = `quillstack-backup-${localDate()}.qsbak`;
      const encrypted = await saved(encryptedName, 180_000);
      expect(encrypted.length).toBeGreaterThan(40 * MiB);
      expect(encrypted.length).toBeLessThan(50 * MiB);
      expect(JSON.parse(encrypted.toString('utf8'))).toMatchObject({ format: 'quillstack-encrypted-backup' });
      await waitGone('//*[@role="dialog"]', 60_000);

      await call('delete_corporation', { id: corporationId });
      expect(await call('list_corporations')).toEqual([]);
      await engine.upload('//input[@data-testid="import-encrypted-input"]', join(engine.saveDir, encryptedName));
      await waitFor(button('Decrypt & Import'));
      await engine.fill(byId('settings-password'), PASSWORD);
      await expectReloadBy(engine, () => engine.click(button('Decrypt & Import')), { timeout: 180_000 });
      expect((await call<{ id: string }[]>('list_corporations')).map((c) => c.id)).toEqual([corporationId]);
      expect(await documentNames()).toEqual(kept);
    },
    600_000,
  );

  it.skipIf(skip)('switches to Arabic and back', async () => {
    await openSettings();
    const direction = () =>
      engine.evaluate<(string | null)[]>(
        `return [localStorage.getItem('quillstack_language'), document.documentElement.dir];`,
      );
    await engine.click(`//button[.//*[normalize-space(.)="العربية"]]`);
    expect(await poll(direction, ([code]) => code === 'ar')).toEqual(['ar', 'rtl']);
    await waitGone(button('Export JSON'));
    await engine.click(`//button[.//*[normalize-space(.)="English"]]`);
    expect(await poll(direction, ([code]) => code === 'en')).toEqual(['en', 'ltr']);
    await waitFor(button('Export JSON'));
  });

  it.skipIf(skip)('locks and unlocks with a password', async () => {
    await openSettings();
    await engine.click(button('Enable'));
    await engine.fill(byId('settings-password'), PASSWORD);
    await engine.fill(byId('settings-password-confirm'), PASSWORD);
    await engine.click(button('Save Password', '//*[@role="dialog"]'));
    await waitFor(`//*[@data-testid="lock-status"][contains(., "Enabled")]`);

    // A half-typed document name, not saved, that the lock must not throw away.
    const draft = 'Unsaved resolution draft';
    await engine.click(nav('templates'));
    await waitFor('//*[@data-template]');
    await engine.click('(//*[@data-template])[1]');
    await engine.fill(byId('template-document-name'), draft);

    await engine.click('//button[@data-lock-button]');
    await waitFor('//*[@data-lock-screen]');
    // The screens are covered, not shown: inert, hidden from assistive technology, not drawn.
    expect(
      await engine.evaluate<[boolean, string | null, boolean]>(
        `const screens = document.querySelector('[data-screens]');
         return [screens.inert, screens.getAttribute('aria-hidden'), document.body.innerText.includes(${q(CORPORATION)})];`,
      ),
    ).toEqual([true, 'true', false]);
    await engine.fill(byId('lock-password'), `${PASSWORD}!`);
    await engine.click('//button[@data-lock-submit]');
    await waitFor('//*[@data-lock-screen]//*[@role="alert"]');
    await engine.fill(byId('lock-password'), PASSWORD);
    await engine.click('//button[@data-lock-submit]');
    await waitGone('//*[@data-lock-screen]');
    await waitFor(nav('dashboard'));
    expect(await engine.evaluate<string>(`return document.getElementById('template-document-name').value;`)).toBe(
      draft,
    );
  });

  it.skipIf(skip)(
    'keeps local storage and the records across a restart',
    async () => {
      await openSettings();
      await engine.click(`//button[.//*[normalize-space(.)="Français"]]`);
      const stored = () => engine.evaluate<string | null>(`return localStorage.getItem('quillstack_language');`);
      expect(await poll(stored, (v) => v === 'fr')).toBe('fr');
      await engine.restart();
      await waitFor(`${nav('settings')}[normalize-space(.)="Paramètres"]`, 60_000);
      expect(await stored()).toBe('fr');
      expect(
        await engine.evaluate<string | null>(`return localStorage.getItem('quillstack_selected_corporation');`),
      ).toBe(corporationId);
      expect((await call<{ name: string }[]>('list_corporations')).map((c) => c.name)).toEqual([CORPORATION]);
      // The password set before the restart still guards the lock screen.
      await engine.click('//button[@data-lock-button]');
      await engine.fill(byId('lock-password'), PASSWORD);
      await engine.click('//button[@data-lock-submit]');
      await waitGone('//*[@data-lock-screen]');
    },
    180_000,
  );
});

describe.skipIf(!binary || !haveWebDriver)('driving the window', () => {
  // The programs a driver started, ended by their process ids.
  const endChildren = (driver: DriverProcess) => {
    const children = spawnSync('pgrep', ['-P', String(driver.child.pid)], { encoding: 'utf8' }).stdout;
    for (const pid of children.split('\n').filter(Boolean)) process.kill(Number(pid), 'SIGTERM');
    driver.child.kill('SIGTERM');
  };

  it('hands the session the real window only in the automation mode', async () => {
    const home = tempDir('driven');
    const driver = await startWebDriver(display(), home);
    try {
      const session = await windowSession(driver, ['--automation', '--save-dir', join(home, 'saved')]);
      expect(session.capabilities).toMatchObject({ browserName: 'QuillStack', browserVersion: '1.0.2' });
      expect(await session.getUrl()).toBe('quillstack://localhost/index.html');
      await session.deleteSession();
    } finally {
      endChildren(driver);
    }
  });

  it('refuses a WebDriver session to a normal start, and --automation without the driver', async () => {
    const home = tempDir('refused');
    const driver = await startWebDriver(display(), home);
    try {
      await expect(windowSession(driver, [], 20_000)).rejects.toThrow();
      // The program did start, as a normal window: its database is there.
      const dataDirs = readdirSync(join(home, 'data'));
      expect(dataDirs.some((dir) => existsSync(join(home, 'data', dir, 'quillstack.db')))).toBe(true);
    } finally {
      endChildren(driver);
    }

    const run = spawnSync(binary, ['--automation'], {
      env: { ...process.env, DISPLAY: display(), XDG_DATA_HOME: join(home, 'alone') },
      encoding: 'utf8',
    });
    expect(run.status).toBe(2);
    expect(run.stderr).toBe('--automation is only for a start by WebKitWebDriver\n');
    expect(existsSync(join(home, 'alone'))).toBe(false);
  }, 60_000);
});
