// The report builder's own thread: a report is shaped and drawn here, so the page keeps
// answering while a long minute book is made. The page sends the builder's name and its
// records. The thread reads the font route itself (the loopback server and the window's own
// scheme both answer a worker's requests); only the CJK collection may be read by the page
// while this thread starts, and is handed over (moved, not copied) as soon as it arrives.
import { shell, useLoopbackToken } from '../data-access/bridge';
import { pageFontSource } from './fontSource';
import * as builders from './index';
import { buildWithFonts, prepareReportFonts, setReportFontSource } from './scripts';
import type { ReportName, WorkerAnswer, WorkerAsk } from './workerProtocol';

const scope = self as unknown as {
  postMessage(message: WorkerAnswer, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<WorkerAsk>) => void) | null;
};

// Files the page said it reads itself and hands over: each is taken from it once.
const fontWaits = new Map<string, (bytes: Uint8Array | null) => void>();
const handed = new Map<string, Promise<Uint8Array | null>>();
setReportFontSource((file) => {
  const fromPage = handed.get(file);
  handed.delete(file);
  return fromPage ?? pageFontSource(file);
});

type Builder = (...args: unknown[]) => Uint8Array;

// Readying the fonts and building reports take turns, so that a report asked for meanwhile
// starts from the faces already read.
let turn: Promise<unknown> = Promise.resolve();
// Reports asked for and not started yet.
let reportsAsked = 0;
const inTurn = <T>(step: () => Promise<T>): Promise<T> => {
  const next = turn.then(step);
  turn = next.catch(() => undefined);
  return next;
};

scope.onmessage = ({ data }) => {
  if (data.kind === 'font') {
    fontWaits.get(data.file)?.(data.bytes);
    fontWaits.delete(data.file);
    return;
  }
  if (data.kind === 'write') {
    useLoopbackToken(data.token);
    shell.writeFile(data.path, data.bytes).then(
      () => scope.postMessage({ kind: 'written', id: data.id }),
      (error: unknown) =>
        scope.postMessage({
          kind: 'failed',
          id: data.id,
          message: error instanceof Error ? error.message : String(error),
        }),
    );
    return;
  }
  if (data.kind === 'prepare') {
    for (const file of data.handed) handed.set(file, new Promise((resolve) => fontWaits.set(file, resolve)));
    void inTurn(() => prepareReportFonts(data.printed, () => reportsAsked > 0));
    return;
  }
  const { id, report, args } = data;
  const build = (builders as unknown as Record<ReportName, Builder>)[report];
  reportsAsked += 1;
  inTurn(() => {
    reportsAsked -= 1;
    return buildWithFonts(() => build(...args), args);
  }).then(
    ({ bytes, missingPackages }) => scope.postMessage({ kind: 'done', id, bytes, missingPackages }, [bytes.buffer]),
    (error: unknown) =>
      scope.postMessage({ kind: 'failed', id, message: error instanceof Error ? error.message : String(error) }),
  );
};
