// West of UTC, a calendar date read as UTC midnight would print as the day before.
process.env.TZ = 'America/Los_Angeles';

import { describe, expect, it } from 'vitest';
import {
  buildCapTablePdf,
  buildDirectorsPdf,
  buildDocumentPdf,
  buildMeetingPdf,
  buildMeetingsPdf,
  buildMinuteBookSummaryPdf,
  buildResolutionPdf,
  buildResolutionsPdf,
} from './index';
import {
  corporation,
  director,
  documentRecord,
  emptyMinuteBook,
  holding,
  meeting,
  resolution,
  transaction,
} from './fixtures';
import { allText, findText, probePdf, wordBoxes, type ProbedPage } from './pdfProbe';

const short = (y: number, m: number, d: number) => new Date(y, m - 1, d).toLocaleDateString();
const texts = (page: ProbedPage) => page.texts.map((t) => t.text);
const body = (page: ProbedPage) => texts(page).filter((t) => !/^(Generated: |Page \d+ of \d+$|QuillStack$)/.test(t));
const at = (page: ProbedPage, text: string) => {
  const run = findText(page, text);
  return run && [run.x, run.y, run.font, run.size];
};

const empty = emptyMinuteBook;

describe('every report', () => {
  const cases: [string, () => Uint8Array, () => Uint8Array][] = [
    [
      'directors',
      () => buildDirectorsPdf([director('A', 'Active')], corporation),
      () => buildDirectorsPdf([], corporation),
    ],
    [
      'resolutions',
      () => buildResolutionsPdf([resolution('2024-01-01', 'T', 'Approved')], corporation),
      () => buildResolutionsPdf([], corporation),
    ],
    [
      'meetings',
      () => buildMeetingsPdf([meeting('2024-01-01', 'A', 'S')], corporation),
      () => buildMeetingsPdf([], corporation),
    ],
    [
      'resolution',
      () => buildResolutionPdf(resolution('2024-01-01', 'T', 'Approved', 'D'), corporation),
      () => buildResolutionPdf(resolution('', '', ''), corporation),
    ],
    [
      'meeting',
      () => buildMeetingPdf(meeting('2024-01-01', 'A', 'S'), corporation),
      () => buildMeetingPdf(meeting('', '', ''), corporation),
    ],
    [
      'cap table',
      () => buildCapTablePdf([holding('A', 1)], [transaction('2024-01-01', 'A', 1)], corporation),
      () => buildCapTablePdf([], [], corporation),
    ],
    [
      'document',
      () => buildDocumentPdf(documentRecord(), corporation),
      () => buildDocumentPdf(documentRecord({ content: '', hash: undefined }), corporation),
    ],
    [
      'minute book',
      () => buildMinuteBookSummaryPdf({ ...empty, directors: [director('A', 'Active')] }),
      () => buildMinuteBookSummaryPdf(empty),
    ],
  ];

  it.each(cases)('%s is a complete PDF for records and for none', (_, full, none) => {
    for (const bytes of [full(), none()]) {
      expect(bytes).toBeInstanceOf(Uint8Array);
      const pages = probePdf(bytes);
      expect(pages.length).toBeGreaterThan(0);
      expect(pages.every((p, i) => texts(p).includes(`Page ${i + 1} of ${pages.length}`))).toBe(true);
    }
  });

  it('a table that overflows continues with its head row repeated and its own page number', () => {
    const many = Array.from({ length: 60 }, (_, i) =>
      resolution(`2024-01-${String((i % 28) + 1).padStart(2, '0')}`, `R${i}`, 'Approved', 'x'.repeat(70)),
    );
    const pages = probePdf(buildResolutionsPdf(many, corporation));
    expect(pages.length).toBeGreaterThan(1);
    const second = pages[1];
    expect(texts(second)).toContain('Page 2 of ' + pages.length);
    expect(findText(second, 'Date')!.y).toBeLessThan(60);
    expect(texts(second)).not.toContain('Resolutions');
    expect(allText(pages)).toContain('Total: 60 resolutions');
  });
});

