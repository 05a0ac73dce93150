// Reports read back with pdftotext: names and titles in every script come back as typed.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  buildCapTablePdf,
  buildDirectorsPdf,
  buildDocumentPdf,
  buildMeetingPdf,
  buildMeetingsPdf,
  buildMinuteBookSummaryPdf,
  buildResolutionPdf,
} from './index';
import {
  corporation,
  director,
  documentRecord,
  emptyMinuteBook,
  holding,
  meeting,
  resolution,
  systemFont,
  transaction,
} from './fixtures';
import { CJK_SCRIPTS } from './fontSource';
import { pdfFile, probePdf, wordBoxes, type WordBox } from './pdfProbe';
import {
  CJK_FONT_PACKAGE,
  CORE_FONT_PACKAGE,
  layoutLine,
  missingFontsText,
  prepareReportFonts,
  setMissingFontsNotice,
  setReportFontSource,
  withReportFonts,
} from './scripts';

const work = mkdtempSync(join(tmpdir(), 'quillstack-scripts-'));

function pdfText(bytes: Uint8Array): string {
  return execFileSync('pdftotext', ['-enc', 'UTF-8', pdfFile(bytes), '-']).toString('utf8');
}

function pageCount(bytes: Uint8Array): number {
  const info = execFileSync('pdfinfo', [pdfFile(bytes)]).toString('utf8');
  return Number(/Pages:\s+(\d+)/.exec(info)?.[1]);
}

// Arabic and Devanagari are compared without blanks (and without the direction marks that
// pdftotext puts around right-to-left text); everything is compared in NFC.
const squeeze = (text: string) => text.normalize('NFC').replace(/[\s\u202a-\u202e\u200e\u200f]/g, '');
const plainForm = (text: string) => text.normalize('NFC').replace(/\s+/g, ' ');

function expectAll(text: string, names: string[], loose: boolean): void {
  const haystack = loose ? squeeze(text) : plainForm(text);
  for (const name of names) expect(haystack).toContain(loose ? squeeze(name) : plainForm(name));
  expect(text).not.toMatch(/\?\?/);
}

interface Script {
  label: string;
  loose: boolean;
  corporation: string;
  names: string[];
  titles: string[];
}

const SCRIPTS: Script[] = [
  {
    label: 'Latin with every European letter',
    loose: false,
    corporation: 'Łódź Żółć Sp. z o.o.',
    names: ['Łukasz Zółć', 'Dvořák Ševčík', 'Őrsi Győző', 'Ærøskøbing Åse', 'Şükrü Çağlar', 'Țară Ștefan'],
    titles: ['Zmiana siedziby spółki', 'Schválení rozpočtu'],
  },
  {
    label: 'Greek',
    loose: false,
    corporation: 'Ελληνική Εταιρεία Α.Ε.',
    names: ['Αλέξανδρος Παπαδόπουλος', 'Μαρία Οικονόμου'],
    titles: ['Έγκριση προϋπολογισμού'],
  },
  {
    label: 'Cyrillic',
    loose: false,
    corporation: 'ООО «Северный ветер»',
    names: ['Дмитрий Иванов', 'Ольга Щербакова'],
    titles: ['Утверждение бюджета'],
  },
  {
    label: 'Arabic',
    loose: true,
    corporation: 'شركة المستقبل القابضة',
    names: ['محمد عبد الله', 'فاطمة السلام', 'مكتب الإمارات'],
    titles: ['الموافقة على الميزانية'],
  },
  {
    label: 'Devanagari',
    loose: true,
    corporation: 'भारत प्रौद्योगिकी लिमिटेड',
    names: ['राजेश कुमार शर्मा', 'प्रिया क्षत्रिय', 'श्रीनिवास त्रिपाठी'],
    titles: ['बजट की स्वीकृति'],
  },
  {
    label: 'Chinese (Simplified)',
    loose: false,
    corporation: '北京未来科技有限公司',
    names: ['张伟', '王芳'],
    titles: ['批准年度预算'],
  },
  {
    label: 'Chinese (Traditional)',
    loose: false,
    corporation: '臺灣積體電路製造股份有限公司',
    names: ['陳大文', '黃麗華'],
    titles: ['核准年度預算'],
  },
  {
    label: 'Japanese',
    loose: false,
    corporation: '株式会社さくら商事',
    names: ['山田太郎', 'さとう はなこ', 'カタカナ・テスト'],
    titles: ['予算の承認について'],
  },
  {
    label: 'Hebrew',
    loose: true,
    corporation: 'חברת אור בע"מ',
    names: ['דוד כהן', 'שרה לוי'],
    titles: ['אישור התקציב'],
  },
  {
    label: 'Thai',
    loose: false,
    corporation: 'บริษัท สยาม จำกัด',
    names: ['สมชาย ใจดี', 'วิไล ศรีสุข'],
    titles: ['อนุมัติงบประมาณ'],
  },
  {
    label: 'Korean',
    loose: false,
    corporation: '주식회사 한빛',
    names: ['김민준', '이서연'],
    titles: ['예산 승인의 건'],
  },
];

beforeAll(() => setReportFontSource(systemFont));

