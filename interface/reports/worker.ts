// The report builder's own thread: a report is shaped and drawn here, so the page keeps
// answering while a long minute book is made. The page sends the builder's name and its
// records. The thread reads the font route itself (the loopback server and the window's own
// scheme both answer a worker's requests), so the page never holds the font files.
import { shell, useLoopbackToken } from '../data-access/bridge';
import { pageFontSource } from './fontSource';
import * as builders from './index';
import { buildWithFonts, setReportFontSource } from './scripts';
import type { ReportName, WorkerAnswer, WorkerAsk } from './workerProtocol';

const scope = self as unknown as {
  postMessage(message: WorkerAnswer, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<WorkerAsk>) => void) | null;
};

setReportFontSource(pageFontSource);

type Builder = (...args: unknown[]) => Uint8Array;

scope.onmessage = ({ data }) => {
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
  const { id, report, args } = data;
  const build = (builders as unknown as Record<ReportName, Builder>)[report];
  buildWithFonts(() => build(...args), args).then(
    ({ bytes, missingPackages }) => scope.postMessage({ kind: 'done', id, bytes, missingPackages }, [bytes.buffer]),
    (error: unknown) =>
      scope.postMessage({ kind: 'failed', id, message: error instanceof Error ? error.message : String(error) }),
  );
};
