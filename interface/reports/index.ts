// The PDF reports of the minute book. Each builder draws one finished document from records the
// interface already holds and returns its bytes; the calling screen saves them.
import type {
  Corporation,
  Director,
  Document,
  Meeting,
  Resolution,
  Shareholding,
  ShareTransaction,
} from '../data-access/types';

// The fields each report reads; a full record of data-access/types.ts satisfies each of them.
export type ReportCorporation = Pick<Corporation, 'name' | 'registrationNumber' | 'jurisdiction'>;
export type SummaryCorporation = ReportCorporation & Pick<Corporation, 'incorporationDate'>;
export type ReportDirector = Pick<Director, 'name' | 'position' | 'appointmentDate' | 'status'> & {
  email?: string | null;
  phone?: string | null;
  resignationDate?: string | null;
};
export type ReportResolution = Pick<Resolution, 'date' | 'title' | 'description' | 'status'>;
export type ReportMeeting = Pick<Meeting, 'date' | 'attendees' | 'summary'>;
export type ReportShareholding = Pick<
  Shareholding,
  'shareholderName' | 'shares' | 'shareType' | 'dividendRights' | 'votingRights'
> & {
  shareClass?: string | null;
  certificateNumber?: string | null;
};
export type ReportShareTransaction = Pick<
  ShareTransaction,
  'transactionDate' | 'transactionType' | 'shareholderName' | 'shares' | 'shareType'
> & {
  certificateNumber?: string | null;
  notes?: string | null;
  consideration?: string | null;
};
export type ReportDocument = Pick<Document, 'name' | 'category' | 'version' | 'content' | 'createdAt'> & {
  hash?: string | null;
};

export interface MinuteBookSummaryData {
  corporation: SummaryCorporation;
  directors: ReportDirector[];
  meetings: ReportMeeting[];
  resolutions: Pick<Resolution, 'date' | 'title' | 'status'>[];
  shareholdings: Pick<Shareholding, 'shareholderName' | 'shares' | 'shareType'>[];
  shareTransactions: unknown[];
  documents: Pick<Document, 'name' | 'category' | 'version' | 'createdAt'>[];
}

const notYet = (): Uint8Array => new Uint8Array();

export function buildDirectorsPdf(directors: ReportDirector[], corporation: ReportCorporation): Uint8Array {
  void directors;
  void corporation;
  return notYet();
}

export function buildResolutionsPdf(resolutions: ReportResolution[], corporation: ReportCorporation): Uint8Array {
  void resolutions;
  void corporation;
  return notYet();
}

export function buildResolutionPdf(resolution: ReportResolution, corporation: ReportCorporation): Uint8Array {
  void resolution;
  void corporation;
  return notYet();
}

export function buildMeetingsPdf(meetings: ReportMeeting[], corporation: ReportCorporation): Uint8Array {
  void meetings;
  void corporation;
  return notYet();
}

export function buildMeetingPdf(meeting: ReportMeeting, corporation: ReportCorporation): Uint8Array {
  void meeting;
  void corporation;
  return notYet();
}

export function buildCapTablePdf(
  holdings: ReportShareholding[],
  transactions: ReportShareTransaction[],
  corporation: ReportCorporation,
): Uint8Array {
  void holdings;
  void transactions;
  void corporation;
  return notYet();
}

export function buildDocumentPdf(document: ReportDocument, corporation: ReportCorporation): Uint8Array {
  void document;
  void corporation;
  return notYet();
}

export function buildMinuteBookSummaryPdf(data: MinuteBookSummaryData): Uint8Array {
  void data;
  return notYet();
}
