import { describe, expect, it } from 'vitest';

import type { Corporation, Director, Document, Meeting, Resolution } from '../data-access/types';
import { hasResults, searchRecords, type SearchLists } from './search';

const corporation = (id: string, name: string, registrationNumber = '') =>
  ({ id, name, registrationNumber }) as Corporation;
const meeting = (id: string, date: string, attendees = '', summary = '') =>
  ({ id, date, attendees, summary }) as Meeting;
const resolution = (id: string, date: string, title: string, status = 'Pending') =>
  ({ id, date, title, description: '', status }) as Resolution;

const lists = (over: Partial<SearchLists> = {}): SearchLists => ({
  corporations: [],
  meetings: [],
  resolutions: [],
  documents: [],
  directors: [],
  ...over,
});

describe('searchRecords', () => {
  it('offers quick access for a blank term', () => {
    expect(searchRecords('', lists())).toBeNull();
    expect(searchRecords('   ', lists({ corporations: [corporation('a', '   ')] }))).toBeNull();
  });

  it('matches text without case but the term with its blanks', () => {
    const found = searchRecords(
      'acme',
      lists({ corporations: [corporation('a', 'ACME Holdings'), corporation('b', 'Other', 'ACME-1')] }),
    );
    expect(found?.corporations.map((c) => c.id)).toEqual(['a', 'b']);
    const meetings = [meeting('m', '2024-01-01', '', 'Approved the budget')];
    expect(searchRecords('budget ', lists({ meetings }))?.meetings).toEqual([]);
    expect(searchRecords('BUDGET', lists({ meetings }))?.meetings.map((m) => m.id)).toEqual(['m']);
  });

  it('finds dates by the stored text and keeps the list order up to each limit', () => {
    const meetings = Array.from({ length: 6 }, (_, i) =>
      meeting(`m${i}`, `2024-03-${String(20 - i).padStart(2, '0')}`),
    );
    const resolutions = [resolution('r1', '2024-03-02', 'Dividend'), resolution('r2', '2024-04-01', 'Other')];
    const found = searchRecords('2024-03', lists({ meetings, resolutions }))!;
    expect(found.meetings.map((m) => m.id)).toEqual(['m0', 'm1', 'm2', 'm3', 'm4']);
    expect(found.resolutions.map((r) => r.id)).toEqual(['r1']);
    expect(searchRecords('pending', lists({ resolutions }))!.resolutions).toHaveLength(2);
  });

  it('limits corporations and directors to three and searches documents by content', () => {
    const corporations = ['a', 'b', 'c', 'd'].map((id) => corporation(id, `Acme ${id}`));
    const directors = ['1', '2', '3', '4'].map((id) => ({ id, name: `Jane ${id}`, position: 'Director' }) as Director);
    const documents = [{ id: 'd', name: 'Bylaws', category: 'Legal', content: 'quorum rules' } as Document];
    const found = searchRecords('a', lists({ corporations, directors: [] }))!;
    expect(found.corporations).toHaveLength(3);
    expect(searchRecords('director', lists({ directors }))!.directors).toHaveLength(3);
    expect(searchRecords('QUORUM', lists({ documents }))!.documents).toHaveLength(1);
    expect(hasResults(searchRecords('zzz', lists({ corporations, directors, documents }))!)).toBe(false);
  });
});