// Each report, with the texts it prints (the directors report has no titles).
function reportsFor(script: Script): [string, () => Uint8Array, string[]][] {
  const all = [script.corporation, ...script.names, script.titles[0]];
  const corp = { ...corporation, name: script.corporation };
  const directors = script.names.map((n, i) => director(n, i % 2 ? 'Resigned' : 'Active', { position: n }));
  const holdings = script.names.map((n, i) => holding(n, 100 * (i + 1), { shareType: script.titles[0] }));
  const title = script.titles[0];
  return [
    ['directors report', () => buildDirectorsPdf(directors, corp), [script.corporation, ...script.names]],
    [
      'capitalization table',
      () => buildCapTablePdf(holdings, [transaction('2024-01-01', script.names[0], 5)], corp),
      all,
    ],
    [
      'resolution',
      () => buildResolutionPdf(resolution('2024-01-01', title, 'Approved', script.names.join(' ')), corp),
      all,
    ],
    ['meeting', () => buildMeetingPdf(meeting('2024-01-01', script.names.join(', '), title), corp), all],
    [
      'document PDF',
      () => buildDocumentPdf(documentRecord({ name: title, content: `${script.names.join('\n')}\n${title}` }), corp),
      all,
    ],
    [
      'minute book',
      () =>
        buildMinuteBookSummaryPdf({
          corporation: { ...corp, jurisdiction: script.names[0] },
          directors,
          meetings: [meeting('2024-01-01', script.names[0], title)],
          resolutions: script.titles.map((t) => resolution('2024-01-01', t, 'Approved')),
          shareholdings: holdings,
          shareTransactions: [],
          documents: [documentRecord({ name: title })],
        }),
      [script.corporation, ...script.names, ...script.titles],
    ],
  ];
}

describe.each(SCRIPTS)('$label', (script) => {
  it.each(reportsFor(script))('the %s prints every name and title as typed', async (_, build, texts) => {
    const bytes = await withReportFonts(build);
    expectAll(pdfText(bytes), texts, script.loose);
  });
});

describe('Latin-only reports', () => {
  const latin: Script = {
    label: 'Latin',
    loose: false,
    corporation: 'Northwind Holdings Ltd.',
    names: ['Anna Müller', 'José Núñez', 'François Œuvre', 'Bob – “Q” €5'],
    titles: ['Approve the budget'],
  };
  const stamp = (bytes: Uint8Array) =>
    Buffer.from(bytes)
      .toString('latin1')
      .replace(/\/CreationDate \(.*?\)/, '')
      .replace(/\/ID \[.*?\]/, '');

  it.each(reportsFor(latin))(
    'the %s stays in Helvetica, unchanged and without embedded fonts',
    async (_, build, texts) => {
      const plain = build();
      const withFonts = await withReportFonts(build);
      expect(stamp(withFonts)).toBe(stamp(plain));
      expect(Buffer.from(withFonts).toString('latin1')).not.toMatch(/FontFile|Type0/);
      expectAll(pdfText(withFonts), texts, false);
      expect(pageCount(withFonts)).toBe(pageCount(plain));
    },
  );
});

describe('a mixed-script minute book', () => {
  const names = SCRIPTS.flatMap((s) => s.names);
  const mixed = () =>
    buildMinuteBookSummaryPdf({
      corporation: { ...corporation, name: 'شركة المستقبل القابضة', jurisdiction: '北京 · दिल्ली · Αθήνα' },
      directors: names.map((n, i) =>
        director(n, i % 3 ? 'Active' : 'Resigned', { position: names[(i + 3) % names.length] }),
      ),
      meetings: names.map((n) => meeting('2024-01-01', n, `${n} — ${names[0]}`)),
      resolutions: SCRIPTS.flatMap((s) => s.titles).map((t) => resolution('2024-02-01', t, 'Approved')),
      shareholdings: names.map((n, i) => holding(n, 10 * (i + 1))),
      shareTransactions: [],
      documents: SCRIPTS.map((s) => documentRecord({ name: s.titles[0], category: s.names[0] })),
    });

  it('keeps every word inside the margins and its pages as pictures', async () => {
    const bytes = await withReportFonts(mixed);
    const file = pdfFile(bytes);
    const boxes = execFileSync('pdftotext', ['-bbox', file, '-']).toString('utf8');
    const right = [...boxes.matchAll(/xMax="([\d.]+)"/g)].map((m) => Number(m[1]));
    expect(right.length).toBeGreaterThan(100);
    expect(Math.max(...right)).toBeLessThanOrEqual(612 - 40 + 0.5);

    const folder = join(process.env.QUILLSTACK_ARTIFACTS ?? work, 'mixed-script-minute-book');
    mkdirSync(folder, { recursive: true });
    // The embedded subsets draw without a complaint from the renderer.
    const drawn = spawnSync('pdftoppm', ['-png', '-r', '80', file, join(folder, 'page')], { encoding: 'utf8' });
    expect(drawn.status).toBe(0);
    expect(drawn.stderr).toBe('');
    expect(readdirSync(folder).filter((f) => f.endsWith('.png')).length).toBe(pageCount(bytes));
    writeFileSync(join(folder, 'minute-book.pdf'), bytes);
  });

  it('sets numbers left to right inside Arabic text', async () => {
    const line = 'مكتب ٣٤ رقم 2024';
    const bytes = await withReportFonts(() => buildDirectorsPdf([director(line, 'Active')], corporation));
    expect(squeeze(pdfText(bytes))).toContain(squeeze(line));
    // The runs as drawn, left to right: "مكتب" stands rightmost, then ٣٤, "رقم", and 2024
    // leftmost, its digits in order.
    const drawn = layoutLine(line, 'normal', () => 0).runs.map((run) => run.text.trim());
    expect(drawn.filter(Boolean)).toEqual(['2024', 'رقم', '٣٤', 'مكتب']);
  });

  it('prints a character no font has as a box and keeps the rest of its line', async () => {
    const bytes = await withReportFonts(() =>
      buildDirectorsPdf([director('Zoë 😀 Ünal 张伟', 'Active')], { ...corporation, name: 'Tēst 🚀 Κ' }),
    );
    const text = pdfText(bytes);
    expect(text).toContain('Zoë');
    expect(text).toContain('Ünal');
    expect(text).toContain('张伟');
    expect(text).toContain('Tēst');
    expect(text).not.toContain('?');
  });

  it('still makes the report where the system has none of the fonts', async () => {
    setReportFontSource(() => Promise.resolve(null));
    try {
      const bytes = await withReportFonts(() => buildDirectorsPdf([director('张伟 Anna', 'Active')], corporation));
      const text = pdfText(bytes);
      expect(text).toContain('Anna');
      expect(text).not.toContain('?');
    } finally {
      setReportFontSource(systemFont);
    }
  });
});

