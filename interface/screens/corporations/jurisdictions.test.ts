import { describe, expect, it } from 'vitest';

import { formatJurisdiction, JURISDICTION_CODES, JURISDICTIONS, parseJurisdiction } from './jurisdictions';

describe('jurisdiction table', () => {
  it('keeps the country order and the size of each region list', () => {
    expect(Object.keys(JURISDICTIONS)).toEqual(['CA', 'US', 'UK', 'EU']);
    expect(JURISDICTION_CODES.map((code) => JURISDICTIONS[code].subJurisdictions.length)).toEqual([14, 8, 3, 7]);
    expect(JURISDICTIONS.UK.flag).toBe('\u{1F1EC}\u{1F1E7}');
  });
});

describe('parseJurisdiction', () => {
  const FEDERAL = 'Federal (Canada Business Corporations Act)';
  it.each([
    ['Ontario, Canada', 'CA', 'Ontario'],
    ['Canada', 'CA', ''],
    ['canada', 'CA', ''],
    ['ca', 'CA', ''],
    [`${FEDERAL}, Canada`, 'CA', FEDERAL],
    [FEDERAL, 'CA', FEDERAL],
    ['Canada - Ontario', 'CA', 'Ontario'],
    ['Canada - Ontario - East', 'CA', '- Ontario - East'],
    ['Toronto, Canada', 'CA', 'Toronto'],
    ['Bavaria', '', 'Bavaria'],
    ['England & Wales, United Kingdom', 'UK', 'England & Wales'],
    ['Delaware', 'US', 'Delaware'],
    ['Quebec', 'CA', 'Quebec'],
    ['  Ontario, Canada  ', 'CA', 'Ontario'],
    ['', '', ''],
  ])('reads %j as country %j, region %j', (text, country, region) => {
    expect(parseJurisdiction(text)).toEqual({ country, region });
  });

  it('reads back every text composed from a table entry', () => {
    for (const code of JURISDICTION_CODES) {
      for (const region of JURISDICTIONS[code].subJurisdictions) {
        expect(parseJurisdiction(formatJurisdiction(code, region))).toEqual({ country: code, region });
      }
      expect(parseJurisdiction(formatJurisdiction(code, ''))).toEqual({ country: code, region: '' });
    }
  });
});

describe('formatJurisdiction', () => {
  it('composes region and country, or passes an unrecognised text through', () => {
    expect(formatJurisdiction('CA', 'Ontario')).toBe('Ontario, Canada');
    expect(formatJurisdiction('US', '')).toBe('United States');
    expect(formatJurisdiction('', 'Bavaria')).toBe('Bavaria');
    expect(formatJurisdiction('', '')).toBe('');
  });
});
