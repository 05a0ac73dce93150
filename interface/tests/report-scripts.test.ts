// Reports saved from the screens in Debian's Chromium, against `quillstack --serve`: names in
// Arabic, Chinese and Polish come back from the saved file (pdftotext) as they were typed.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { binary, pageSettled, startLoopback, tempDir, type LoopbackServer } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';

const CORPORATION = '北京未来科技有限公司';
const DIRECTORS = ['محمد عبد الله', '王芳', 'Łukasz Żółć'];

// In NFC, without blanks (Arabic words come back in their own order, spaced by the reader) and
// without the direction marks pdftotext puts around right-to-left text.
const squeeze = (text: string) => text.normalize('NFC').replace(/[\s\u202a-\u202e\u200e\u200f]/g, '');

describe.skipIf(!binary)('reports saved from the screens', () => {
  let server: LoopbackServer;
  let browser: BrowserContext;
  let page: Page;
  // Alert texts: a failed export tells the user with one.
  const alerts: string[] = [];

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

  // The text of the saved file whose name ends so, once the page has written it whole.
  async function savedText(ending: string): Promise<string> {
    const find = () => (existsSync(server.saveDir) ? readdirSync(server.saveDir) : []).find((f) => f.endsWith(ending));
    const complete = () => {
      const name = find();
      return name !== undefined && readFileSync(join(server.saveDir, name)).toString('latin1').includes('%%EOF');
    };
    await expect.poll(complete, { timeout: 30_000 }).toBe(true);
    return execFileSync('pdftotext', ['-enc', 'UTF-8', join(server.saveDir, find()!), '-']).toString('utf8');
  }

  function expectNames(text: string) {
    for (const name of [CORPORATION, ...DIRECTORS]) expect(squeeze(text)).toContain(squeeze(name));
    expect(text).not.toMatch(/\?\?/);
    expect(alerts).toEqual([]);
  }

  beforeAll(async () => {
    server = await startLoopback();
    const corporation = await core<{ id: string }>('create_corporation', {
      input: {
        name: CORPORATION,
        registrationNumber: 'BJ-2020-01',
        incorporationDate: '2020-01-15',
        jurisdiction: 'Ontario, Canada',
      },
    });
    for (const name of DIRECTORS)
      await core('create_director', {
        input: {
          corporationId: corporation.id,
          name,
          position: 'Director',
          appointmentDate: '2021-01-15',
          status: 'Active',
        },
      });
    browser = await chromium.launchPersistentContext(tempDir('chromium'), {
      executablePath: chromiumPath,
      headless: true,
      locale: 'en-US',
      viewport: { width: 1400, height: 900 },
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    page = await browser.newPage();
    page.on('dialog', (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
  });

  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
  });

  it('the Directors report prints the names as typed', async () => {
    await page.goto(server.url);
    await page.click('[data-nav="directors"]');
    await page.getByText(DIRECTORS[0]).first().waitFor();
    await page.getByRole('button', { name: 'Export PDF' }).click();
    expectNames(await savedText('_Directors.pdf'));
  });

  it('the minute book saved from Settings prints the names as typed, built off the page thread', async () => {
    const workers: string[] = [];
    page.on('worker', (worker) => workers.push(worker.url()));
    // A fresh page, whose report thread starts with this report.
    await page.goto('about:blank');
    await page.goto(server.url);
    await page.click('[data-nav="settings"]');
    await page.getByRole('button', { name: 'Export Summary PDF' }).click();
    expectNames(await savedText('_Minute_Book_Summary.pdf'));
    expect(workers).toHaveLength(1);
  });

  it('without the fonts the report is still saved, Helvetica keeps its letters, and the user is told once', async () => {
    for (const name of existsSync(server.saveDir) ? readdirSync(server.saveDir) : [])
      rmSync(join(server.saveDir, name));
    await page.route('**/fonts/**', (route) => route.fulfill({ status: 404, body: '' }));
    // The fonts read by the earlier reports must not come from the cache.
    await (await browser.newCDPSession(page)).send('Network.clearBrowserCache');
    try {
      // A fresh page: the report thread and its fonts start again.
      await page.goto('about:blank');
      await page.goto(server.url);
      await page.click('[data-nav="settings"]');
      const button = page.getByRole('button', { name: 'Export Summary PDF' });
      await button.click();
      const text = await savedText('_Minute_Book_Summary.pdf');
      expect(text).toContain('Łukasz Żółć');
      for (const name of readdirSync(server.saveDir)) rmSync(join(server.saveDir, name));
      await button.click();
      await savedText('_Minute_Book_Summary.pdf');
      expect(alerts).toHaveLength(1);
      expect(alerts[0]).toContain('fonts-noto-core');
      expect(alerts[0]).toContain('fonts-noto-cjk');
    } finally {
      await page.unroute('**/fonts/**');
      alerts.length = 0;
    }
  });

  it('once the lists are in, the fonts their names need are read before any press; Latin records start no thread', async () => {
    const fonts: string[] = [];
    const workers: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/fonts/')) fonts.push(new URL(request.url()).pathname);
    });
    page.on('worker', (worker) => workers.push(worker.url()));
    await page.goto('about:blank');
    await page.goto(server.url);
    await expect
      .poll(() => fonts)
      .toEqual(expect.arrayContaining(['/fonts/NotoSansArabic-Regular.ttf', '/fonts/NotoSansCJK-Regular.ttc']));
    expect(workers).toHaveLength(1);

    const latin = await core<{ id: string }>('create_corporation', {
      input: {
        name: 'Brontë & Søn ApS',
        registrationNumber: 'DK-1',
        incorporationDate: '2020-01-15',
        jurisdiction: '',
      },
    });
    await core('create_director', {
      input: {
        corporationId: latin.id,
        name: 'Zoë Åberg',
        position: 'Director',
        appointmentDate: '2021-01-15',
        status: 'Active',
      },
    });
    await page.evaluate((id) => localStorage.setItem('quillstack_selected_corporation', id), latin.id);
    // The page counts the threads it starts, as it starts them.
    await page.addInitScript(`{
      const Started = Worker;
      window.workersStarted = 0;
      window.Worker = class extends Started {
        constructor(...args) {
          super(...args);
          window.workersStarted += 1;
        }
      };
    }`);
    workers.length = 0;
    fonts.length = 0;
    await page.goto('about:blank');
    await page.goto(server.url);
    await page.click('[data-nav="directors"]');
    await page.getByText('Zoë Åberg').first().waitFor();
    // Past the idle moment at which the thread would have started: the lists are in and drawn,
    // then two idle callbacks asked for after the page's own have run.
    await pageSettled(page);
    const started = await page.evaluate(`new Promise((resolve) =>
      requestIdleCallback(() => requestIdleCallback(() => resolve(window.workersStarted))))`);
    expect(started).toBe(0);
    expect(workers).toEqual([]);
    expect(fonts).toEqual([]);
  });

  it('without both font packages, a Latin report and then a Chinese one each name their own package once', async () => {
    const corp = await core<{ id: string }>('create_corporation', {
      input: { name: 'Łódź Trading', registrationNumber: 'PL-1', incorporationDate: '2020-01-15', jurisdiction: '' },
    });
    await core('create_director', {
      input: {
        corporationId: corp.id,
        name: 'Łukasz Żółć',
        position: 'Director',
        appointmentDate: '2021-01-15',
        status: 'Active',
      },
    });
    await core('create_meeting', {
      input: { corporationId: corp.id, date: '2024-06-30', attendees: 'Łukasz Żółć', summary: '批准年度预算' },
    });
    const clearSaved = () => {
      for (const name of existsSync(server.saveDir) ? readdirSync(server.saveDir) : [])
        rmSync(join(server.saveDir, name));
    };
    clearSaved();
    await page.route('**/fonts/**', (route) => route.fulfill({ status: 404, body: '' }));
    await (await browser.newCDPSession(page)).send('Network.clearBrowserCache');
    try {
      await page.goto('about:blank');
      await page.goto(server.url);
      await page.evaluate((id) => localStorage.setItem('quillstack_selected_corporation', id), corp.id);
      await page.reload();
      alerts.length = 0;
      const exportFrom = async (view: string, button: string, ending: string) => {
        clearSaved();
        await page.click(`[data-nav="${view}"]`);
        // The lists are in once the directors show (the meetings stay folded by year).
        if (view === 'directors') await page.getByText('Łukasz Żółć').first().waitFor();
        await page.getByRole('button', { name: button }).click();
        return savedText(ending);
      };
      // The directors report prints only Latin: only fonts-noto-core is named.
      expect(await exportFrom('directors', 'Export PDF', '_Directors.pdf')).toContain('Łukasz Żółć');
      expect(alerts).toHaveLength(1);
      expect(alerts[0]).toContain('fonts-noto-core');
      expect(alerts[0]).not.toContain('fonts-noto-cjk');
      // The meetings list prints Chinese too: now fonts-noto-cjk, and only it.
      await exportFrom('minutes', 'Export PDF', '_Meetings.pdf');
      expect(alerts).toHaveLength(2);
      expect(alerts[1]).toContain('fonts-noto-cjk');
      expect(alerts[1]).not.toContain('fonts-noto-core');
      // Each package is named once: the same reports again tell nothing.
      await exportFrom('directors', 'Export PDF', '_Directors.pdf');
      await exportFrom('minutes', 'Export PDF', '_Meetings.pdf');
      expect(alerts).toHaveLength(2);
    } finally {
      await page.unroute('**/fonts/**');
      alerts.length = 0;
    }
  });
});