describe('fonts loaded before the build', () => {
  it('fetches each file the printed records need once, in parallel, and builds once', async () => {
    const fetched: string[] = [];
    setReportFontSource(async (file) => (fetched.push(file), systemFont(file)));
    try {
      const directors = [
        director('山田太郎', 'Active'),
        director('محمد عبد الله', 'Active'),
        director('김민준', 'Active'),
      ];
      // The title is bold: its Chinese is drawn from the regular face, stroked.
      const corp = { ...corporation, name: '北京未来科技' };
      let builds = 0;
      const bytes = await withReportFonts(() => ((builds += 1), buildDirectorsPdf(directors, corp)), [directors, corp]);
      expect(builds).toBe(1);
      // Noto Sans stands behind every script's face for the signs that face lacks.
      expect(fetched.sort()).toEqual([
        'NotoSans-Bold.ttf',
        'NotoSans-Regular.ttf',
        'NotoSansArabic-Bold.ttf',
        'NotoSansArabic-Regular.ttf',
        'NotoSansCJK-Regular.ttc',
      ]);
      expectAll(pdfText(bytes), [corp.name, ...directors.map((d) => d.name)], true);
      expect(Buffer.from(bytes).toString('latin1')).toMatch(/\b2 Tr\b/);
    } finally {
      setReportFontSource(systemFont);
    }
  });
});

describe('fonts readied ahead of a report', () => {
  // Without the parts that differ between two runs: the creation time and the file's id.
  const steady = (bytes: Uint8Array) =>
    Buffer.from(bytes)
      .toString('latin1')
      .replace(/\/CreationDate \([^)]*\)|\/ID \[[^\]]*\]/g, '');

  it('reads the faces ahead, and reports made from them again or with other names are whole', async () => {
    const fetched: string[] = [];
    setReportFontSource(async (file) => (fetched.push(file), systemFont(file)));
    try {
      const build = (directors: ReturnType<typeof director>[]) =>
        withReportFonts(() => buildDirectorsPdf(directors, corporation), [directors, corporation]);
      const first = [director('王芳', 'Active'), director('राजेश कुमार', 'Active'), director('Łukasz', 'Active')];
      await prepareReportFonts([first, corporation]);
      const ahead = [...fetched].sort();
      expect(ahead).toEqual(expect.arrayContaining(['NotoSansCJK-Regular.ttc', 'NotoSansDevanagari-Regular.ttf']));

      const once = await build(first);
      const again = await build(first);
      expect(fetched.sort()).toEqual(ahead);
      expect(steady(again)).toBe(steady(once));

      // Other names need other glyphs: the saved subsets are not reused for them.
      const other = [director('张伟', 'Active'), director('प्रिया', 'Active'), director('Łukasz', 'Active')];
      const reused = await build(other);
      setReportFontSource(systemFont);
      expect(steady(reused)).toBe(steady(await build(other)));
      expectAll(
        pdfText(reused),
        other.map((d) => d.name),
        true,
      );
    } finally {
      setReportFontSource(systemFont);
    }
  });

  it('keeps a directors report with an emoji in a name under 10 kB', async () => {
    const directors = [director('Anna 😀', 'Active')];
    const bytes = await withReportFonts(() => buildDirectorsPdf(directors, corporation), [directors, corporation]);
    expect(bytes.length).toBeLessThan(10_000);
  });

  it('keeps a directors report with two Chinese names under 25 kB, made once or again', async () => {
    const directors = [director('张伟', 'Active'), director('王芳', 'Active')];
    const build = () => withReportFonts(() => buildDirectorsPdf(directors, corporation), [directors, corporation]);
    for (const bytes of [await build(), await build()]) expect(bytes.length).toBeLessThan(25_000);
  });
});

// ---- text that must come back as typed ---------------------------------------------------

interface ReadBack {
  bytes: Uint8Array;
  // pdftotext's text, and the same without direction marks and with blanks run together.
  text: string;
  flat: string;
  // pdftotext -bbox: each word with its left and right edge and its line.
  words: { word: string; xMin: number; xMax: number; yMin: number }[];
  // Characters drawn as outlined boxes.
  boxes: number;
  notices: string[];
}

const flatten = (text: string) =>
  text
    .normalize('NFC')
    .replace(/[\u200e\u200f\u202a-\u202e]/g, '')
    .replace(/\s+/g, ' ');

