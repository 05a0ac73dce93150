// Every report the screens save is built on the report thread, in Debian's Chromium against
// `quillstack --serve`: the page asks the thread for the report by name, the thread answers
// with the finished file, and the saved file is that report. In the program's own window the
// thread also reads the fonts and writes the file itself, so the page never holds either.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { callInPage, haveWebDriver, poll, startWindow, windowDisplay } from './engines';
import { binary, callCommand, startLoopback, tempDir, type LoopbackServer } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';

const CORPORATION = 'Northwind Ltd.';

interface ThreadLog {
  asked: { id: number; report: string }[];
  answered: { id: number; kind: string }[];
}

// Notes what the page asks of its threads and what they answer, and leaves both messages as they
// are. It wraps the prototype's postMessage rather than the constructor, so a thread the page
// started before the watcher was installed is seen too: its answers are heard from its first
// ask on, and every answer follows an ask.
function watchReportThread(): void {
  const log: ThreadLog = { asked: [], answered: [] };
  (window as unknown as { reportThread: ThreadLog }).reportThread = log;
  const heard = new WeakSet<Worker>();
  // eslint-disable-next-line @typescript-eslint/unbound-method -- called on each worker with call() below
  const post = Worker.prototype.postMessage as (this: Worker, message: unknown, transfer?: unknown) => void;
  Worker.prototype.postMessage = function (this: Worker, message: unknown, transfer?: unknown) {
    if (!heard.has(this)) {
      heard.add(this);
      this.addEventListener('message', (event: MessageEvent<unknown>) => {
        const data = event.data as { id?: unknown; kind: string } | null;
        if (typeof data?.id === 'number') log.answered.push({ id: data.id, kind: data.kind });
      });
    }
    const ask = message as { kind?: string; id: number; report: string };
    if (ask?.kind === 'build') log.asked.push({ id: ask.id, report: ask.report });
    post.call(this, message, transfer);
  } as Worker['postMessage'];
}

interface Export {
  report: string;
  view: string;
  // Presses the screen's export control.
  press(page: Page): Promise<void>;
  fileName: string;
  // A text the saved report prints.
  prints: string;
}

const exportButton = (page: Page) => page.getByRole('button', { name: 'Export PDF' });

async function exportFromDetails(page: Page, row: string, dialog: string): Promise<void> {
  await page.getByRole('button', { name: 'Expand All' }).click();
  await page.locator('li', { hasText: row }).getByRole('button', { name: 'View' }).click();
  const details = page.getByRole('dialog', { name: dialog });
  await details.getByRole('button', { name: 'Export PDF' }).click();
  await details.getByRole('button', { name: 'Close', exact: true }).click();
}

const EXPORTS: Export[] = [
  {
    report: 'buildDirectorsPdf',
    view: 'directors',
    press: (page) => exportButton(page).click(),
    fileName: `${CORPORATION}_Directors.pdf`,
    prints: 'Anna Müller',
  },
  {
    report: 'buildCapTablePdf',
    view: 'captable',
    press: (page) => exportButton(page).click(),
    fileName: `${CORPORATION}_CapTable.pdf`,
    prints: 'Harbour Trust',
  },
  {
    report: 'buildMeetingsPdf',
    view: 'minutes',
    press: (page) => exportButton(page).click(),
    fileName: `${CORPORATION}_Meetings.pdf`,
    prints: 'Board met on the budget',
  },
  {
    report: 'buildMeetingPdf',
    view: 'minutes',
    press: (page) => exportFromDetails(page, 'Board met on the budget', 'Meeting Minutes'),
    fileName: 'Meeting_2025-03-07.pdf',
    prints: 'Board met on the budget',
  },
  {
    report: 'buildResolutionsPdf',
    view: 'resolutions',
    press: (page) => exportButton(page).click(),
    fileName: `${CORPORATION}_Resolutions.pdf`,
    prints: 'Approval of the budget',
  },
  {
    report: 'buildResolutionPdf',
    view: 'resolutions',
    press: (page) => exportFromDetails(page, 'Approval of the budget', 'Approval of the budget'),
    fileName: 'Resolution_Approval_of_the_budget.pdf',
    prints: 'Approval of the budget',
  },
  {
    report: 'buildDocumentPdf',
    view: 'documents',
    press: async (page) => {
      await page.locator('[data-folder="Governance"]').click();
      await page.locator('[data-document="Bylaws"]').click();
      await page.locator('[data-verification="valid"]').waitFor();
      await exportButton(page).click();
    },
    fileName: 'Bylaws.pdf',
    prints: 'Article 1: the registered office',
  },
  {
    report: 'buildMinuteBookSummaryPdf',
    view: 'settings',
    press: (page) => page.getByRole('button', { name: 'Export Summary PDF' }).click(),
    fileName: `${CORPORATION}_Minute_Book_Summary.pdf`,
    prints: 'MINUTE BOOK SUMMARY',
  },
];

