import { describe, expect, it } from 'vitest';

import {
  buildHoldingInput,
  chartSlices,
  CHART_COLORS,
  EMPTY_HOLDING_FORM,
  largestShareText,
  ownershipText,
  readShares,
  sharesRefusal,
} from './capTable';

const holdings = (...shares: number[]) => shares.map((count) => ({ shares: count }));

describe('ownership figures', () => {
  it('divides each holding by the total, with a full stop as decimal mark', () => {
    const list = holdings(1, 1, 2);
    expect(list.map((holding) => ownershipText(holding.shares, 4, 2))).toEqual(['25.00%', '25.00%', '50.00%']);
    expect(list.map((holding) => ownershipText(holding.shares, 4, 1))).toEqual(['25.0%', '25.0%', '50.0%']);
    expect(largestShareText(list)).toBe('50.0%');
    expect(largestShareText(holdings(7))).toBe('100.0%');
  });

  it('shows no figure and draws no slice when the holdings add up to nothing', () => {
    expect(ownershipText(0, 0, 2)).toBe('—');
    expect(largestShareText(holdings(0, 0))).toBe('—');
    expect(chartSlices(holdings(0, 0))).toEqual([]);
  });
});

describe('distribution chart', () => {
  it('draws a single holder as a full disc in the first colour', () => {
    expect(chartSlices(holdings(10))).toEqual([{ kind: 'disc', color: '#6366f1' }]);
  });

  it('draws two equal holders as half circles, the second starting at the bottom', () => {
    expect(chartSlices(holdings(50, 50))).toEqual([
      { kind: 'path', color: '#6366f1', d: 'M 100 100 L 100 20 A 80 80 0 0 1 100 180 Z' },
      { kind: 'path', color: '#8b5cf6', d: 'M 100 100 L 100 180 A 80 80 0 0 1 99.99999999999999 20 Z' },
    ]);
  });

  it('sets the large-arc flag past half the circle and cycles the eight colours', () => {
    const [big] = chartSlices(holdings(3, 1));
    expect(big.kind === 'path' && big.d.includes(' A 80 80 0 1 1 ')).toBe(true);
    const nine = chartSlices(holdings(1, 1, 1, 1, 1, 1, 1, 1, 1));
    expect(nine.map((slice) => slice.color)).toEqual([...CHART_COLORS, CHART_COLORS[0]]);
  });
});

describe('holding input', () => {
  it('reads the share count in the digits typed and sends blanks as null', () => {
    const input = buildHoldingInput(
      {
        ...EMPTY_HOLDING_FORM,
        shareholderName: '  Jane Doe ',
        shares: '١٢',
        shareClass: '   ',
        consideration: ' $10 ',
      },
      'corp-1',
    );
    expect(input).toEqual({
      corporationId: 'corp-1',
      shareholderName: 'Jane Doe',
      shares: 12,
      shareType: 'Common',
      shareClass: null,
      dividendRights: true,
      votingRights: true,
      certificateNumber: null,
      issueDate: null,
      consideration: '$10',
    });
  });

  // Latin, Arabic-Indic, Eastern Arabic-Indic, Devanagari and full-width digits, as the date
  // fields read them.
  it.each(['1000', ' 1000 ', '١٠٠٠', '۱۰۰۰', '१०००', '１０００', '01000'])('reads %s as 1000', (text) => {
    expect(readShares(text)).toBe(1000);
    expect(sharesRefusal(text)).toBeNull();
  });

  it.each([
    ['1e3', 'capTable.errors.sharesWholeNumber'],
    ['1.000', 'capTable.errors.sharesWholeNumber'],
    ['1,000', 'capTable.errors.sharesWholeNumber'],
    ['1 000', 'capTable.errors.sharesWholeNumber'],
    ['12.7', 'capTable.errors.sharesWholeNumber'],
    ['0.9', 'capTable.errors.sharesWholeNumber'],
    ['+5', 'capTable.errors.sharesWholeNumber'],
    ['0x10', 'capTable.errors.sharesWholeNumber'],
    ['Infinity', 'capTable.errors.sharesWholeNumber'],
    ['twelve', 'capTable.errors.sharesWholeNumber'],
    ['', 'capTable.errors.sharesPositive'],
    ['  ', 'capTable.errors.sharesPositive'],
    ['0', 'capTable.errors.sharesPositive'],
    ['-3', 'capTable.errors.sharesPositive'],
  ])('refuses %s, with %s', (text, refusal) => {
    expect(sharesRefusal(text)).toBe(refusal);
  });

  it.each(['2147483648', '3000000000', '9007199254740993'])('refuses %s, past the largest count', (text) => {
    expect(sharesRefusal(text)).toBe('capTable.errors.sharesTooMany');
  });

  it('takes the largest count', () => {
    expect(sharesRefusal('2147483647')).toBeNull();
  });
});