// `later`: further reports of the same session, made after this one.
async function readBack(
  build: () => Uint8Array,
  source = systemFont,
  later: (() => Uint8Array)[] = [],
): Promise<ReadBack> {
  const notices: string[] = [];
  setReportFontSource(source);
  setMissingFontsNotice((text) => notices.push(text));
  try {
    const bytes = await withReportFonts(build);
    for (const next of later) await withReportFonts(next);
    const file = pdfFile(bytes);
    const text = execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-']).toString('utf8');
    const boxed = execFileSync('pdftotext', ['-bbox', '-enc', 'UTF-8', file, '-']).toString('utf8');
    const words = [...boxed.matchAll(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"[^>]*>([^<]*)</g)].map((m) => ({
      word: m[4].replace(/&amp;/g, '&'),
      xMin: Number(m[1]),
      yMin: Number(m[2]),
      xMax: Number(m[3]),
    }));
    const boxes =
      Buffer.from(bytes)
        .toString('latin1')
        .match(/ re S Q/g)?.length ?? 0;
    return { bytes, text, flat: flatten(text), words, boxes, notices };
  } finally {
    setReportFontSource(systemFont);
    setMissingFontsNotice(() => undefined);
  }
}

// The date a builder prints for a "YYYY-MM-DD" text, made the way the page makes it.
const printedDate = (year: number, month: number, day: number) => {
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, month - 1, day);
  return date.toLocaleDateString();
};

// A Latin word at the start of a wrapped line of an Arabic paragraph: the Latin words of each
// line must stand right to left in their typed order, as the paragraph runs right to left.
const LATIN_WORDS = 'Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel India Juliett Kilo Lima Mike'.split(' ');
const ARABIC_PARAGRAPH = `قرار ${LATIN_WORDS.map((word) => `${word} المجلس`).join(' ')}`;

// An emoji is no letter: after a Latin word inside or at the end of a right-to-left
// paragraph it stands on the paragraph's side of that word (left of it), and before the
// paragraph's first letter it stands rightmost. The last paragraph wraps; 🫠 is newer than
// the bidi table's data.
const EMOJI_BESIDE = ['Anna', 'Bravo', 'Charlie', 'Zulu'];
const EMOJI_PARAGRAPHS = ['قرار Anna 😀 المجلس', 'قرار Bravo 😀', '😀 قرار Charlie', `${ARABIC_PARAGRAPH} Zulu 😀`];

// Runs the report's locale for dates: the system locale a user in Egypt has.
async function withArabicLocale<T>(run: () => Promise<T>): Promise<T> {
  // eslint-disable-next-line @typescript-eslint/unbound-method -- called on each date with call() below, and put back after
  const original = Date.prototype.toLocaleDateString;
  Date.prototype.toLocaleDateString = function (locale?: Intl.LocalesArgument, options?: Intl.DateTimeFormatOptions) {
    return original.call(this, locale ?? 'ar-EG', options);
  };
  try {
    return await run();
  } finally {
    Date.prototype.toLocaleDateString = original;
  }
}

interface Case {
  label: string;
  read: () => Promise<ReadBack>;
  // Texts that must come back, compared without direction marks and with blanks run together.
  typed: string[];
  boxes: number;
  more?: (out: ReadBack) => void;
}

