// Saving a finished report: its bytes are built first (with the fonts its text needs, see
// scripts.ts), then the save dialog (one "PDF" filter) asks for a path and the bytes are
// written there. A cancelled dialog ends quietly; failures are left to the caller, which words
// them for its screen.
//
// A report is asked for by its builder's name and records, and built on the report thread, so
// the page never stalls on a long one; where the page cannot start that thread, it is built
// here.
import { pageLoopbackToken, shell } from '../data-access/bridge';
import { tellMissingFonts } from './fontNotice';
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
  return withReportFonts(() => build(...request.args), request.args);
}

export async function buildReport(request: ReportRequest): Promise<Uint8Array> {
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