describe('the corporation header', () => {
  const longName =
    'Maple Leaf Holdings Incorporated, Consolidated Minute Book Entity of the Northern Territories and Associated Subsidiary.';
  const named = (name: string) => ({ ...corporation, name });
  // Each report with the page that carries the header and the first text below it.
  const cases: [string, (c: typeof corporation) => Uint8Array, number, string, number][] = [
    ['directors', (c) => buildDirectorsPdf([director('A', 'Active')], c), 1, 'Directors & Officers', 90],
    ['resolutions', (c) => buildResolutionsPdf([], c), 1, 'Resolutions', 90],
    ['meeting', (c) => buildMeetingPdf(meeting('2024-01-01', 'A', 'S'), c), 1, 'Meeting Minutes', 90],
    ['cap table', (c) => buildCapTablePdf([holding('A', 1)], [], c), 1, 'Capitalization Table', 95],
    [
      'minute book section',
      (c) => buildMinuteBookSummaryPdf({ ...empty, corporation: c }),
      3,
      '1. Corporate Information',
      90,
    ],
  ];

  it.each(cases)(
    '%s: a long name is set smaller to lie between the margins, the rest in place',
    (_, build, number, next, nextY) => {
      expect(longName).toHaveLength(120);
      for (const name of [longName, 'Acme']) {
        const bytes = build(named(name));
        const page = probePdf(bytes)[number - 1];
        const run = findText(page, name)!;
        expect([run.x, run.y, run.font]).toEqual([40, 55, 'Helvetica-Bold']);
        if (name === 'Acme') expect(run.size).toBe(18);
        else expect(run.size).toBeLessThan(18);
        // The words across its baseline, read back by pdftotext: the whole name, from the left
        // margin to no further than the right one.
        const line = wordBoxes(bytes, number).filter((w) => w.yMin < 55 && w.yMax > 55);
        expect(line.map((w) => w.text).join(' ')).toBe(name);
        expect(Math.min(...line.map((w) => w.xMin))).toBeGreaterThanOrEqual(40 - 0.01);
        expect(Math.max(...line.map((w) => w.xMax))).toBeLessThanOrEqual(page.width - 40 + 0.01);
        expect(at(page, 'Reg: BC1234567 | British Columbia, Canada')).toEqual([40, 68, 'Helvetica', 10]);
        expect(page.rules).toContainEqual({ x1: 40, y1: 78, x2: page.width - 40, y2: 78 });
        expect(findText(page, next)).toMatchObject({ x: 40, y: nextY, size: next === 'Meeting Minutes' ? 16 : 14 });
      }
    },
  );
});

describe('a name holding line breaks', () => {
  const corp = { ...corporation, name: 'Acme\nHoldings\r\nLtd.\u2028Group', jurisdiction: 'Ontario,\r\nCanada' };
  // Each report, the page and baseline of the name, and the y above which the page is read.
  const cases: [string, () => Uint8Array, number, number, number][] = [
    ['directors header', () => buildDirectorsPdf([], corp), 1, 55, 78],
    ['cap table header', () => buildCapTablePdf([holding('A', 1)], [], corp), 1, 55, 78],
    ['minute book cover', () => buildMinuteBookSummaryPdf({ ...empty, corporation: corp }), 1, 264, 792],
    ['minute book section header', () => buildMinuteBookSummaryPdf({ ...empty, corporation: corp }), 3, 55, 78],
  ];

  it.each(cases)('%s: prints it on its one line, the breaks as blanks', (_, build, page, baseline, limit) => {
    const words = wordBoxes(build(), page).filter((w) => w.yMax < limit);
    const name = words.filter((w) => ['Acme', 'Holdings', 'Ltd.', 'Group'].includes(w.text));
    expect(name.map((w) => w.text)).toEqual(['Acme', 'Holdings', 'Ltd.', 'Group']);
    for (const word of name)
      expect([word.text, word.yMin < baseline && word.yMax > baseline]).toEqual([word.text, true]);
    // The jurisdiction beside it, on one line too.
    const [ontario, canada] = ['Ontario,', 'Canada'].map((text) => words.find((w) => w.text === text)!);
    expect(canada.yMin).toBe(ontario.yMin);
  });
});