const CASES: Case[] = [
  {
    label: 'a year below 100 prints as typed',
    read: () =>
      readBack(() =>
        buildMinuteBookSummaryPdf({
          corporation: { ...corporation, incorporationDate: '0042-03-05' },
          directors: [director('Anna Müller', 'Active', { appointmentDate: '0001-01-01' })],
          meetings: [],
          resolutions: [],
          shareholdings: [],
          shareTransactions: [],
          documents: [],
        }),
      ),
    typed: [`Incorporated: ${printedDate(42, 3, 5)}`, printedDate(1, 1, 1)],
    boxes: 0,
    more: ({ text }) => expect(text).not.toMatch(/19(42|01)/),
  },
  {
    label: "a table cell's three lines stay three lines",
    read: () =>
      readBack(() =>
        buildMeetingsPdf([meeting('2024-01-01', 'Søren\nAnna Müller\nJohn Smith', 'Budget')], corporation),
      ),
    typed: ['Søren', 'Anna Müller', 'John Smith'],
    boxes: 0,
    more: ({ text }) => {
      expect(text).toMatch(/Søren\s*\n\s*Anna Müller\s*\n\s*John Smith/);
      expect(text).not.toContain('Søren,');
    },
  },
  {
    label: 'Latin and Cyrillic keep their blanks and do not overlap',
    read: () =>
      readBack(() =>
        buildDirectorsPdf(
          [director('Łukasz — Дмитрий', 'Active', { position: 'until — Дмитрий “Q” €5' })],
          corporation,
        ),
      ),
    typed: ['Łukasz — Дмитрий', 'until — Дмитрий “Q” €5'],
    boxes: 0,
    more: ({ words }) => {
      for (const phrase of [
        ['Łukasz', '—', 'Дмитрий'],
        ['until', '—', 'Дмитрий', '“Q”', '€5'],
      ]) {
        const start = words.findIndex((_, i) => phrase.every((p, k) => words[i + k]?.word === p));
        expect(start, phrase.join(' ')).toBeGreaterThanOrEqual(0);
        for (let k = 1; k < phrase.length; k += 1)
          // A blank's width apart at least (2.5 pt at 9 pt), never overlapping.
          expect(words[start + k].xMin - words[start + k - 1].xMax, phrase[k]).toBeGreaterThan(2);
      }
    },
  },
  {
    label: 'Latin punctuation inside Arabic, and an Arabic footer date, print without boxes',
    read: () =>
      withArabicLocale(() =>
        readBack(() =>
          buildDirectorsPdf([director('(الرئيس)', 'Active', { position: 'مدير / شريك – 50% & «عضو»' })], {
            ...corporation,
            name: 'شركة "النور" للتجارة',
          }),
        ),
      ),
    typed: [
      '(الرئيس)',
      'مدير / شريك – 50% & «عضو»',
      'شركة "النور" للتجارة',
      `Generated: ${flatten(new Date().toLocaleDateString('ar-EG'))}`,
    ],
    boxes: 0,
  },
  {
    label: 'an Arabic paragraph runs right to left on every line, whatever word a line starts with',
    read: () => readBack(() => buildMeetingPdf(meeting('2024-01-01', 'المجلس', ARABIC_PARAGRAPH), corporation)),
    typed: [],
    boxes: 0,
    more: ({ bytes }) => {
      const lines = new Map<number, { x: number; word: string }[]>();
      for (const run of probePdf(bytes)[0].texts) {
        const word = run.text.trim();
        if (!LATIN_WORDS.includes(word)) continue;
        lines.set(run.y, [...(lines.get(run.y) ?? []), { x: run.x, word }]);
      }
      expect(lines.size).toBeGreaterThan(1);
      const order = [...lines.entries()]
        .sort((a, b) => a[0] - b[0])
        .flatMap(([, placed]) => placed.sort((a, b) => b.x - a.x).map((p) => p.word));
      expect(order).toEqual(LATIN_WORDS);
    },
  },
  {
    label: 'an emoji inside and at the end of an Arabic paragraph stands where the paragraph puts it',
    read: () =>
      readBack(() => buildMeetingPdf(meeting('2024-01-01', 'المجلس', EMOJI_PARAGRAPHS.join('\n')), corporation)),
    typed: EMOJI_PARAGRAPHS.slice(0, 3),
    boxes: 0,
    more: ({ bytes }) => {
      // The emoji is a glyph of the emoji face, drawn from its baseline.
      const [page] = probePdf(bytes);
      const runs = page.texts;
      const emojis = page.glyphRuns.filter((run) => run.glyphs.some((g) => g.text === '😀'));
      const sides = EMOJI_BESIDE.map((word) => {
        const latin = runs.find((run) => run.text.trim() === word);
        const emoji = emojis.find((run) => latin && Math.abs(run.y - latin.y) < 0.01);
        return emoji && latin ? (emoji.x < latin.x ? 'left' : 'right') : 'missing';
      });
      expect(sides).toEqual(['left', 'left', 'right', 'left']);
    },
  },
  {
    label: 'an Arabic line with digits copies out in typed order',
    read: () => readBack(() => buildDirectorsPdf([director('قرار رقم 7 لسنة 2024', 'Active')], corporation)),
    typed: ['قرار رقم 7 لسنة 2024'],
    boxes: 0,
  },
  {
    label: 'Hebrew and Thai names print as typed',
    read: () =>
      readBack(() =>
        buildDirectorsPdf([director('דוד כהן', 'Active'), director('สมชาย ใจดี', 'Active', { position: 'กรรมการ' })], {
          ...corporation,
          name: 'חברת אור בע"מ',
        }),
      ),
    typed: ['דוד כהן', 'สมชาย ใจดี', 'กรรมการ', 'חברת אור בע"מ'],
    boxes: 0,
  },
  {
    label: 'a tick in a document prints',
    read: () =>
      readBack(() =>
        buildDocumentPdf(documentRecord({ name: 'Checklist ✓', content: 'Filed ✓\nPaid ✓' }), corporation),
      ),
    typed: ['Checklist ✓', 'Filed ✓', 'Paid ✓'],
    boxes: 0,
  },
  {
    label: 'without the fonts, Helvetica keeps its letters and each missing package is named once',
    read: () => {
      const latin = () => buildDirectorsPdf([director('Łukasz Żółć', 'Active')], corporation);
      // A second report in the same session tells nothing more; a Chinese one then names the
      // CJK package, and only that, once.
      const chinese = (name: string) => () => buildDirectorsPdf([director(name, 'Active')], corporation);
      return readBack(latin, () => Promise.resolve(null), [latin, chinese('张伟 Łukasz'), chinese('王芳')]);
    },
    // The letters no font has are boxes that still copy out as typed.
    typed: ['Łukasz Żółć'],
    boxes: 4,
    more: ({ bytes, words, notices }) => {
      expect(Buffer.from(bytes).toString('latin1')).not.toMatch(/FontFile|Type0/);
      expect(words.map((w) => w.word)).toContain('Łukasz');
      expect(notices).toEqual([missingFontsText([CORE_FONT_PACKAGE]), missingFontsText([CJK_FONT_PACKAGE])]);
      expect(notices[0]).toContain('fonts-noto-core');
      expect(notices[1]).toContain('fonts-noto-cjk');
      expect(notices[1]).not.toContain('fonts-noto-core');
    },
  },
];

describe('text that must come back as typed', () => {
  it.each(CASES)('$label', async ({ read, typed, boxes, more }) => {
    const out = await read();
    expect(pageCount(out.bytes)).toBeGreaterThan(0);
    for (const text of typed) expect(out.flat).toContain(flatten(text));
    expect(out.boxes).toBe(boxes);
    more?.(out);
  });
});

// ---- marks between two scripts, and emoji ------------------------------------------------

// Each text with the character in it that must be drawn, and the face that has it: a mark that
// scripts share (the Arabic comma, question mark and semicolon, the danda) next to a word of
// another script, and emoji.
const MARKS: { text: string; mark: string; face: RegExp }[] = [
  { text: 'دبي، UAE', mark: '،', face: /^[A-Z]{6}\+NotoSansArabic-/ },
  { text: 'هل وافق؟ Yes', mark: '؟', face: /^[A-Z]{6}\+NotoSansArabic-/ },
  { text: 'وافق؛ OK', mark: '؛', face: /^[A-Z]{6}\+NotoSansArabic-/ },
  { text: 'है। Next', mark: '।', face: /^[A-Z]{6}\+NotoSansDevanagari-/ },
  { text: 'बैठक समाप्त हुई। ประชุมครั้งหน้า', mark: '।', face: /^[A-Z]{6}\+NotoSansDevanagari-/ },
  { text: '🌙 Crescent', mark: '🌙', face: /^[A-Z]{6}\+Symbola$/ },
  { text: 'Anna 😀', mark: '😀', face: /^[A-Z]{6}\+Symbola$/ },
];

