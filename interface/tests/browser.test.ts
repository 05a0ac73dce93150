// The interface in Debian's Chromium, served by `quillstack --serve`.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { enTranslation } from '../i18n/en';
import { frTranslation } from '../i18n/fr';
import { freePort, poll } from './engines';
import {
  binary,
  exited,
  pageScript,
  removeTempDirs,
  pageSettled,
  passwordLockRecord,
  roundTripAnswer,
  callCommand,
  startLoopback,
  tempDir,
  type LoopbackServer,
} from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';

describe.skipIf(!binary)('the interface in a browser', () => {
  let server: LoopbackServer;
  let browser: BrowserContext;
  let page: Page;
  let policy = '';
  // A command called through the page's own call object.
  const call = (command: string, args: Record<string, unknown>) =>
    page.evaluate<{ id: string }>(`(async () => {
      const { invoke } = await import('/assets/bridge.js');
      return invoke(${JSON.stringify(command)}, ${JSON.stringify(args)});
    })()`);

  beforeAll(async () => {
    server = await startLoopback();
    browser = await chromium.launchPersistentContext(tempDir('chromium'), {
      executablePath: chromiumPath,
      headless: true,
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    });
    page = await browser.newPage();
    const response = await page.goto(server.url);
    policy = response?.headers()['content-security-policy'] ?? '';
  });

  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
    if (server) await exited(server.child);
    removeTempDirs();
  });

  it('loads the page under its policy', async () => {
    expect(policy).toMatch(
      new RegExp(
        `^default-src 'self'; connect-src ${server.origin}; img-src 'self' data: blob:; ` +
          `style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; ` +
          `frame-src 'none'; base-uri 'none'; form-action 'none'; script-src 'self' 'sha256-[A-Za-z0-9+/]{43}='$`,
      ),
    );
    expect(await page.title()).toBe('QuillStack - Corporate Records Management');
    // The interface booted under that policy: its root rendered the dashboard.
    await page.waitForSelector('[data-screen="dashboard"]');
  });

  it('refuses a remote script, a frame and a connection elsewhere', async () => {
    const outcome = await page.evaluate(`(async () => {
      const seen = (window.policyViolations = []);
      document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
      const script = document.createElement('script');
      script.src = 'http://127.0.0.2:9/remote.js';
      const scriptResult = new Promise((r) => { script.onload = () => r('ran'); script.onerror = () => r('refused'); });
      document.head.append(script);
      const frame = document.createElement('iframe');
      frame.src = location.origin + '/index.html';
      document.body.append(frame);
      const fetchResult = await fetch('http://127.0.0.2:9/').then(() => 'connected', () => 'refused');
      return { script: await scriptResult, fetch: fetchResult };
    })()`);
    expect(outcome).toEqual({ script: 'refused', fetch: 'refused' });
    // The reports of the refusals are events of their own, which may come after the refusals.
    const seen = () => page.evaluate(`[...new Set(window.policyViolations)].sort()`);
    await expect.poll(seen).toEqual(['connect-src', 'frame-src', 'script-src-elem']);
  });

  it('round-trips commands through the call object; a rejection is a plain string', async () => {
    const answer = await page.evaluate(`(async () => { ${pageScript('round-trip.js')} })()`);
    expect(answer).toEqual(roundTripAnswer);
  });

  it('refuses calls without the token', async () => {
    const statuses = await page.evaluate(`(async () => {
      const post = (path, headers) => fetch(path, { method: 'POST', headers, body: '{"key":"k"}' }).then((r) => r.status);
      return [
        await post('/invoke/get_setting', {}),
        await post('/invoke/get_setting', { 'X-QuillStack-Token': '0'.repeat(64) }),
        await post('/shell/app.version', {}),
      ];
    })()`);
    expect(statuses).toEqual([401, 401, 401]);
  });

  // An address of an earlier start carries a token the server refuses, and one cut short carries
  // none: the page says so, in its language, and sends the user to the address the program
  // printed, not to their data.
  it.each([
    { address: `#token=${'0'.repeat(64)}`, table: enTranslation },
    { address: '#token=', table: enTranslation },
    { address: '', table: enTranslation },
    { address: '#token=', table: frTranslation },
    { address: '', table: frTranslation },
  ])('tells that the address "$address" is out of date', async ({ address, table }) => {
    const stale = await browser.newPage();
    const language = table === enTranslation ? 'en' : 'fr';
    try {
      await stale.addInitScript(`localStorage.setItem('quillstack_language', ${JSON.stringify(language)});`);
      await stale.goto(`${server.origin}/${address}`);
      const told = stale.locator('[data-lock-read-failed]');
      await told.waitFor();
      expect(await told.locator('h1').innerText()).toBe(table.lockScreen.addressOutOfDate);
      expect(await told.locator('p').innerText()).toBe(table.lockScreen.openPrintedAddress);
    } finally {
      await stale.evaluate(`localStorage.removeItem('quillstack_language');`);
      await stale.close();
    }
  });

  it('saves through the shell into the save folder without replacing a file', async () => {
    page.once('dialog', (dialog) => void dialog.accept());
    const answer = await page.evaluate(`(async () => {
      const { shell } = await import('/assets/bridge.js');
      const paths = [];
      for (const text of ['%PDF-first', '%PDF-second']) {
        const path = await shell.saveDialog('../report.pdf', 'PDF', ['pdf']);
        await shell.writeFile(path, new TextEncoder().encode(text));
        paths.push(path);
      }
      let refused;
      try { await shell.writeFile(paths[0], new Uint8Array([1])); } catch (e) { refused = e; }
      const asked = window.confirm('Go ahead?');
      return { paths, refused, confirmIsPromise: asked instanceof Promise, confirmed: await asked,
               version: await shell.version() };
    })()`);
    expect(answer).toEqual({
      paths: [join(server.saveDir, '_report.pdf'), join(server.saveDir, '_report (1).pdf')],
      refused: 'Only the file chosen in the last save dialog can be written',
      confirmIsPromise: true,
      confirmed: true,
      version: '1.0.2',
    });
    expect(readdirSync(server.saveDir).sort()).toEqual(['_report (1).pdf', '_report.pdf']);
    expect(readFileSync(join(server.saveDir, '_report.pdf'), 'utf8')).toBe('%PDF-first');
  });

  it("applies a corporation's eight lists together, so no screen shows it with part of its records", async () => {
    const corporation = await call('create_corporation', {
      input: {
        name: 'Early Ltd.',
        registrationNumber: '2',
        incorporationDate: '2020-01-01',
        jurisdiction: 'Ontario, Canada',
      },
    });
    const corporationId = corporation.id;
    await call('create_meeting', {
      input: { corporationId, date: '2024-06-30', attendees: 'Early Board', summary: 'Annual meeting' },
    });
    await call('create_director', {
      input: {
        corporationId,
        name: 'Held Director',
        position: 'Director',
        appointmentDate: '2021-01-15',
        status: 'Active',
      },
    });
    await page.evaluate((id) => localStorage.setItem('quillstack_selected_corporation', id), corporationId);
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/invoke/list_directors', async (route) => {
      await held;
      // Once the test has let go of the route, the held request is already answered.
      await route.continue().catch(() => undefined);
    });
    try {
      const meetings = page.waitForResponse('**/invoke/list_meetings');
      await page.reload();
      // While the directors are on their way, the meeting that has arrived is not shown either:
      // not once its list is in and the page has drawn since.
      await meetings;
      await pageSettled(page);
      expect(await page.locator('[data-recent-meeting]', { hasText: 'Early Board' }).count()).toBe(0);
      release();
      await page.locator('[data-recent-meeting]', { hasText: 'Early Board' }).waitFor();
      await page.click('[data-nav="directors"]');
      await page.locator('[data-screen="directors"]', { hasText: 'Held Director' }).waitFor();
    } finally {
      release();
      await page.unroute('**/invoke/list_directors');
      await page.click('[data-nav="dashboard"]');
      await call('delete_corporation', { id: corporationId });
    }
  });

  it('draws the settings once the lock record is read, so that no row comes in above a control', async () => {
    const { id: corporationId } = await call('create_corporation', {
      input: { name: 'Locked Ltd.', registrationNumber: '1', incorporationDate: '2020-01-01', jurisdiction: 'Ontario' },
    });
    await call('set_setting', {
      key: 'lock_settings',
      value: passwordLockRecord(),
    });
    await page.reload();
    await page.locator('[data-nav="settings"]').waitFor();
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const lockRead = (request: { postData(): string | null }) => (request.postData() ?? '').includes('lock_settings');
    await page.route('**/invoke/get_setting', async (route) => {
      if (lockRead(route.request())) await held;
      await route.continue().catch(() => undefined);
    });
    const auditLog = page.locator('[data-section="security"] button', {
      hasText: enTranslation.settings.security.auditLog,
    });
    try {
      const asked = page.waitForRequest(
        (request) => request.url().endsWith('/invoke/get_setting') && lockRead(request),
      );
      await page.click('[data-nav="settings"]');
      await asked;
      await pageSettled(page);
      expect(await page.locator('[data-screen="settings"]').count()).toBe(1);
      expect(await auditLog.count()).toBe(0);
      release();
      const autoLock = page.getByRole('combobox', { name: enTranslation.settings.security.autoLockTimer });
      await autoLock.waitFor();
      const first = await auditLog.boundingBox();
      await pageSettled(page);
      expect(await auditLog.boundingBox()).toEqual(first);
    } finally {
      release();
      await page.unroute('**/invoke/get_setting');
      await call('set_setting', {
        key: 'lock_settings',
        value: { ...passwordLockRecord(), passwordHash: null },
      });
      await page.click('[data-nav="dashboard"]');
      await call('delete_corporation', { id: corporationId });
    }
  });

  it('fetches each list once per page start, and answers commands uncompressed', async () => {
    const corporation = await call('create_corporation', {
      input: {
        name: 'Once Ltd.',
        registrationNumber: '1',
        incorporationDate: '2020-01-01',
        jurisdiction: 'Ontario, Canada',
      },
    });
    const everyList = [
      'list_audit_logs',
      'list_compliance_items',
      'list_corporations',
      'list_directors',
      'list_documents',
      'list_meetings',
      'list_recurring_events',
      'list_resolutions',
      'list_share_transactions',
      'list_shareholdings',
    ].sort();
    const lists: string[] = [];
    const encodings: (string | undefined)[] = [];
    page.on('request', (request) => {
      const name = /\/invoke\/(list_\w+)/.exec(request.url())?.[1];
      if (name) lists.push(name);
    });
    page.on('response', (response) => {
      if (response.url().includes('/invoke/list_')) encodings.push(response.headers()['content-encoding']);
    });
    let answered = 0;
    page.on('requestfinished', (request) => {
      if (request.url().includes('/invoke/list_')) answered += 1;
    });
    // With the selection stored, and with none stored (the start selects the first).
    for (const stored of [corporation.id, null]) {
      await page.evaluate((id) => {
        if (id === null) localStorage.removeItem('quillstack_selected_corporation');
        else localStorage.setItem('quillstack_selected_corporation', id);
      }, stored);
      lists.length = 0;
      answered = 0;
      await page.reload();
      await page.waitForSelector('[data-screen="dashboard"]');
      await page.getByText('Once Ltd.').first().waitFor();
      // Every list asked for and answered; one fetched again would be asked for once those
      // answers are drawn, before a round trip begun after that is over.
      await expect.poll(() => new Set(lists).size === everyList.length && answered === lists.length).toBe(true);
      await pageSettled(page);
      expect(lists.sort()).toEqual(everyList);
    }
    expect(encodings.length).toBeGreaterThan(0);
    expect(encodings.every((encoding) => encoding === undefined)).toBe(true);
    await call('delete_corporation', { id: corporation.id });
  });
});