describe('directors report', () => {
  it('splits active from former directors and counts both', () => {
    const dirs = [
      director('Ann', 'Active', { email: 'ann@example.com' }),
      director('Ben', 'Inactive', { resignationDate: '2024-03-01' }),
      director('Cy', 'Resigned'),
    ];
    const [page] = probePdf(buildDirectorsPdf(dirs, corporation));
    expect(at(page, 'Directors & Officers')).toEqual([40, 90, 'Helvetica-Bold', 14]);
    expect(at(page, 'Active Directors')).toEqual([40, 110, 'Helvetica-Bold', 11]);
    const t = texts(page);
    expect(t.slice(t.indexOf('Name'), t.indexOf('Former Directors'))).toEqual([
      'Name',
      'Position',
      'Email',
      'Phone',
      'Appointed',
      'Ann',
      'Director',
      'ann@example.com',
      '-',
      short(2020, 6, 15),
    ]);
    expect(t.slice(t.indexOf('Former Directors') + 1, t.indexOf('Former Directors') + 13)).toEqual([
      'Name',
      'Position',
      'Appointed',
      'Resigned',
      'Ben',
      'Director',
      short(2020, 6, 15),
      short(2024, 3, 1),
      'Cy',
      'Director',
      short(2020, 6, 15),
      '-',
    ]);
    expect(t).toContain('Total: 3 directors (1 active, 2 former)');
    expect(findText(page, 'Page 1 of 1')!.font).toBe('Helvetica');
  });

  it('places former directors first when none is active, and only the total when there are none', () => {
    const [former] = probePdf(buildDirectorsPdf([director('Ben', 'Inactive')], corporation));
    expect(at(former, 'Former Directors')).toEqual([40, 110, 'Helvetica-Bold', 11]);
    expect(texts(former)).not.toContain('Active Directors');
    const [none] = probePdf(buildDirectorsPdf([], corporation));
    expect(body(none)).toEqual([
      corporation.name,
      'Reg: BC1234567 | British Columbia, Canada',
      'Directors & Officers',
      'Total: 0 directors (0 active, 0 former)',
    ]);
    expect(at(none, 'Total: 0 directors (0 active, 0 former)')).toEqual([40, 130, 'Helvetica', 10]);
  });
});

describe('resolution and meeting lists', () => {
  it('sort latest first, keep equal dates in order, and cut long texts', () => {
    const list = [
      resolution('2023-05-01', 'Old', 'Executed', 'd'.repeat(80)),
      resolution('2024-02-01', 'First', 'Approved', 'e'.repeat(81)),
      resolution('2024-02-01', 'Second', 'Pending'),
    ];
    const [page] = probePdf(buildResolutionsPdf(list, corporation));
    const t = texts(page);
    expect(t.filter((x) => ['Old', 'First', 'Second'].includes(x))).toEqual(['First', 'Second', 'Old']);
    // Unbroken words wrap between characters inside their cell.
    expect(t.join('')).toContain(`${'d'.repeat(80)}Total`);
    expect(t.join('')).toContain(`${'e'.repeat(80)}...`);
    expect(t.join('')).not.toContain('e'.repeat(81));
    expect(t).toContain(short(2024, 2, 1));
    expect(at(page, 'Total: 3 resolutions')?.slice(2)).toEqual(['Helvetica-Bold', 10]);
    expect(findText(page, 'Page 1 of 1')!.font).toBe('Helvetica-Bold');

    const [meetings] = probePdf(buildMeetingsPdf([meeting('2024-01-01', 'Ann', 's'.repeat(101))], corporation));
    expect(texts(meetings).join('')).toContain(`${'s'.repeat(100)}...`);
    expect(texts(meetings)).toContain('Total: 1 meetings');
  });

  it('print only the empty text for an empty list', () => {
    for (const [bytes, title, text] of [
      [buildResolutionsPdf([], corporation), 'Resolutions', 'No resolutions recorded.'],
      [buildMeetingsPdf([], corporation), 'Meeting Minutes', 'No meetings recorded.'],
    ] as const) {
      const [page] = probePdf(bytes);
      expect(body(page).slice(2)).toEqual([title, text]);
      expect(at(page, text)).toEqual([40, 110, 'Helvetica-Bold', 11]);
    }
  });
});