// The glyphs drawn for a character, with the face each is drawn from.
const drawnAs = (bytes: Uint8Array, ch: string) =>
  probePdf(bytes).flatMap((page) =>
    page.glyphRuns.flatMap((run) => run.glyphs.filter((g) => g.text === ch).map((g) => ({ ...g, font: run.font }))),
  );

describe('a mark between two scripts, and an emoji', () => {
  const REPORTS: [string, (text: string) => Uint8Array][] = [
    ['meeting', (text) => buildMeetingPdf(meeting('2024-01-01', 'Board', text), corporation)],
    ['meetings list', (text) => buildMeetingsPdf([meeting('2024-01-01', 'Board', text)], corporation)],
    ['document PDF', (text) => buildDocumentPdf(documentRecord({ name: 'Minutes', content: text }), corporation)],
    [
      'minute book',
      (text) =>
        buildMinuteBookSummaryPdf({
          corporation,
          directors: [],
          meetings: [meeting('2024-01-01', 'Board', text)],
          resolutions: [],
          shareholdings: [],
          shareTransactions: [],
          documents: [],
        }),
    ],
    // The corporation header, in bold.
    ['directors report header', (text) => buildDirectorsPdf([], { ...corporation, name: text })],
  ];

  it.each(REPORTS)('the %s draws each from a face that has it, and copies it out as typed', async (_, build) => {
    const notices: string[] = [];
    setMissingFontsNotice((text) => notices.push(text));
    try {
      for (const { text, mark, face } of MARKS) {
        const bytes = await withReportFonts(() => build(text));
        const drawn = drawnAs(bytes, mark);
        expect(drawn.length, text).toBeGreaterThan(0);
        for (const glyph of drawn) {
          expect(glyph.font, text).toMatch(face);
          // Glyph 0 of every subset is .notdef.
          expect(glyph.gid, text).not.toBe(0);
        }
        expect(Buffer.from(bytes).toString('latin1'), text).not.toContain(' re S Q');
        expect(flatten(pdfText(bytes)), text).toContain(flatten(text));
      }
      expect(notices).toEqual([]);
    } finally {
      setMissingFontsNotice(() => undefined);
    }
  });

  it('draws them as pictures too', async () => {
    const folder = join(process.env.QUILLSTACK_ARTIFACTS ?? work, 'marks-between-scripts');
    mkdirSync(folder, { recursive: true });
    const content = MARKS.map((m) => m.text).join('\n');
    const bytes = await withReportFonts(() =>
      buildDocumentPdf(documentRecord({ name: 'Minutes', content }), { ...corporation, name: '🌙 Crescent دبي، UAE' }),
    );
    const file = join(folder, 'document.pdf');
    writeFileSync(file, bytes);
    const drawn = spawnSync('pdftoppm', ['-png', '-r', '110', '-f', '1', '-l', '1', file, join(folder, 'page')], {
      encoding: 'utf8',
    });
    expect(drawn.status).toBe(0);
    expect(drawn.stderr).toBe('');
  });
});

// ---- long names, placed by their drawn width ---------------------------------------------

const CN20 = '深圳市前海枫叶投资发展有限公司上海分公司';
const CN45 = '中华人民共和国深圳市前海深港现代服务业合作区枫叶国际投资控股集团有限公司上海浦东新区分公司'.slice(0, 45);

// A name of 200 characters made of the given words.
const long200 = (words: string) => {
  let name = words;
  while ([...name].length < 200) name += ` ${words}`;
  return [...name].slice(0, 200).join('').trimEnd();
};
const LONG_NAMES: [string, string][] = [
  ['Latin', long200('Maple Leaf Holdings Incorporated Consolidated Entity')],
  ['Chinese', [...CN45.repeat(5)].slice(0, 200).join('')],
  ['Arabic', long200('شركة المستقبل القابضة للاستثمار والتطوير العقاري')],
  ['Devanagari', long200('भारत प्रौद्योगिकी लिमिटेड विकास निगम')],
];

// The words of a page that cross the given line.
const across = (words: WordBox[], y: number) => words.filter((w) => w.yMin < y && w.yMax > y);
// The text sizes a page draws on the baseline y, in Helvetica and in the embedded faces.
const sizesOn = (bytes: Uint8Array, page: number, y: number) => {
  const { texts, glyphRuns } = probePdf(bytes)[page - 1];
  return [...texts, ...glyphRuns].filter((run) => Math.abs(run.y - y) < 0.01).map((run) => run.size);
};