describe.skipIf(!binary)('a server started again on the same port', () => {
  let context: BrowserContext;
  // The server running now.
  let running: LoopbackServer | undefined;
  const stop = async () => {
    running?.child.kill('SIGTERM');
    if (running) await exited(running.child);
    running = undefined;
  };

  afterAll(async () => {
    await context?.close();
    await stop();
    removeTempDirs();
  });

  it('is reached from the tab that showed the page, once its address is opened there', async () => {
    const port = await freePort();
    const home = tempDir('same-port');
    const first = await startLoopback({ port, home });
    running = first;
    context = await chromium.launchPersistentContext(tempDir('chromium'), {
      executablePath: chromiumPath,
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    const page = await context.newPage();
    await page.goto(first.url);
    await page.waitForSelector('#welcome-name');

    await stop();
    const second = await startLoopback({ port, home });
    running = second;
    expect(second.url).not.toBe(first.url);
    // Only the fragment differs: the browser loads nothing of itself.
    await page.goto(second.url);

    // A command through the page's call object answers, however soon it is sent.
    const listed = await poll(
      () =>
        page
          .evaluate(`import('/assets/bridge.js').then(({ invoke }) => invoke('list_corporations'))`)
          .catch((failure: unknown) => String(failure)),
      (answer) => Array.isArray(answer),
      15_000,
    );
    expect(listed).toEqual([]);
    // And the page's own: the first corporation, typed and stored on Enter.
    await page.click('#welcome-name');
    await page.keyboard.type('Harbour Light Ltd.');
    await page.selectOption('#welcome-jurisdiction', { label: 'Ontario' });
    await page.click('#welcome-registration');
    await page.keyboard.type('HL-9');
    await page.keyboard.press('Enter');
    await page.locator('#welcome-name').waitFor({ state: 'detached' });
    const stored = await callCommand<{ name: string }[]>(second, 'list_corporations');
    expect(stored.map((corporation) => corporation.name)).toEqual(['Harbour Light Ltd.']);
  });
});
