// Page side of minute_book_scripts_bench.mjs: builds the minute book the way the Settings
// screen does and answers how long it took and how large it is.
import { buildMinuteBookSummaryPdf } from '../interface/reports';
import type { MinuteBookSummaryData } from '../interface/reports';
import { withReportFonts } from '../interface/reports/scripts';

async function run(data: MinuteBookSummaryData): Promise<{ ms: number; bytes: number }> {
  const start = performance.now();
  const bytes = await withReportFonts(() => buildMinuteBookSummaryPdf(data), data);
  return { ms: performance.now() - start, bytes: bytes.length };
}

(globalThis as { minuteBookBench?: typeof run }).minuteBookBench = run;