describe('long names, placed by their drawn width', () => {
  beforeAll(() => setReportFontSource(systemFont));

  it("the legend cuts each name to end before its percentage, and a Latin one of 30 letters to 25 and '...'", async () => {
    const latin30 = 'Abcdefghij Klmnopqrst Uvwxyz12';
    const holders: [string, number, (row: string) => void][] = [
      [CN20, 9900, (row) => expect(squeeze(row)).toMatch(/^深圳市前海枫叶\p{Script=Han}*\.\.\.$/u)],
      [latin30, 50, (row) => expect(row).toBe(`${latin30.slice(0, 25)}...`)],
      [LONG_NAMES[2][1], 30, (row) => expect(row).toContain('...')],
      ['W'.repeat(30), 10, (row) => expect(row).toMatch(/^W+\.\.\.$/)],
      ['Anna\nMüller', 10, (row) => expect(row).toBe('Anna Müller')],
    ];
    const bytes = await withReportFonts(() =>
      buildCapTablePdf(
        holders.map(([name, shares]) => holding(name, shares)),
        [],
        corporation,
      ),
    );
    const words = wordBoxes(bytes, 1);
    const legendTop = words.find((w) => w.text === 'Distribution')!.yMax;
    const percents = words.filter((w) => w.yMin > legendTop && /^\d+\.\d%$/.test(w.text));
    expect(percents.map((p) => p.text)).toEqual(['99.0%', '0.5%', '0.3%', '0.1%', '0.1%']);
    percents.forEach((percent, i) => {
      expect(percent.xMin).toBeCloseTo(390, 0);
      const middle = (percent.yMin + percent.yMax) / 2;
      const row = words.filter((w) => w !== percent && w.xMin > 220 && Math.abs((w.yMin + w.yMax) / 2 - middle) < 5);
      expect(row.length, holders[i][0]).toBeGreaterThan(0);
      expect(Math.max(...row.map((w) => w.xMax)), holders[i][0]).toBeLessThan(percent.xMin - 1);
      holders[i][2](row.map((w) => w.text).join(' '));
    });
  });

  it.each([
    [
      'directors report',
      () => buildDirectorsPdf([director(CN45, 'Active', { position: 'President', phone: '555-0100' })], corporation),
      [[1, ['Name', 'Position', 'Email', 'Phone', 'Appointed', 'President', '555-0100']]],
    ],
    [
      'capitalization table',
      () => buildCapTablePdf([holding(CN45, 100)], [], corporation),
      [
        [
          1,
          ['Shareholder', 'Shares', 'Ownership', 'Type', 'Class', 'Certificate', 'Div', 'Rights', 'Voting', 'Common'],
        ],
      ],
    ],
    [
      'minute book',
      () =>
        buildMinuteBookSummaryPdf({
          ...emptyMinuteBook,
          directors: [director(CN45, 'Active', { position: 'President' })],
          shareholdings: [holding(CN45, 100)],
        }),
      [
        [4, ['Name', 'Position', 'Appointed', 'President']],
        [5, ['Shareholder', 'Shares', 'Ownership', 'Type', 'Common']],
      ],
    ],
  ] as [string, () => Uint8Array, [number, string[]][]][])(
    'the %s keeps every word whole beside a 45-character Chinese name, which wraps in its own column',
    async (_, build, pages) => {
      const bytes = await withReportFonts(build);
      for (const [page, whole] of pages) {
        const words = wordBoxes(bytes, page);
        const texts = words.map((w) => w.text);
        for (const word of whole) expect(texts, `page ${page}`).toContain(word);
        // The name, on lines of its own column, left of the second column's title.
        const second = words.find((w) => w.text === whole[1])!;
        const end = words.find((w) => w.text === 'Total:')?.yMin ?? Number.POSITIVE_INFINITY;
        const name = words.filter((w) => CJK_SCRIPTS.test(w.text) && w.yMax < end);
        expect(name.map((w) => w.text).join('')).toBe(CN45);
        expect(Math.max(...name.map((w) => w.xMax))).toBeLessThan(second.xMin);
      }
    },
  );

  it.each(LONG_NAMES)(
    "a 200-character %s name: the header's is cut with '...' at no less than 8 pt, the cover's printed whole",
    async (_, name) => {
      expect([...name].length).toBeGreaterThan(190);
      // The jurisdiction as long: the registration line below the name is fitted the same way.
      const corp = { ...corporation, name, jurisdiction: name };
      const header = await withReportFonts(() => buildDirectorsPdf([], corp));
      for (const baseline of [55, 68]) {
        const sizes = sizesOn(header, 1, baseline);
        expect(sizes.length).toBeGreaterThan(0);
        for (const size of sizes) expect(size).toBeGreaterThanOrEqual(8);
        const line = across(wordBoxes(header, 1), baseline);
        expect(squeeze(line.map((w) => w.text).join(''))).toContain('...');
        expect(Math.min(...line.map((w) => w.xMin))).toBeGreaterThanOrEqual(40 - 0.01);
        expect(Math.max(...line.map((w) => w.xMax))).toBeLessThanOrEqual(572 + 0.01);
        expect(Math.max(...line.map((w) => w.xMax)) - Math.min(...line.map((w) => w.xMin))).toBeGreaterThan(450);
      }

      const book = await withReportFonts(() =>
        buildMinuteBookSummaryPdf({ ...emptyMinuteBook, corporation: { ...corporation, name } }),
      );
      const cover = execFileSync('pdftotext', ['-enc', 'UTF-8', '-f', '1', '-l', '1', pdfFile(book), '-']).toString(
        'utf8',
      );
      expect(squeeze(cover.slice(0, cover.indexOf('MINUTE BOOK SUMMARY')))).toBe(squeeze(name));
      const words = wordBoxes(book, 1);
      const title = words.find((w) => w.text === 'MINUTE')!;
      const printed = words.filter((w) => w.yMax < title.yMin);
      expect(Math.min(...printed.map((w) => w.xMin))).toBeGreaterThanOrEqual(40 - 0.01);
      expect(Math.max(...printed.map((w) => w.xMax))).toBeLessThanOrEqual(572 + 0.01);
      // A readable size, and the lines below the title in their order, each below the last.
      const { texts, glyphRuns } = probePdf(book)[0];
      const nameRuns = [...texts, ...glyphRuns].filter((run) => run.y < title.yMin);
      for (const run of nameRuns) expect(run.size).toBeGreaterThanOrEqual(12);
      const below = ['Registration:', 'Jurisdiction:', 'Incorporated:', 'Generated:'].map(
        (label) => words.find((w) => w.text === label)!.yMin,
      );
      expect(across(words, (title.yMin + title.yMax) / 2).map((w) => w.text)).toEqual(['MINUTE', 'BOOK', 'SUMMARY']);
      const order = [title.yMin, ...below];
      expect(order).toEqual([...order].sort((a, b) => a - b));
    },
  );
});

