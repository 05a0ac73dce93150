// The shape of a built-in template. The library is part of the interface: it is never stored
// and the user cannot change it; a filled-in copy becomes an ordinary document.

export type TemplateCategory =
  | 'Resolutions'
  | 'Notices'
  | 'Appointments'
  | 'Minutes'
  | 'Financial'
  | 'Resignations'
  | 'Stock'
  | 'Compliance'
  | 'Filings';

/** `ALL` marks the templates that suit every corporation. */
export type TemplateJurisdiction = 'ALL' | 'CA' | 'US' | 'UK' | 'EU';

export interface DocumentTemplate {
  id: string;
  /** Shown in the library and stored as the saved document's `templateType`. */
  name: string;
  /** Stored unchanged as the saved document's `category`. */
  category: TemplateCategory;
  description: string;
  jurisdiction: TemplateJurisdiction;
  /** Plain text with line feeds; bracketed placeholders stay until the user replaces them. */
  content: string;
}

/** The signature line of every signing block. */
export const SIGNATURE_LINE = '_'.repeat(31);
