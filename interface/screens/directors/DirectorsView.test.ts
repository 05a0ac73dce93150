import { describe, expect, it } from 'vitest';

import { buildDirectorPayload, directorInitials, EMPTY_DIRECTOR_FORM } from './DirectorsView';

describe('director form', () => {
  it('takes the initials of at most two words', () => {
    expect(directorInitials('north west east')).toBe('NW');
    expect(directorInitials('cedar')).toBe('C');
    expect(directorInitials('  ana  maría ')).toBe('AM');
  });

  it('sends trimmed texts, blanks as null and today when no appointment date is chosen', () => {
    const payload = buildDirectorPayload(
      { ...EMPTY_DIRECTOR_FORM, name: ' Ada Lovelace ', position: 'Secretary', email: '   ', phone: ' 555 ' },
      'corp-1',
      '2026-03-04',
    );
    expect(Object.entries(payload)).toEqual([
      ['corporationId', 'corp-1'],
      ['name', 'Ada Lovelace'],
      ['position', 'Secretary'],
      ['email', null],
      ['phone', '555'],
      ['appointmentDate', '2026-03-04'],
      ['resignationDate', null],
      ['status', 'Active'],
    ]);
  });
});