describe('single records', () => {
  const long = (y: number, m: number, d: number) =>
    new Date(y, m - 1, d).toLocaleDateString(undefined, {
      weekday: 'long',
      year: 'numeric',
      month: 'long',
      day: 'numeric',
    });

  it('a resolution prints title, long date, status and its text', () => {
    const [page] = probePdf(
      buildResolutionPdf(resolution('2024-01-15', 'Approve budget', 'Approved', 'word '.repeat(200)), corporation),
    );
    expect(at(page, 'Approve budget')).toEqual([40, 90, 'Helvetica-Bold', 16]);
    expect(at(page, long(2024, 1, 15))).toEqual([40, 115, 'Helvetica', 12]);
    expect(at(page, 'Status:')).toEqual([40, 135, 'Helvetica-Bold', 11]);
    expect(at(page, 'Approved')).toEqual([90, 135, 'Helvetica', 11]);
    expect(at(page, 'Resolution:')).toEqual([40, 165, 'Helvetica-Bold', 11]);
    const lines = page.texts.filter((t) => t.text.startsWith('word'));
    expect(lines[0].y).toBe(180);
    expect(lines[1].y).toBeCloseTo(192.65, 1);
    expect(texts(probePdf(buildResolutionPdf(resolution('2024-01-15', 'T', 'Pending'), corporation))[0])).not.toContain(
      'Resolution:',
    );
  });

  it('a meeting places its summary 14 pt per attendee line below, and prints only the date when empty', () => {
    const [page] = probePdf(buildMeetingPdf(meeting('2024-03-01', 'Ann, Ben', 'Quarterly review'), corporation));
    expect(at(page, 'Attendees:')).toEqual([40, 145, 'Helvetica-Bold', 11]);
    expect(at(page, 'Ann, Ben')).toEqual([40, 160, 'Helvetica', 11]);
    expect(at(page, 'Meeting Summary:')).toEqual([40, 194, 'Helvetica-Bold', 11]);
    expect(at(page, 'Quarterly review')).toEqual([40, 209, 'Helvetica', 11]);
    expect(texts(page)).toContain(long(2024, 3, 1));

    const [bare] = probePdf(buildMeetingPdf(meeting('2024-03-01', '', ''), corporation));
    expect(body(bare).slice(2)).toEqual(['Meeting Minutes', long(2024, 3, 1)]);
    const [onlySummary] = probePdf(buildMeetingPdf(meeting('2024-03-01', '', 'S'), corporation));
    expect(at(onlySummary, 'Meeting Summary:')?.[1]).toBe(145);
  });

  it('a document prints its metadata, its content and its fingerprint', () => {
    const [page] = probePdf(buildDocumentPdf(documentRecord(), corporation));
    expect(at(page, 'Articles of Incorporation')).toEqual([40, 90, 'Helvetica-Bold', 16]);
    expect(at(page, 'Category: Governance | Version: 3')).toEqual([40, 110, 'Helvetica', 10]);
    expect(at(page, `Created: ${new Date('2024-02-10T15:30:00+00:00').toLocaleDateString()}`)).toEqual([
      40,
      122,
      'Helvetica',
      10,
    ]);
    expect(at(page, 'These articles set out the rules of the company.')).toEqual([40, 142, 'Helvetica', 11]);
    expect(at(page, 'Article 1. Name.')?.[1]).toBeCloseTo(154.65, 1);
    const hash = findText(page, `SHA-256: ${'a'.repeat(64)}`)!;
    expect([hash.y, hash.size, hash.color]).toEqual([742, 8, '0.063 0.725 0.506']);
  });

  it('long text continues on further pages instead of running off the sheet', () => {
    const pages = probePdf(buildDocumentPdf(documentRecord({ content: 'line\n'.repeat(120) }), corporation));
    expect(pages.length).toBe(3);
    const lines = pages.flatMap((p) => p.texts.filter((t) => t.text === 'line'));
    expect(lines).toHaveLength(120);
    expect(Math.max(...lines.map((l) => l.y))).toBeLessThan(742);
    expect(pages.every((p) => texts(p).includes(`SHA-256: ${'a'.repeat(64)}`))).toBe(true);
  });
});

