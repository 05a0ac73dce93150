import { describe, expect, it } from 'vitest';

import { attendeeCount, meetingRowTitle } from '../meetings/meetingText';
import { resolutionFileName } from '../resolutions/statusStyles';
import { allSections, groupByYearMonth, matchesSearch, shortDateText, sortNewestFirst } from './timeline';

const rec = (id: string, date: string) => ({ id, date });

describe('grouping by year and month', () => {
  it('sorts newest first, keeps same-day order and groups years and months descending', () => {
    const sorted = sortNewestFirst([
      rec('a', '2025-03-07'),
      rec('b', '2024-12-01'),
      rec('c', '2025-03-20'),
      rec('d', '2025-03-07'),
    ]);
    expect(sorted.map((r) => r.id)).toEqual(['c', 'a', 'd', 'b']);
    const groups = groupByYearMonth(sorted);
    expect(groups.map((g) => [g.key, g.count, g.months.map((m) => m.key)])).toEqual([
      ['2025', 3, ['2025-2']],
      ['2024', 1, ['2024-11']],
    ]);
    expect(allSections(groups)).toEqual({ years: new Set(['2025', '2024']), months: new Set(['2025-2', '2024-11']) });
  });

  it('keeps an unreadable date last, in a group of its own', () => {
    const groups = groupByYearMonth(sortNewestFirst([rec('x', 'someday'), rec('y', '2020-01-05')]));
    expect(groups.map((g) => g.key)).toEqual(['2020', 'undated']);
  });
});

describe('search', () => {
  it('matches the short date form as typed and free texts ignoring case', () => {
    const meeting = { date: '2025-03-07', attendees: 'alpha, beta', summary: 'Budget Approved' };
    const texts = [meeting.attendees, meeting.summary];
    expect(matchesSearch(meeting, shortDateText('2025-03-07'), texts)).toBe(true);
    expect(matchesSearch(meeting, 'A', texts)).toBe(true);
    expect(matchesSearch(meeting, 'approved', texts)).toBe(true);
    expect(matchesSearch(meeting, '2025-03-07', texts)).toBe(shortDateText('2025-03-07').includes('2025-03-07'));
    expect(matchesSearch(meeting, '  ', texts)).toBe(false);
    expect(matchesSearch(meeting, '', texts)).toBe(true);
  });
});

describe('meeting row texts', () => {
  it.each([
    ['', 'Meeting Minutes'],
    ['x'.repeat(60), 'x'.repeat(60)],
    ['x'.repeat(61), `${'x'.repeat(60)}...`],
    [`Board met\n${'y'.repeat(100)}`, 'Board met...'],
    [`${'a'.repeat(20)}\n${'b'.repeat(20)}`, 'a'.repeat(20)],
  ])('%j gives %j', (summary, title) => {
    expect(meetingRowTitle(summary, 'Meeting Minutes')).toBe(title);
  });

  it('counts attendees by commas', () => {
    expect(attendeeCount('alpha, beta, gamma')).toBe(3);
    expect(attendeeCount('alpha,')).toBe(2);
  });
});

describe('resolution file names', () => {
  it.each([
    ['Approval of Annual Budget 2025', 'Resolution_Approval_of_Annual_Budget_2025.pdf'],
    ['Approval of the Annual Budget 2025', 'Resolution_Approval_of_the_Annual_Budget_.pdf'],
    ['Résolution No. 1', 'Resolution_R_solution_No__1.pdf'],
    ['Dividend \u{1F600} payout', 'Resolution_Dividend____payout.pdf'],
  ])('%j proposes %j', (title, name) => {
    expect(resolutionFileName(title)).toBe(name);
  });
});
