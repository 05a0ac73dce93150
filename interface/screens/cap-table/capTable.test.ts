import { describe, expect, it } from 'vitest';

import {
  buildHoldingInput,
  chartSlices,
  CHART_COLORS,
  EMPTY_HOLDING_FORM,
  largestShareText,
  ownershipText,
  sharesAcceptable,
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
  it('reads the share count from its leading digits and sends blanks as null', () => {
    const input = buildHoldingInput(
      {
        ...EMPTY_HOLDING_FORM,
        shareholderName: '  Jane Doe ',
        shares: '12.7',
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

  it('accepts only counts above zero', () => {
    expect(['', '0', '-3', '0.9'].map(sharesAcceptable)).toEqual([false, false, false, false]);
    expect(['1', '12.7', '3000000000'].map(sharesAcceptable)).toEqual([true, true, true]);
  });
});
