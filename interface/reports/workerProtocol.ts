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
  // The interface language, whose digits the report's numbers take.
  locale?: string;
}

export type WorkerAsk =
  | ({ kind: 'build'; id: number } & ReportRequest)
  // Ahead of any report: the strings the reports may print, whose fonts are readied at once;
  // `early`: files to ask for before the thread's script layer has loaded.
  | { kind: 'prepare'; printed: unknown; early: string[] }
  // A finished report written to the path the save dialog answered.
  | { kind: 'write'; id: number; path: string; bytes: Uint8Array; token: string };

export type WorkerAnswer =
  | { kind: 'done'; id: number; bytes: Uint8Array; missingPackages: string[] }
  | { kind: 'written'; id: number }
  | { kind: 'failed'; id: number; message: string };
