// Small records shared by the report tests.
import type {
  Corporation,
  Director,
  Document,
  Meeting,
  Resolution,
  Shareholding,
  ShareTransaction,
} from '../data-access/types';
import type { MinuteBookSummaryData } from './types';

export const corporation: Corporation = {
  id: 'c1',
  name: 'Northwind Holdings Ltd.',
  registrationNumber: 'BC1234567',
  incorporationDate: '2019-03-01',
  jurisdiction: 'British Columbia, Canada',
  logo: null,
  email: null,
  phone: null,
  website: null,
  fiscalYearEnd: null,
  registeredAddress: null,
  mailingAddress: null,
  taxInfo: null,
  createdAt: '2024-01-01T00:00:00+00:00',
  updatedAt: '2024-01-01T00:00:00+00:00',
};

// A minute book of the corporation without any records.
export const emptyMinuteBook: MinuteBookSummaryData = {
  corporation,
  directors: [],
  meetings: [],
  resolutions: [],
  shareholdings: [],
  shareTransactions: [],
  documents: [],
};

export function director(name: string, status: string, extra: Partial<Director> = {}): Director {
  return {
    id: name,
    corporationId: 'c1',
    name,
    position: 'Director',
    email: null,
    phone: null,
    appointmentDate: '2020-06-15',
    resignationDate: null,
    shareholdingPercentage: null,
    status,
    createdAt: '2024-01-01T00:00:00+00:00',
    ...extra,
  };
}

export function meeting(date: string, attendees: string, summary: string): Meeting {
  return { id: date, corporationId: 'c1', date, attendees, summary, createdAt: '2024-01-01T00:00:00+00:00' };
}

export function resolution(date: string, title: string, status: string, description = ''): Resolution {
  return {
    id: `${date}${title}`,
    corporationId: 'c1',
    date,
    title,
    description,
    status,
    createdAt: '2024-01-01T00:00:00+00:00',
    updatedAt: '2024-01-01T00:00:00+00:00',
  };
}

export function holding(shareholderName: string, shares: number, extra: Partial<Shareholding> = {}): Shareholding {
  return {
    id: shareholderName,
    corporationId: 'c1',
    shareholderName,
    shares,
    shareType: 'Common',
    shareClass: null,
    dividendRights: true,
    votingRights: true,
    certificateNumber: null,
    issueDate: null,
    consideration: null,
    transferredFrom: null,
    createdAt: '2024-01-01T00:00:00+00:00',
    ...extra,
  };
}

export function transaction(
  transactionDate: string,
  shareholderName: string,
  shares: number,
  extra: Partial<ShareTransaction> = {},
): ShareTransaction {
  return {
    id: `${transactionDate}${shareholderName}`,
    corporationId: 'c1',
    transactionType: 'ALLOTMENT',
    transactionDate,
    shareholderName,
    fromShareholder: null,
    shares,
    shareType: 'Common',
    shareClass: null,
    certificateNumber: null,
    consideration: null,
    notes: null,
    createdAt: '2024-01-01T00:00:00+00:00',
    ...extra,
  };
}

export function documentRecord(extra: Partial<Document> = {}): Document {
  return {
    id: 'd1',
    corporationId: 'c1',
    name: 'Articles of Incorporation',
    content: 'These articles set out the rules of the company.\nArticle 1. Name.',
    category: 'Governance',
    templateType: '',
    version: 3,
    hash: 'a'.repeat(64),
    createdAt: '2024-02-10T15:30:00+00:00',
    updatedAt: '2024-02-10T15:30:00+00:00',
    fileData: null,
    fileType: null,
    fileName: null,
    fileSize: null,
    ...extra,
  };
}

// The Debian font folders the shell serves the report fonts from.
export async function systemFont(file: string): Promise<Uint8Array | null> {
  const { readFile } = await import('node:fs/promises');
  for (const folder of [
    '/usr/share/fonts/truetype/noto/',
    '/usr/share/fonts/opentype/noto/',
    '/usr/share/fonts/truetype/ancient-scripts/',
  ]) {
    try {
      return new Uint8Array(await readFile(folder + file));
    } catch {
      // not in this folder
    }
  }
  return null;
}
