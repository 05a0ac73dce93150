// The records and inputs that cross the command boundary, as the core writes and reads them.
// Optional texts that the core may leave empty arrive as null.

export interface Corporation {
  id: string;
  name: string;
  registrationNumber: string;
  incorporationDate: string;
  jurisdiction: string;
  logo: string | null;
  email: string | null;
  phone: string | null;
  website: string | null;
  fiscalYearEnd: string | null;
  registeredAddress: string | null;
  mailingAddress: string | null;
  taxInfo: string | null;
  createdAt: string;
  updatedAt: string;
}

// A create input sends every key; an update input sends only what changes (null clears
// the three-state fields).
export interface CreateCorporationInput {
  name: string;
  registrationNumber: string;
  incorporationDate: string;
  jurisdiction: string;
  logo?: string | null;
  email?: string | null;
  phone?: string | null;
  website?: string | null;
  fiscalYearEnd?: string | null;
  registeredAddress?: string | null;
  mailingAddress?: string | null;
  taxInfo?: string | null;
}
export type UpdateCorporationInput = Partial<CreateCorporationInput>;

export interface Director {
  id: string;
  corporationId: string;
  name: string;
  position: string;
  email: string | null;
  phone: string | null;
  appointmentDate: string;
  resignationDate: string | null;
  shareholdingPercentage: number | null;
  status: string;
  createdAt: string;
}
export interface CreateDirectorInput {
  corporationId: string;
  name: string;
  position: string;
  email?: string | null;
  phone?: string | null;
  appointmentDate: string;
  resignationDate?: string | null;
  shareholdingPercentage?: number | null;
  status: string;
}
export type UpdateDirectorInput = Partial<Omit<CreateDirectorInput, 'corporationId'>>;

export interface Officer {
  id: string;
  corporationId: string;
  name: string;
  title: string;
  email: string | null;
  phone: string | null;
  appointmentDate: string;
  resignationDate: string | null;
  createdAt: string;
}
export interface CreateOfficerInput {
  corporationId: string;
  name: string;
  title: string;
  email?: string | null;
  phone?: string | null;
  appointmentDate: string;
  resignationDate?: string | null;
}
export type UpdateOfficerInput = Partial<Omit<CreateOfficerInput, 'corporationId'>>;

export interface Shareholding {
  id: string;
  corporationId: string;
  shareholderName: string;
  shares: number;
  shareType: string;
  shareClass: string | null;
  dividendRights: boolean;
  votingRights: boolean;
  certificateNumber: string | null;
  issueDate: string | null;
  consideration: string | null;
  transferredFrom: string | null;
  createdAt: string;
}
export interface CreateShareholdingInput {
  corporationId: string;
  shareholderName: string;
  shares: number;
  shareType: string;
  shareClass?: string | null;
  dividendRights?: boolean;
  votingRights?: boolean;
  certificateNumber?: string | null;
  issueDate?: string | null;
  consideration?: string | null;
  transferredFrom?: string | null;
}
export interface UpdateShareholdingInput {
  shareholderName?: string;
  shares?: number;
  shareType?: string;
  shareClass?: string | null;
  dividendRights?: boolean;
  votingRights?: boolean;
  certificateNumber?: string | null;
  issueDate?: string | null;
  consideration?: string | null;
  transferredFrom?: string | null;
}

export interface ShareTransaction {
  id: string;
  corporationId: string;
  transactionType: string;
  transactionDate: string;
  shareholderName: string;
  fromShareholder: string | null;
  shares: number;
  shareType: string;
  shareClass: string | null;
  certificateNumber: string | null;
  consideration: string | null;
  notes: string | null;
  createdAt: string;
}
export interface CreateShareTransactionInput {
  corporationId: string;
  transactionType: string;
  transactionDate: string;
  shareholderName: string;
  fromShareholder?: string | null;
  shares: number;
  shareType: string;
  shareClass?: string | null;
  certificateNumber?: string | null;
  consideration?: string | null;
  notes?: string | null;
}
export type UpdateShareTransactionInput = Partial<Omit<CreateShareTransactionInput, 'corporationId'>>;

export interface Meeting {
  id: string;
  corporationId: string;
  date: string;
  attendees: string;
  summary: string;
  createdAt: string;
}
export interface CreateMeetingInput {
  corporationId: string;
  date: string;
  attendees: string;
  summary: string;
}
export type UpdateMeetingInput = Partial<Omit<CreateMeetingInput, 'corporationId'>>;

export interface Resolution {
  id: string;
  corporationId: string;
  date: string;
  title: string;
  description: string;
  status: string;
  createdAt: string;
  updatedAt: string;
}
export interface CreateResolutionInput {
  corporationId: string;
  date: string;
  title: string;
  description: string;
  status: string;
}
export type UpdateResolutionInput = Partial<Omit<CreateResolutionInput, 'corporationId'>>;

export type ComplianceStatus = 'In Progress' | 'Compliant' | 'Non-Compliant';
export type RecurrenceType = 'monthly' | 'quarterly' | 'yearly';

export interface ComplianceItem {
  id: string;
  corporationId: string;
  requirement: string;
  status: string;
  dueDate: string;
  notes: string | null;
  isRecurring: boolean;
  recurrenceType: string | null;
  recurrenceSourceId: string | null;
  recurrenceAnchorDay: number | null;
  createdAt: string;
  updatedAt: string;
}
export interface CreateComplianceItemInput {
  corporationId: string;
  requirement: string;
  status: string;
  dueDate: string;
  notes?: string | null;
  isRecurring?: boolean;
  recurrenceType?: string | null;
}
export type UpdateComplianceItemInput = Partial<Omit<CreateComplianceItemInput, 'corporationId'>>;

export interface RecurringEvent {
  id: string;
  name: string;
  month: number;
  day: number;
  description: string;
}
export interface CreateRecurringEventInput {
  name: string;
  month: number;
  day: number;
  description: string;
}

export interface Document {
  id: string;
  corporationId: string;
  name: string;
  content: string;
  category: string;
  templateType: string | null;
  version: number;
  hash: string;
  createdAt: string;
  updatedAt: string;
  fileData: string | null;
  fileType: string | null;
  fileName: string | null;
  fileSize: number | null;
}
export interface CreateDocumentInput {
  corporationId: string;
  name: string;
  content: string;
  category: string;
  templateType?: string | null;
  fileData?: string | null;
  fileType?: string | null;
  fileName?: string | null;
  fileSize?: number | null;
}
export type UpdateDocumentInput = Partial<Omit<CreateDocumentInput, 'corporationId'>>;

export interface DocumentVersion {
  id: string;
  documentId: string;
  version: number;
  content: string;
  hash: string;
  createdAt: string;
}

export interface AuditLog {
  id: string;
  corporationId: string | null;
  timestamp: string;
  action: string;
  entity: string;
  details: string;
  hash: string;
}

export interface Setting {
  key: string;
  value: unknown;
}

// The lock screen's record, stored under "lock_settings".
export interface LockSettings {
  passwordHash: string | null;
  autoLockMinutes: number;
  lastActivity: number;
  manuallyLocked: boolean;
}

// The backup document and the counts of a restore; their records are the backup forms.
export interface LocalStorageExport {
  backupMetadata: Record<string, unknown>;
  [collection: string]: unknown;
}
export type MigrationResult = Record<string, number>;

export interface SaveFileInput {
  content: string;
  defaultName: string;
  fileType: string;
}
