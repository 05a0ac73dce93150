// Reports read back with pdftotext: names and titles in every script come back as typed.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  buildCapTablePdf,
  buildDirectorsPdf,
  buildDocumentPdf,
  buildMeetingPdf,
  buildMinuteBookSummaryPdf,
  buildResolutionPdf,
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
import { setReportFontSource, withReportFonts } from './scripts';

const work = mkdtempSync(join(tmpdir(), 'quillstack-scripts-'));
let serial = 0;

function pdfFile(bytes: Uint8Array): string {
  serial += 1;
  const file = join(work, `report-${serial}.pdf`);
  writeFileSync(file, bytes);
  return file;
}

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
    execFileSync('pdftoppm', ['-png', '-r', '80', file, join(folder, 'page')]);
    expect(readdirSync(folder).filter((f) => f.endsWith('.png')).length).toBe(pageCount(bytes));
    writeFileSync(join(folder, 'minute-book.pdf'), bytes);
  });

  it('sets numbers left to right inside Arabic text', async () => {
    const bytes = await withReportFonts(() => buildDirectorsPdf([director('مكتب ٣٤ رقم 2024', 'Active')], corporation));
    const words = execFileSync('pdftotext', ['-bbox', pdfFile(bytes), '-']).toString('utf8');
    // pdftotext -bbox lists each word's glyphs in the order they stand on the page.
    const left = (word: string) => {
      const forms = [word, [...word].reverse().join('')];
      const found = forms.map((w) => new RegExp(`xMin="([\\d.]+)"[^>]*>${w}<`).exec(words)).find(Boolean);
      return Number(found?.[1]);
    };
    // Right to left: "مكتب" stands rightmost, then ٣٤, "رقم", and 2024 leftmost, its digits in order.
    expect(left('2024')).toBeLessThan(left('رقم'));
    expect(left('رقم')).toBeLessThan(left('٣٤'));
    expect(left('٣٤')).toBeLessThan(left('مكتب'));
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
    setReportFontSource(async () => null);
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
      expect(fetched.sort()).toEqual([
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
