// Reports read back by tools that share nothing with the writer: the glyphs as the content
// stream places them, pdftotext's word boxes, and qpdf, Ghostscript and MuPDF on every report.
import { spawnSync } from 'node:child_process';
import { beforeAll, describe, expect, it } from 'vitest';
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
  holding,
  meeting,
  resolution,
  systemFont,
  transaction,
} from './fixtures';
import { drawnChars, pdfFile, probePdf, wordBoxes, type WordBox } from './pdfProbe';
import { setReportFontSource, withReportFonts } from './scripts';

beforeAll(() => setReportFontSource(systemFont));

// ---- a wrapped line keeps its paragraph's order ------------------------------------------

const SUMMARY =
  'M18: اجتماع مجلس الإدارة: تمت الموافقة على الميزانية السنوية لعام 2025 بقيمة 1,250,000 دولار. The board then adjourned.';
const AMOUNT = '1,250,000';
// Attendee lists of several lengths narrow the summary column, so that its lines break at
// several places.
const ATTENDEES = [
  'Board',
  'Anna Müller, John Smith',
  'Anna Müller, John Smith, Carol White and Dan Green',
  'Anna Müller, John Smith, Carol White, Dan Green, Eve Black, Frank Stone and Grace Hall',
];

interface Placed {
  text: string;
  x: number;
  y: number;
}

// Every drawn word of the first page with its typed text and its left end: Helvetica runs as
// written, the glyphs of an embedded face split at blanks, in the order they are drawn.
function placedWords(bytes: Uint8Array): Placed[] {
  const [page] = probePdf(bytes);
  const words: Placed[] = page.texts.map((t) => ({ text: t.text, x: t.x, y: t.y }));
  for (const run of page.glyphRuns) {
    let word: Placed | null = null;
    for (const glyph of run.glyphs) {
      if (glyph.text.trim() === '') word = null;
      else if (word) {
        word.text += glyph.text;
        word.x = Math.min(word.x, glyph.x);
      } else words.push((word = { text: glyph.text, x: glyph.x, y: run.y }));
    }
  }
  return words;
}

describe('a wrapped line keeps the order of its paragraph', () => {
  it.each(ATTENDEES)('the amount stands right of "دولار" and left of "بقيمة" on every line, beside %s', async (who) => {
    const bytes = await withReportFonts(() => buildMeetingsPdf([meeting('2024-01-01', who, SUMMARY)], corporation));
    const runs = placedWords(bytes);
    const amounts = runs.filter((r) => r.text.includes(AMOUNT));
    expect(amounts).toHaveLength(1);
    const [amount] = amounts;
    const onLine = runs.filter((r) => Math.abs(r.y - amount.y) < 0.01);
    const dollars = onLine.find((r) => r.text.includes('دولار'));
    const worth = onLine.find((r) => r.text.includes('بقيمة'));
    // The summary takes more than one line.
    expect(new Set(runs.filter((r) => r.y > 100).map((r) => r.y)).size).toBeGreaterThan(2);
    if (dollars) expect(amount.x, 'amount right of its word').toBeGreaterThan(dollars.x);
    if (worth) expect(amount.x, 'amount left of the word before it').toBeLessThan(worth.x);
    expect(dollars ?? worth, 'an Arabic word beside the amount').toBeDefined();
  });
});

// ---- text ends at its edge ---------------------------------------------------------------

const EDGE = 0.05;

const phrase = (words: WordBox[], first: string, y: number): { xMin: number; xMax: number } | undefined => {
  const line = words.filter((w) => Math.abs(w.yMax - y) < 1).sort((a, b) => a.xMin - b.xMin);
  const start = line.findIndex((w) => w.text === first);
  if (start < 0) return undefined;
  const rest = line.slice(start, start + 4);
  return { xMin: rest[0].xMin, xMax: rest[rest.length - 1].xMax };
};

const footerCases: [string, () => Uint8Array, number][] = [
  ['the directors report (portrait)', () => buildDirectorsPdf([director('Anna Müller', 'Active')], corporation), 612],
  [
    'the Cap Table (landscape)',
    () => buildCapTablePdf([holding('Northwind Capital', 700), holding('دبي للاستثمار', 300)], [], corporation),
    792,
  ],
];

const AVIATO = 'M10: Special meeting to ratify the AVIATO Fund LP transfer of the preferred shares to the trust';
const ATTENDING = 'Anna Müller, John Smith, Carol White, Dan Green, Eve Black, Frank Stone, Grace Hall, Henry Ford';

// A cell's text in a list report, and the headers of its column and of the next.
const cellCases: [string, () => Uint8Array, string, string][] = [
  [
    'a Resolution title that mixes directions',
    () =>
      buildResolutionsPdf(
        [resolution('2024-01-01', 'اعتماد الميزانية 2025 (No. 17)', 'Approved', 'Budget')],
        corporation,
      ),
    'Title',
    'Status',
  ],
];