describe('capitalization table', () => {
  it('prints holdings, ownership, totals and the legend', () => {
    const name30 = 'Abcdefghij Klmnopqrst Uvwxyz12';
    const holdings = [
      holding(name30, 1000, { shareClass: 'A', certificateNumber: 'C-1', votingRights: false }),
      holding('Bo', 2000),
    ];
    const pages = probePdf(buildCapTablePdf(holdings, [], corporation));
    expect(pages).toHaveLength(1);
    const [page] = pages;
    expect([page.width, page.height]).toEqual([792, 612]);
    expect(at(page, 'Capitalization Table')).toEqual([40, 95, 'Helvetica-Bold', 14]);
    expect(page.rules).toContainEqual({ x1: 40, y1: 78, x2: 752, y2: 78 });
    const t = texts(page);
    expect(t.slice(t.indexOf('Shareholder'), t.indexOf('Shareholder') + 24)).toEqual([
      'Shareholder',
      'Shares',
      'Ownership %',
      'Type',
      'Class',
      'Certificate #',
      'Div Rights',
      'Voting',
      name30,
      (1000).toLocaleString(),
      '33.33%',
      'Common',
      'A',
      'C-1',
      'Yes',
      'No',
      'Bo',
      (2000).toLocaleString(),
      '66.67%',
      'Common',
      '-',
      '-',
      'Yes',
      'Yes',
    ]);
    expect(t).toContain(`Total: 2 shareholders, ${(3000).toLocaleString()} shares`);
    expect(t).toContain('Ownership Distribution');
    expect(t).toContain(`${name30.slice(0, 25)}...`);
    expect(t).toContain('33.3%');
    expect(t).toContain('66.7%');
    expect(findText(page, 'Total')!.font).toBe('Helvetica-Bold');
    expect(findText(page, 'Page 1 of 1')).toMatchObject({ font: 'Helvetica-Bold', y: 587 });
  });

  it('adds the registry page, latest first, with notes falling back to consideration', () => {
    const txs = [
      transaction('2023-01-05', 'Old', 10, { consideration: '$10 cash' }),
      transaction('2024-05-01', 'New', 5, {
        transactionType: 'CANCELLATION',
        notes: 'Redeemed',
        consideration: 'ignored',
      }),
      transaction('2024-01-01', 'Mid', 7),
    ];
    const pages = probePdf(buildCapTablePdf([], txs, corporation));
    expect(pages).toHaveLength(2);
    expect(body(pages[0]).slice(2)).toEqual(['Capitalization Table', 'No shareholders recorded.']);
    const registry = texts(pages[1]);
    expect(at(pages[1], 'Share Transaction Registry')).toEqual([40, 40, 'Helvetica-Bold', 14]);
    expect(registry.slice(1, 29)).toEqual([
      'Date',
      'Type',
      'Shareholder',
      'Shares',
      'Share Type',
      'Certificate #',
      'Notes',
      short(2024, 5, 1),
      'CANCELLATION',
      'New',
      '5',
      'Common',
      '-',
      'Redeemed',
      short(2024, 1, 1),
      'ALLOTMENT',
      'Mid',
      '7',
      'Common',
      '-',
      '-',
      short(2023, 1, 5),
      'ALLOTMENT',
      'Old',
      '10',
      'Common',
      '-',
      '$10 cash',
    ]);
    expect([pages[1].width, pages[1].height]).toEqual([792, 612]);
  });

  it('moves the chart below a long table to a page of its own instead of over the footer', () => {
    const holdings = Array.from({ length: 24 }, (_, i) => holding(`Holder ${String(i).padStart(2, '0')}`, 100));
    const pages = probePdf(buildCapTablePdf(holdings, [], corporation));
    const legend = pages.findIndex((p) => texts(p).includes('Ownership Distribution'));
    expect(legend).toBeGreaterThan(0);
    for (const p of pages)
      for (const run of p.texts) if (!/^(Generated|Page|QuillStack)/.test(run.text)) expect(run.y).toBeLessThan(577);
  });
});

