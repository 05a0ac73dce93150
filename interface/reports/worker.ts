// The report builder's own thread: a report is shaped and drawn here, so the page keeps
// answering while a long minute book is made. The page sends the builder's name and its
// records. The thread reads the font route itself (the loopback server and the window's own
// scheme both answer a worker's requests), so the page never holds the font files.
import { shell, adoptLoopbackToken } from '../data-access/bridge';
import { pageFontSource } from './fontSource';
import type { ReportName, WorkerAnswer, WorkerAsk } from './workerProtocol';

const scope = self as unknown as {
  postMessage(message: WorkerAnswer, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<WorkerAsk>) => void) | null;
};

// Files asked for before the script layer has loaded, each taken from here once, and the files
// the script layer has asked for.
const early = new Map<string, Promise<Uint8Array | null>>();
const requested = new Set<string>();

// The builders and the script layer are most of this thread's script: they load while the
// first font files are already on their way.
const loaded = Promise.all([import('./index'), import('./scripts')]).then(([builders, scripts]) => {
  scripts.setReportFontSource((file) => {
    requested.add(file);
    const ahead = early.get(file);
    early.delete(file);
    return ahead ?? pageFontSource(file);
  });
  return { builders, scripts };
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
  if (data.kind === 'write') {
    adoptLoopbackToken(data.token);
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
    for (const file of data.early) if (!early.has(file) && !requested.has(file)) early.set(file, pageFontSource(file));
    void inTurn(async () => (await loaded).scripts.prepareReportFonts(data.printed, () => reportsAsked > 0));
    return;
  }
  const { id, report, args, locale } = data;
  reportsAsked += 1;
  inTurn(async () => {
    const { builders, scripts } = await loaded;
    reportsAsked -= 1;
    const build = (builders as unknown as Record<ReportName, Builder>)[report];
    return scripts.buildWithFonts(() => builders.inReportLocale(locale, () => build(...args)), args);
  }).then(
    ({ bytes, missingPackages }) => scope.postMessage({ kind: 'done', id, bytes, missingPackages }, [bytes.buffer]),
    (error: unknown) =>
      scope.postMessage({ kind: 'failed', id, message: error instanceof Error ? error.message : String(error) }),
  );
};
