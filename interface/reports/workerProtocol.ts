// The messages between the page and the report builder's thread.
export type ReportName =
  | 'buildCapTablePdf'
  | 'buildDirectorsPdf'
  | 'buildDocumentPdf'
  | 'buildMeetingPdf'
  | 'buildMeetingsPdf'
  | 'buildResolutionPdf'
  | 'buildResolutionsPdf'
  | 'buildMinuteBookSummaryPdf';

// A report to build: the builder's name and its arguments, as the builder takes them.
export interface ReportRequest {
  report: ReportName;
  args: unknown[];
}

export type WorkerAsk =
  | ({ kind: 'build'; id: number } & ReportRequest)
  // A file the page read itself for the thread (see `handed`).
  | { kind: 'font'; file: string; bytes: Uint8Array | null }
  // Ahead of any report: the records the reports may print, whose fonts are readied at once.
  // `handed`: files the page reads itself and hands over as they arrive.
  | { kind: 'prepare'; printed: unknown; handed: string[] }
  // A finished report written to the path the save dialog answered.
  | { kind: 'write'; id: number; path: string; bytes: Uint8Array; token: string };

export type WorkerAnswer =
  | { kind: 'done'; id: number; bytes: Uint8Array; missingPackages: string[] }
  | { kind: 'written'; id: number }
  | { kind: 'failed'; id: number; message: string };