describe('text ends at its edge', () => {
  it.each(cellCases)('%s stays within its cell, clear of the padding', async (_, build, column, nextColumn) => {
    const bytes = await withReportFonts(build);
    const words = wordBoxes(bytes, 1);
    const [head, next, total] = [column, nextColumn, 'Total:'].map((text) => words.find((w) => w.text === text));
    expect(head && next && total).toBeTruthy();
    // A header starts at its cell's left edge plus the padding (5 pt); the rows end above the
    // total below the table.
    const left = (head?.xMin ?? 0) - 5;
    const right = (next?.xMin ?? 0) - 5;
    const cell = drawnChars(bytes, 1).filter(
      (c) => c.xMin >= left && c.xMin < right && c.yMin >= (head?.yMax ?? 0) && c.yMax <= (total?.yMin ?? 0),
    );
    expect(cell.length).toBeGreaterThan(10);
    expect(Math.min(...cell.map((c) => c.xMin))).toBeGreaterThanOrEqual(left + 5 - EDGE);
    expect(Math.max(...cell.map((c) => c.xMax))).toBeLessThanOrEqual(right - 5 + EDGE);
  });

  it.each(footerCases)(
    'the footer of %s: "QuillStack" ends at the margin, the page number is centred',
    async (_, build, width) => {
      const bytes = await withReportFonts(build);
      const words = wordBoxes(bytes, 1);
      const brand = words.find((w) => w.text === 'QuillStack');
      expect(brand).toBeDefined();
      expect(Math.abs((brand?.xMax ?? 0) - (width - 40))).toBeLessThanOrEqual(EDGE);
      const page = phrase(words, 'Page', brand?.yMax ?? 0);
      expect(page).toBeDefined();
      expect(Math.abs(((page?.xMin ?? 0) + (page?.xMax ?? 0)) / 2 - width / 2)).toBeLessThanOrEqual(EDGE);
    },
  );

  it('the minute book: the contents numbers end at 552, a cut summary stays inside its cell', async () => {
    // Attendee lists whose length leaves the summary column just narrower than the cut summary.
    const meetings = [51, 59, 78, 88].map((length, i) =>
      meeting(`2024-0${i + 1}-01`, ATTENDING.slice(0, length), AVIATO),
    );
    const bytes = await withReportFonts(() =>
      buildMinuteBookSummaryPdf({
        corporation,
        directors: [],
        meetings,
        resolutions: [resolution('2024-02-01', 'اعتماد الميزانية 2025 (No. 17)', 'Approved')],
        shareholdings: [],
        shareTransactions: [],
        documents: [],
      }),
    );
    const numbers = wordBoxes(bytes, 2).filter((w) => /^[3-8]$/.test(w.text) && w.yMax < 300);
    expect(numbers.map((w) => w.text)).toEqual(['3', '4', '5', '6', '7', '8']);
    for (const n of numbers) expect(Math.abs(n.xMax - 552), n.text).toBeLessThanOrEqual(EDGE);
    // The summary is the last column: its text ends at most at the right margin less the padding.
    const summaryWords = wordBoxes(bytes, 6).filter((w) => w.yMin > 110 && w.yMax < 700);
    expect(summaryWords.some((w) => w.text.endsWith('...'))).toBe(true);
    expect(Math.max(...summaryWords.map((w) => w.xMax))).toBeLessThanOrEqual(612 - 40 - 5 + EDGE);
  });
});

// ---- each reader copies a mixed line as it was typed ----------------------------------------

