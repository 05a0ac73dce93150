// Saving a finished report: its bytes are built first (with the fonts its text needs, see
// scripts.ts), then the save dialog (one "PDF" filter) asks for a path and the bytes are
// written there. A cancelled dialog ends quietly; failures are left to the caller, which words
// them for its screen.
//
// A report is asked for by its builder's name and records, and built on the report thread, so
// the page never stalls on a long one; where the page cannot start that thread, it is built
// here.
import { pageLoopbackToken, shell } from '../data-access/bridge';
import { i18n } from '../i18n';
import { tellMissingFonts } from './fontNotice';
import { CJK_COLLECTION, CJK_SCRIPTS } from './fontSource';
import type { ReportRequest, WorkerAnswer, WorkerAsk } from './workerProtocol';

export type { ReportRequest };

let worker: Worker | null | undefined;
let serial = 0;
const waiting = new Map<number, { done(bytes: Uint8Array): void; failed(error: Error): void }>();

function reportWorker(): Worker | null {
  if (worker !== undefined) return worker;
  try {
    worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
  } catch {
    worker = null;
    return null;
  }
  worker.onmessage = ({ data }: MessageEvent<WorkerAnswer>) => {
    const wait = waiting.get(data.id);
    waiting.delete(data.id);
    if (data.kind === 'failed') wait?.failed(new Error(data.message));
    else if (data.kind === 'written') wait?.done(new Uint8Array());
    else {
      tellMissingFonts(data.missingPackages);
      wait?.done(data.bytes);
    }
  };
  // A thread that cannot start (its script refused) fails what it holds; later reports are
  // built on the page.
  worker.onerror = (event) => {
    event.preventDefault?.();
    worker?.terminate();
    worker = null;
    for (const wait of waiting.values()) wait.failed(new Error('report thread unavailable'));
    waiting.clear();
  };
  return worker;
}

// The strings in the records with characters beyond Helvetica's own, each once.
function textsNeedingFonts(printed: unknown): string[] {
  const texts = new Set<string>();
  const seen = new Set<object>();
  const visit = (value: unknown): void => {
    if (typeof value === 'string') {
      if (/[^\n\x20-\x7e\xa0-\xff]/.test(value)) texts.add(value);
    } else if (value !== null && typeof value === 'object' && !seen.has(value)) {
      seen.add(value);
      for (const item of Object.values(value)) visit(item);
    }
  };
  visit(printed);
  return [...texts];
}

let preparing: (() => void) | undefined;

// Readies the report thread for the records the screens now hold, once the page is idle: it
// starts, reads the faces for the scripts those records use, and parses their tables, so a
// first report does not wait for that. Records that Helvetica prints whole start nothing; a
// page that never prints then holds no thread and no font. Called again as lists change, the
// thread reads only what it has not read yet.
export function prepareReports(printed: unknown): void {
  preparing?.();
  const ready = () => {
    const texts = textsNeedingFonts(printed);
    const thread = texts.length > 0 ? reportWorker() : null;
    if (!thread) return;
    const early = texts.some((text) => CJK_SCRIPTS.test(text)) ? [CJK_COLLECTION] : [];
    thread.postMessage({ kind: 'prepare', printed: texts, early } satisfies WorkerAsk);
  };
  if (typeof requestIdleCallback === 'function') {
    const handle = requestIdleCallback(ready, { timeout: 1000 });
    preparing = () => cancelIdleCallback(handle);
  } else {
    const handle = setTimeout(ready, 50);
    preparing = () => clearTimeout(handle);
  }
}

function askWorker(thread: Worker, ask: (id: number) => WorkerAsk, transfer: Transferable[] = []): Promise<Uint8Array> {
  const id = (serial += 1);
  return new Promise((done, failed) => {
    waiting.set(id, { done, failed });
    thread.postMessage(ask(id), transfer);
  });
}

function inWorker(request: ReportRequest): Promise<Uint8Array> | null {
  const thread = reportWorker();
  return thread ? askWorker(thread, (id) => ({ kind: 'build', id, ...request })) : null;
}

async function onPage(request: ReportRequest): Promise<Uint8Array> {
  const [builders, { withReportFonts }] = await Promise.all([import('./index'), import('./scripts')]);
  const build = builders[request.report] as (...args: unknown[]) => Uint8Array;
  return withReportFonts(() => builders.inReportLocale(request.locale, () => build(...request.args)), request.args);
}

// A report's numbers take the interface language's digits, whoever asks for it.
export async function buildReport(asked: ReportRequest): Promise<Uint8Array> {
  const request = { ...asked, locale: asked.locale ?? i18n.resolvedLanguage ?? i18n.language };
  const threaded = inWorker(request);
  if (threaded) {
    try {
      return await threaded;
    } catch (error) {
      if (!(error instanceof Error && error.message === 'report thread unavailable')) throw error;
    }
  }
  return onPage(request);
}

export async function saveReport(request: ReportRequest, fileName: string): Promise<void> {
  const bytes = await buildReport(request);
  const path = await shell.saveDialog(fileName, 'PDF', ['pdf']);
  if (!path) return;
  // The running report thread writes the file (to the loopback server, or in the window to its
  // own scheme): turning a large report into the call's text would hold the page.
  if (worker) {
    const token = pageLoopbackToken();
    await askWorker(worker, (id) => ({ kind: 'write', id, path, bytes, token }), [bytes.buffer]);
  } else await shell.writeFile(path, bytes);
}

// The same, with a failure logged and told in the screen's own sentence.
export async function exportPdf(request: ReportRequest, fileName: string, failureText: string): Promise<void> {
  try {
    await saveReport(request, fileName);
  } catch (error) {
    console.error('Failed to export PDF:', error);
    window.alert(failureText);
  }
}