describe('a name far longer than a page', () => {
  beforeAll(() => setReportFontSource(systemFont));

  // Both too long for the cover's room at the smallest size.
  it.each(LONG_NAMES.slice(0, 2))(
    "a %s name and jurisdiction of 3000 characters are cut with '...' on the cover, between its margins and above its foot",
    async (_, name) => {
      const huge = Array.from({ length: 15 }, () => name).join(' ');
      const book = await withReportFonts(() =>
        buildMinuteBookSummaryPdf({
          ...emptyMinuteBook,
          corporation: { ...corporation, name: huge, jurisdiction: huge },
        }),
      );
      const { texts, glyphRuns } = probePdf(book)[0];
      for (const run of [...texts, ...glyphRuns]) expect(run.size).toBeGreaterThanOrEqual(8);
      const words = wordBoxes(book, 1);
      const [title, registration, incorporated, generated] = [
        'MINUTE',
        'Registration:',
        'Incorporated:',
        'Generated:',
      ].map((text) => words.find((w) => w.text === text)!);
      // In their order, none over another, and all above the foot.
      expect(across(words, (title.yMin + title.yMax) / 2).map((w) => w.text)).toEqual(['MINUTE', 'BOOK', 'SUMMARY']);
      expect(across(words, (incorporated.yMin + incorporated.yMax) / 2)).toHaveLength(2);
      expect(title.yMin < registration.yMin && registration.yMin < incorporated.yMin).toBe(true);
      const above = words.filter((w) => w.yMax <= generated.yMin);
      expect(above.length).toBe(words.filter((w) => w.yMax < generated.yMax).length);
      expect(Math.min(...above.map((w) => w.xMin))).toBeGreaterThanOrEqual(40 - 0.01);
      expect(Math.max(...above.map((w) => w.xMax))).toBeLessThanOrEqual(572 + 0.01);
      // The name as typed, up to its cut.
      const cover = execFileSync('pdftotext', ['-enc', 'UTF-8', '-f', '1', '-l', '1', pdfFile(book), '-']).toString(
        'utf8',
      );
      const printed = squeeze(cover.slice(0, cover.indexOf('MINUTE BOOK SUMMARY')));
      expect(printed).toMatch(/\.\.\.$/);
      expect(squeeze(huge).startsWith(printed.slice(0, -3))).toBe(true);
    },
  );
});

describe('a blank before a word of another script', () => {
  beforeAll(() => setReportFontSource(systemFont));

  // Every word of every page as pdftotext places its drawn glyphs, in reading order.
  const allWords = (bytes: Uint8Array): WordBox[] =>
    Array.from({ length: pageCount(bytes) }, (_, page) => wordBoxes(bytes, page + 1)).flat();
  // The gap between each `first` and the word after it on its line, where that word starts
  // with `next`.
  const gapsAfter = (words: WordBox[], first: string, next: string): number[] =>
    words.flatMap((word, i) => {
      const after = words[i + 1];
      const sameLine = after && Math.abs(after.yMax - word.yMax) < 3;
      return word.text === first && sameLine && after.text.startsWith(next) ? [after.xMin - word.xMax] : [];
    });

  const names = ['Ann Lee', 'Takeshi 武', 'Chen 陈静', 'Zhang 张三 Trust'];
  const holdings = names.map((name, i) => holding(name, 100 - i));
  // Each line's blanks after Latin words, and the blank of a Latin pair at the same size.
  const NAMES: [string, string][] = [
    ['Takeshi', '武'],
    ['Chen', '陈静'],
    ['Zhang', '张三'],
  ];
  it.each([
    {
      report: 'the Cap Table',
      build: () => buildCapTablePdf(holdings, [], corporation),
      reference: ['Ann', 'Lee'],
      pairs: NAMES,
    },
    {
      report: 'the minute book',
      build: () => buildMinuteBookSummaryPdf({ ...emptyMinuteBook, shareholdings: holdings }),
      reference: ['Ann', 'Lee'],
      pairs: NAMES,
    },
    {
      report: "a document's PDF",
      build: () =>
        buildDocumentPdf(documentRecord({ content: 'The board oversees operations 董事会 42.' }), corporation),
      reference: ['oversees', 'operations'],
      pairs: [['operations', '董事会']],
    },
  ])('$report draws the blank before a Chinese or Japanese word as wide as a blank', async (row) => {
    const words = allWords(await withReportFonts(row.build));
    const [first, next] = row.reference;
    const blanks = gapsAfter(words, first, next);
    expect(blanks.length).toBeGreaterThan(0);
    for (const [word, cjk] of row.pairs) {
      const gaps = gapsAfter(words, word, cjk);
      expect(gaps.length, `${word} ${cjk}`).toBe(blanks.length);
      gaps.forEach((gap, i) => expect(gap, `${word} ${cjk}`).toBeCloseTo(blanks[i], 1));
    }
  });
});
