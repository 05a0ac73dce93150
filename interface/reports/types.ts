// The fields each report reads; a full record of data-access/types.ts satisfies each of them.
import type {
  Corporation,
  Director,
  Document,
  Meeting,
  Resolution,
  Shareholding,
  ShareTransaction,
} from '../data-access/types';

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

// The hash may be missing on a record restored from an old backup; the Documents screen fills
// it in before asking for the report.
export type ReportDocument = Pick<Document, 'name' | 'category' | 'version' | 'content' | 'createdAt'> & {
  hash?: string | null;
};

export interface MinuteBookSummaryData {
  corporation: SummaryCorporation;
  directors: readonly ReportDirector[];
  meetings: readonly ReportMeeting[];
  resolutions: readonly Pick<Resolution, 'date' | 'title' | 'status'>[];
  shareholdings: readonly Pick<Shareholding, 'shareholderName' | 'shares' | 'shareType'>[];
  // Handed over with the rest of the corporation's records; the summary prints none of them.
  shareTransactions: readonly ReportShareTransaction[];
  documents: readonly Pick<Document, 'name' | 'category' | 'version' | 'createdAt'>[];
}
