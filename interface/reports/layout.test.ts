import { describe, expect, it } from 'vitest';
import { createReport, drawPdfFooters, drawPdfHeader, drawPieChart, hexToRgb, putText, reportBytes } from './layout';
import { cleanText } from './scripts';
import { probePdf } from './pdfProbe';

describe('hexToRgb', () => {
  it.each([
    ['#6366f1', [99, 102, 241]],
    ['6366F1', [99, 102, 241]],
    ['#fff', [0, 0, 0]],
    ['#6366f1ff', [0, 0, 0]],
    ['##6366f1', [0, 0, 0]],
    ['#63 6f1', [0, 0, 0]],
  ])('%s', (hex, rgb) => expect(hexToRgb(hex)).toEqual(rgb));
});

describe('text for Helvetica', () => {
  it('goes out as Windows-1252 bytes, with control characters cleaned', () => {
    const doc = createReport('portrait');
    putText(doc, 'Café – “Q” €5 ’', 40, 100);
    putText(doc, 'a\r\nb\tc\u0007', 40, 120);
    const texts = probePdf(reportBytes(doc))[0].texts.map((t) => [t.text, t.font]);
    expect(texts).toEqual([
      ['Caf\u00e9 \x96 \x93Q\x94 \x805 \x92', 'Helvetica'],
      ['a', 'Helvetica'],
      ['b c ', 'Helvetica'],
    ]);
    expect(cleanText('a\r\nb\tc\u0007')).toBe('a\nb c ');
  });
});

describe('drawPieChart', () => {
  function chart(holdings: { shares: number }[], total: number) {
    const doc = createReport('portrait');
    drawPieChart(doc, holdings, total, 110, 200, 60);
    return probePdf(reportBytes(doc))[0];
  }

  it('draws one polygon of k + 2 segments per slice, k = max(20, ceil(angle * 20))', () => {
    // A full turn: k = 126, so 127 points on the circle plus the two legs to the centre.
    const whole = chart([{ shares: 5 }], 5);
    expect(whole.segments).toBe(128);
    // 1% of a turn gets the floor of 20 segments; 99% gets ceil(0.99 * 2π * 20) = 125.
    const split = chart([{ shares: 1 }, { shares: 99 }], 100);
    expect(split.segments).toBe(22 + 127);
    expect(split.texts.map((t) => t.text)).toEqual(['Total', '100']);
    expect(split.texts.map((t) => [t.y, t.size])).toEqual([
      [195, 8],
      [208, 10],
    ]);
  });

  it('draws nothing at all for no holdings or a zero total', () => {
    for (const page of [chart([], 0), chart([{ shares: 0 }], 0)]) {
      expect(page.segments + page.fills + page.texts.length).toBe(0);
    }
  });
});

describe('header and footers', () => {
  it('prints an empty registration number as its place left empty', () => {
    const doc = createReport('portrait');
    expect(drawPdfHeader(doc, { name: 'Acme', registrationNumber: '', jurisdiction: 'Ontario, Canada' })).toBe(90);
    const [page] = probePdf(reportBytes(doc));
    expect(page.texts.map((t) => [t.text, t.y])).toEqual([
      ['Acme', 55],
      ['Reg:  | Ontario, Canada', 68],
    ]);
    expect(page.rules).toContainEqual({ x1: 40, y1: 78, x2: 572, y2: 78 });
  });

  it('numbers every page of the final count, with one date, at the page size', () => {
    const doc = createReport('portrait');
    doc.addPage('letter', 'landscape');
    doc.addPage();
    drawPdfFooters(doc);
    const pages = probePdf(reportBytes(doc));
    const today = new Date().toLocaleDateString();
    expect(pages.map((p) => p.texts.map((t) => t.text))).toEqual(
      [1, 2, 3].map((n) => [`Generated: ${today}`, `Page ${n} of 3`, 'QuillStack']),
    );
    const landscape = pages[1];
    expect([landscape.width, landscape.height]).toEqual([792, 612]);
    expect(landscape.rules).toContainEqual({ x1: 40, y1: 577, x2: 752, y2: 577 });
    expect(landscape.texts.every((t) => t.y === 587 && t.size === 8)).toBe(true);
    // Third page added without a size keeps the landscape of the page before it.
    expect(pages[2].width).toBe(792);
    expect(pages[0].rules).toContainEqual({ x1: 40, y1: 757, x2: 572, y2: 757 });
    expect(pages[0].texts[0]).toMatchObject({ x: 40, y: 767 });
  });
});
