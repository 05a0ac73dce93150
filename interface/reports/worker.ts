// The report builder's own thread: a report is shaped and drawn here, so the page keeps
// answering while a long minute book is made. The page sends the builder's name and its
// records; font files are fetched by the page and handed over, since only the page's requests
// reach the shell's font route in every window.
import * as builders from './index';
import { buildWithFonts, setReportFontSource } from './scripts';
import type { ReportName, WorkerAnswer, WorkerAsk } from './workerProtocol';

const scope = self as unknown as {
  postMessage(message: WorkerAnswer, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<WorkerAsk>) => void) | null;
};

const fontWaits = new Map<string, (bytes: Uint8Array | null) => void>();
setReportFontSource(
  (file) =>
    new Promise((resolve) => {
      fontWaits.set(file, resolve);
      scope.postMessage({ kind: 'font', file });
    }),
);

type Builder = (...args: unknown[]) => Uint8Array;

scope.onmessage = ({ data }) => {
  if (data.kind === 'font') {
    fontWaits.get(data.file)?.(data.bytes);
    fontWaits.delete(data.file);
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