describe.skipIf(!binary)('reports built on the report thread', () => {
  let server: LoopbackServer;
  let browser: BrowserContext;
  let page: Page;
  const alerts: string[] = [];

  // The saved file's text, once it is written whole.
  async function savedText(name: string): Promise<string> {
    const file = join(server.saveDir, name);
    const whole = () => existsSync(file) && readFileSync(file).toString('latin1').includes('%%EOF');
    await expect.poll(whole, { timeout: 30_000 }).toBe(true);
    return execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-']).toString('utf8');
  }

  beforeAll(async () => {
    server = await startLoopback();
    const call = <T>(command: string, args: Record<string, unknown>) => callCommand<T>(server, command, args);
    const { id: corporationId } = await call<{ id: string }>('create_corporation', {
      input: { name: CORPORATION, registrationNumber: 'BC1', incorporationDate: '2020-03-01', jurisdiction: 'Ontario' },
    });
    await call('create_director', {
      input: {
        corporationId,
        name: 'Anna Müller',
        position: 'Director',
        appointmentDate: '2021-01-15',
        status: 'Active',
      },
    });
    await call('create_shareholding_with_ledger', {
      input: { corporationId, shareholderName: 'Harbour Trust', shares: 1000, shareType: 'Common' },
      transactionDate: '2021-02-01',
    });
    await call('create_meeting', {
      input: { corporationId, date: '2025-03-07', attendees: 'Anna Müller', summary: 'Board met on the budget' },
    });
    await call('create_resolution', {
      input: {
        corporationId,
        date: '2025-02-10',
        title: 'Approval of the budget',
        description: 'The budget is approved.',
        status: 'Approved',
      },
    });
    await call('create_document', {
      input: {
        corporationId,
        name: 'Bylaws',
        content: 'Article 1: the registered office',
        category: 'Governance',
        templateType: 'Board Resolution',
      },
    });
    browser = await chromium.launchPersistentContext(tempDir('chromium'), {
      executablePath: chromiumPath,
      headless: true,
      locale: 'en-US',
      viewport: { width: 1400, height: 900 },
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    await browser.addInitScript(watchReportThread);
    page = await browser.newPage();
    page.on('dialog', (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    await page.goto(server.url);
  });

  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
  });

  it.each(EXPORTS)('$report: the screen asks the thread, which answers with the saved report', async (report) => {
    await page.click(`[data-nav="${report.view}"]`);
    const before = await page.evaluate(
      () => (window as unknown as { reportThread: ThreadLog }).reportThread.asked.length,
    );
    await report.press(page);
    expect(await savedText(report.fileName)).toContain(report.prints);
    const log = await page.evaluate(() => (window as unknown as { reportThread: ThreadLog }).reportThread);
    const asked = log.asked.slice(before);
    expect(asked.map((ask) => ask.report)).toEqual([report.report]);
    expect(log.answered.filter((answer) => answer.id === asked[0].id).map((answer) => answer.kind)).toContain('done');
    expect(alerts).toEqual([]);
  });
});

describe.skipIf(!binary || !haveWebDriver)('a report saved in the window', () => {
  const display = windowDisplay();

  it('is built, given its fonts and written by the report thread, not the page', { timeout: 240_000 }, async () => {
    const engine = await startWindow(display());
    try {
      const names = ['محمد عبد الله', '王芳'];
      const { id: corporationId } = await callInPage<{ id: string }>(engine, 'create_corporation', {
        input: {
          name: CORPORATION,
          registrationNumber: 'BC1',
          incorporationDate: '2020-03-01',
          jurisdiction: 'Ontario',
        },
      });
      for (const name of names)
        await callInPage(engine, 'create_director', {
          input: { corporationId, name, position: 'Director', appointmentDate: '2021-01-15', status: 'Active' },
        });
      // The screens read their lists at start.
      await engine.restart();
      await poll(
        () => engine.count(`//button[@data-nav="directors"]`),
        (n) => n > 0,
      );
      await engine.evaluate(`(${watchReportThread.toString()})();`);
      await engine.click(`//button[@data-nav="directors"]`);
      await poll(
        () => engine.count(`//*[normalize-space(.)=${JSON.stringify(names[1])}]`),
        (n) => n > 0,
      );
      await engine.click(`//button[normalize-space(.)="Export PDF"]`);

      const file = join(engine.saveDir, `${CORPORATION}_Directors.pdf`);
      await poll(
        () => existsSync(file) && readFileSync(file).toString('latin1').includes('%%EOF'),
        (whole) => whole,
        60_000,
      );
      const text = execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-']).toString('utf8');
      expect(text).toContain(names[1]);
      expect(text.replace(/[\s\u200e\u200f\u202a-\u202e]/g, '')).toContain(names[0].replace(/\s/g, ''));

      const readLog = () =>
        engine.evaluate<{ log: ThreadLog; pageFonts: string[] }>(
          `return {
             log: window.reportThread,
             pageFonts: performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.includes('/fonts/')),
           };`,
        );
      // The thread answers `written` once its write has ended, so that answer can still be on
      // its way to the page when the file is whole: wait for the answer itself (and, should it
      // never come, let the checks below say what was heard).
      const { log, pageFonts } = await poll(readLog, ({ log }) =>
        log.answered.some((answer) => answer.kind === 'written'),
      ).catch(readLog);
      expect(log.asked.map((ask) => ask.report)).toEqual(['buildDirectorsPdf']);
      const kinds = log.answered.map((answer) => answer.kind);
      expect(kinds).toContain('done');
      expect(kinds).toContain('written');
      expect(pageFonts).toEqual([]);
      expect(engine.dialogs).toEqual([]);
    } finally {
      await engine.close();
    }
  });
});