const MIXED_HOLDER = 'Dubai دبي Investments';
const MIXED_ATTENDEES = 'Anna Müller, محمد عبد الله';
// The readers' own commands, each giving the text of every page.
const READERS: [string, (file: string) => string][] = [
  [
    'pdftotext -raw',
    (file) => spawnSync('pdftotext', ['-raw', '-enc', 'UTF-8', file, '-'], { encoding: 'utf8' }).stdout,
  ],
  [
    'mutool draw -F txt',
    (file) => spawnSync('mutool', ['draw', '-q', '-F', 'txt', '-o', '-', file], { encoding: 'utf8' }).stdout,
  ],
  [
    'Ghostscript txtwrite',
    (file) =>
      spawnSync('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=txtwrite', '-sOutputFile=-', file], {
        encoding: 'utf8',
      }).stdout,
  ],
];
// pdftotext puts its own embedding marks around right-to-left text; blanks (a no-break space
// among them) and line ends count as one blank.
const copied = (text: string): string =>
  text
    .replace(/[\u202a-\u202e]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
const MIXED_REPORTS: [string, () => Uint8Array, string[]][] = [
  ['Cap Table', () => buildCapTablePdf([holding(MIXED_HOLDER, 100)], [], corporation), [MIXED_HOLDER]],
  [
    'minute book',
    () =>
      buildMinuteBookSummaryPdf({
        corporation,
        directors: [],
        meetings: [meeting('2024-01-01', 'Board', SUMMARY)],
        resolutions: [],
        shareholdings: [holding(MIXED_HOLDER, 10)],
        shareTransactions: [],
        documents: [],
      }),
    // The summary is cut to its cell.
    [MIXED_HOLDER, 'M18: اجتماع مجلس الإدارة: تمت الموافقة على الميزانية السنوية...'],
  ],
  [
    'meeting',
    () => buildMeetingPdf(meeting('2024-01-01', MIXED_ATTENDEES, SUMMARY), corporation),
    [MIXED_ATTENDEES, SUMMARY],
  ],
];
const MIXED_CASES = MIXED_REPORTS.flatMap(([report, build, lines]) =>
  READERS.map(([reader, read]): [string, string, () => Uint8Array, (file: string) => string, string[]] => [
    report,
    reader,
    build,
    read,
    lines,
  ]),
);

describe('each reader copies a mixed line as it was typed', () => {
  it.each(MIXED_CASES)('the %s report read by %s', async (_, __, build, read, lines) => {
    const text = copied(read(pdfFile(await withReportFonts(build))));
    // A mark inside a line would keep it from matching.
    for (const line of lines) expect(text).toContain(copied(line));
  });
});

// ---- every report passes three independent readers -----------------------------------------

// The tools' own word about the environment, not about the file.
const ENVIRONMENT = /^warning: ICC support is not available$/;
const complaints = (out: string) =>
  out
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l !== '' && !ENVIRONMENT.test(l));

const NAMES = ['Anna Müller', 'محمد عبد الله', '王芳', 'राजेश कुमार', 'Dubai دبي Investments'];
const EVERY_REPORT: [string, () => Uint8Array][] = [
  [
    'directors',
    () =>
      buildDirectorsPdf(
        NAMES.map((n) => director(n, 'Active')),
        corporation,
      ),
  ],
  [
    'resolutions',
    () =>
      buildResolutionsPdf(
        NAMES.map((n) => resolution('2024-01-01', n, 'Approved', SUMMARY)),
        corporation,
      ),
  ],
  [
    'meetings',
    () =>
      buildMeetingsPdf(
        NAMES.map((n) => meeting('2024-01-01', n, SUMMARY)),
        corporation,
      ),
  ],
  ['resolution', () => buildResolutionPdf(resolution('2024-01-01', NAMES[1], 'Approved', SUMMARY), corporation)],
  ['meeting', () => buildMeetingPdf(meeting('2024-01-01', NAMES.join(', '), SUMMARY), corporation)],
  [
    'document',
    () => buildDocumentPdf(documentRecord({ name: NAMES[2], content: `${SUMMARY}\n${NAMES.join('\n')}` }), corporation),
  ],
  [
    'Cap Table',
    () =>
      buildCapTablePdf(
        NAMES.map((n, i) => holding(n, 100 * (i + 1))),
        NAMES.map((n) => transaction('2024-01-01', n, 100)),
        corporation,
      ),
  ],
  [
    'minute book',
    () =>
      buildMinuteBookSummaryPdf({
        corporation,
        directors: NAMES.map((n) => director(n, 'Active')),
        meetings: NAMES.map((n) => meeting('2024-01-01', n, SUMMARY)),
        resolutions: NAMES.map((n) => resolution('2024-01-01', n, 'Approved')),
        shareholdings: NAMES.map((n, i) => holding(n, 10 * (i + 1))),
        shareTransactions: [],
        documents: NAMES.map((n) => documentRecord({ id: n, name: n })),
      }),
  ],
];

describe('every report passes qpdf, Ghostscript and MuPDF without a word', () => {
  it.each(EVERY_REPORT)('the %s report', async (_, build) => {
    const file = pdfFile(await withReportFonts(build));
    const qpdf = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
    expect(qpdf.status, qpdf.stdout + qpdf.stderr).toBe(0);
    expect(qpdf.stdout).toContain('No syntax or stream encoding errors found');
    expect(complaints(qpdf.stderr)).toEqual([]);
    const gs = spawnSync(
      'gs',
      ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=txtwrite', '-sOutputFile=/dev/null', file],
      {
        encoding: 'utf8',
      },
    );
    expect(gs.status).toBe(0);
    expect(complaints(gs.stdout + gs.stderr)).toEqual([]);
    const mupdf = spawnSync('mutool', ['draw', '-q', '-o', '/dev/null', '-F', 'txt', file], { encoding: 'utf8' });
    expect(mupdf.status).toBe(0);
    expect(complaints(mupdf.stdout + mupdf.stderr)).toEqual([]);
  });
});
