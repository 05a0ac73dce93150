// The header's search across the lists the root already holds; nothing is asked of the core.
import { SEARCH_RESULT_LIMITS } from '../data-access/api';
import type { Corporation, Director, Document, Meeting, Resolution } from '../data-access/types';

export interface SearchLists {
  corporations: readonly Corporation[];
  meetings: readonly Meeting[];
  resolutions: readonly Resolution[];
  documents: readonly Document[];
  directors: readonly Director[];
}

export interface SearchResults {
  corporations: Corporation[];
  meetings: Meeting[];
  resolutions: Resolution[];
  documents: Document[];
  directors: Director[];
}

// Texts compare without case; the stored dates compare exactly as typed.
function contains(field: string | null | undefined, lowerTerm: string): boolean {
  return typeof field === 'string' && field.toLowerCase().includes(lowerTerm);
}

function firstMatches<T>(records: readonly T[], matches: (record: T) => boolean, limit: number): T[] {
  const found: T[] = [];
  for (const record of records) {
    if (found.length >= limit) break;
    if (matches(record)) found.push(record);
  }
  return found;
}

// Null while the term is blank (the panel then offers quick access). Only the blank test trims:
// the term itself is matched with its surrounding blanks.
export function searchRecords(term: string, lists: SearchLists): SearchResults | null {
  if (term.trim() === '') return null;
  const lower = term.toLowerCase();
  return {
    corporations: firstMatches(
      lists.corporations,
      (c) => contains(c.name, lower) || contains(c.registrationNumber, lower),
      SEARCH_RESULT_LIMITS.CORPORATIONS,
    ),
    meetings: firstMatches(
      lists.meetings,
      (m) => (m.date ?? '').includes(term) || contains(m.attendees, lower) || contains(m.summary, lower),
      SEARCH_RESULT_LIMITS.MEETINGS,
    ),
    resolutions: firstMatches(
      lists.resolutions,
      (r) =>
        (r.date ?? '').includes(term) ||
        contains(r.title, lower) ||
        contains(r.description, lower) ||
        contains(r.status, lower),
      SEARCH_RESULT_LIMITS.RESOLUTIONS,
    ),
    documents: firstMatches(
      lists.documents,
      (d) => contains(d.name, lower) || contains(d.category, lower) || contains(d.content, lower),
      SEARCH_RESULT_LIMITS.DOCUMENTS,
    ),
    directors: firstMatches(
      lists.directors,
      (d) => contains(d.name, lower) || contains(d.position, lower),
      SEARCH_RESULT_LIMITS.DIRECTORS,
    ),
  };
}

export function hasResults(results: SearchResults): boolean {
  return Object.values(results).some((group: unknown[]) => group.length > 0);
}