describe('minute book summary', () => {
  it('gives eight pages for a corporation without records', () => {
    const pages = probePdf(buildMinuteBookSummaryPdf(empty));
    expect(pages).toHaveLength(8);
    expect(texts(pages[0]).slice(0, 6)).toEqual([
      corporation.name,
      'MINUTE BOOK SUMMARY',
      'Registration: BC1234567',
      'Jurisdiction: British Columbia, Canada',
      `Incorporated: ${short(2019, 3, 1)}`,
      `Generated: ${new Date().toLocaleDateString()}`,
    ]);
    expect(pages[0].texts.slice(2, 6).map((t) => t.y)).toEqual([374, 392, 410, 732]);
    expect(pages[0].texts.slice(0, 2).map((t) => [t.y, t.font, t.size])).toEqual([
      [264, 'Helvetica-Bold', 32],
      [314, 'Helvetica-Bold', 24],
    ]);
    expect(body(pages[1])).toEqual([
      'Table of Contents',
      '1. Corporate Information',
      '3',
      '2. Directors & Officers',
      '4',
      '3. Capitalization Table',
      '5',
      '4. Meeting Index',
      '6',
      '5. Resolution Index',
      '7',
      '6. Document Index',
      '8',
    ]);
    expect(at(pages[1], '6. Document Index')).toEqual([60, 235, 'Helvetica', 12]);
    expect(body(pages[2]).slice(3)).toEqual([
      'Corporation Name:',
      corporation.name,
      'Registration Number:',
      'BC1234567',
      'Jurisdiction:',
      'British Columbia, Canada',
      'Incorporation Date:',
      short(2019, 3, 1),
    ]);
    expect(at(pages[2], 'BC1234567')).toEqual([190, 128, 'Helvetica', 11]);
    expect(body(pages[3]).slice(2)).toEqual(['2. Directors & Officers']);
    expect(pages.slice(4).map((p) => body(p).slice(2))).toEqual([
      ['3. Capitalization Table', 'No shareholders recorded.'],
      ['4. Meeting Index', 'No meetings recorded.'],
      ['5. Resolution Index', 'No resolutions recorded.'],
      ['6. Document Index', 'No documents recorded.'],
    ]);
    expect(pages.every((p, i) => findText(p, `Page ${i + 1} of 8`)?.font === 'Helvetica-Bold')).toBe(true);
  });

  it('indexes the records in the order given and prints no transactions', () => {
    const pages = probePdf(
      buildMinuteBookSummaryPdf({
        ...empty,
        directors: [director('Ben', 'Inactive', { resignationDate: '2024-03-01' })],
        meetings: [meeting('2024-01-01', 'Ann', 'm'.repeat(60)), meeting('2024-06-01', 'Ben', 'n'.repeat(61))],
        resolutions: [resolution('2024-01-02', 'Approve', 'Approved')],
        shareholdings: [holding('A', 1), holding('B', 2)],
        shareTransactions: [transaction('2024-01-01', 'Ledger Only Name', 5)],
        documents: [documentRecord()],
      }),
    );
    expect(pages).toHaveLength(8);
    expect(at(pages[3], 'Former Directors')?.[1]).toBe(110);
    expect(body(pages[3]).slice(4)).toEqual(['Name', 'Position', 'Resigned', 'Ben', 'Director', short(2024, 3, 1)]);
    expect(body(pages[4]).slice(3)).toEqual([
      'Shareholder',
      'Shares',
      'Ownership %',
      'Type',
      'A',
      '1',
      '33.33%',
      'Common',
      'B',
      '2',
      '66.67%',
      'Common',
    ]);
    // In the order given, the 60-character summary whole and the 61-character one cut; the
    // dates stay on one line although the unbroken summaries claim most of the width.
    const meetingRuns = body(pages[5]);
    expect(meetingRuns).toEqual(expect.arrayContaining([short(2024, 1, 1), short(2024, 6, 1)]));
    expect(meetingRuns.join('')).toContain(
      `${short(2024, 1, 1)}Ann${'m'.repeat(60)}${short(2024, 6, 1)}Ben${'n'.repeat(60)}...`,
    );
    expect(body(pages[6]).slice(3)).toEqual(['Date', 'Title', 'Status', short(2024, 1, 2), 'Approve', 'Approved']);
    expect(body(pages[7]).slice(3)).toEqual([
      'Document Name',
      'Category',
      'Version',
      'Created',
      'Articles of Incorporation',
      'Governance',
      'v3',
      new Date('2024-02-10T15:30:00+00:00').toLocaleDateString(),
    ]);
    expect(allText(pages)).not.toContain('Ledger Only Name');
  });

  it('lists the real first page of each section when a section runs over', () => {
    const directors = Array.from({ length: 80 }, (_, i) => director(`Director ${i}`, 'Active'));
    const pages = probePdf(buildMinuteBookSummaryPdf({ ...empty, directors }));
    const titles = body(pages[1]).filter((t) => /^\d\. /.test(t));
    const starts = titles.map((title) => String(pages.findIndex((p, i) => i > 1 && texts(p).includes(title)) + 1));
    expect(starts.slice(0, 3)).toEqual(['3', '4', String(pages.length - 3)]);
    expect(Number(starts[2])).toBeGreaterThan(5);
    expect(body(pages[1]).filter((t) => /^\d+$/.test(t))).toEqual(starts);
  });
});
