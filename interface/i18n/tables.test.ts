import { describe, expect, it } from 'vitest';

import { LANGUAGES, enTranslation, translationTables } from './index';

type Tree = { [key: string]: string | Tree };

function flatten(tree: Tree, prefix = ''): Map<string, string> {
  const leaves = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix + key;
    if (typeof value === 'string') leaves.set(path, value);
    else for (const [k, v] of flatten(value, `${path}.`)) leaves.set(k, v);
  }
  return leaves;
}

function placeholders(text: string): string[] {
  return [...new Set([...text.matchAll(/\{\{([^}]*)\}\}/g)].map((m) => m[1].trim()))].sort();
}

const english = flatten(enTranslation);
const tables = Object.fromEntries(
  await Promise.all(LANGUAGES.map(async ({ code }) => [code, (await translationTables[code]()) as Tree] as const)),
);
const others = LANGUAGES.filter((l) => l.code !== 'en').map((language) => ({
  code: language.code,
  table: flatten(tables[language.code]),
}));

// Words and figures that must read the same in every language: the product name, the word the
// fresh start compares, technical names, and the limits the system enforces.
const FIXED_TOKENS = [
  'QuillStack',
  'DELETE',
  'SHA-256',
  'AES-256-GCM',
  'JSON',
  'PDF',
  'PNG',
  'JPG',
  'GIF',
  'HTML',
  'TXT',
];

describe('translation tables', () => {
  it('holds one table per language, in the order of the language list', () => {
    expect(Object.keys(translationTables)).toEqual(LANGUAGES.map((l) => l.code));
    expect(LANGUAGES.filter((l) => l.rtl).map((l) => l.code)).toEqual(['ar']);
  });

  it('has the eighteen sections and 684 texts in English, with nine counted pairs', () => {
    expect(Object.keys(enTranslation)).toEqual([
      'common',
      'app',
      'nav',
      'dashboard',
      'corporations',
      'jurisdictions',
      'directors',
      'capTable',
      'meetings',
      'resolutions',
      'compliance',
      'templates',
      'documents',
      'settings',
      'lockScreen',
      'welcome',
      'months',
      'validation',
    ]);
    expect(english.size).toBe(684);
    const plurals = [...english.keys()].filter((k) => k.endsWith('_plural'));
    expect(plurals.map((k) => k.replace(/_plural$/, ''))).toEqual([
      'app.searchResultCount',
      'meetings.attendeeCount',
      'meetings.yearCount',
      'meetings.meetingCount',
      'resolutions.resolutionCount',
      'compliance.dayLabel',
      'documents.documentCount',
      'documents.itemCount',
      'lockScreen.errors.retryAfter',
    ]);
    for (const key of plurals) expect(english.has(key.replace(/_plural$/, ''))).toBe(true);
  });

  // A text with one form for every count must not put the count before a word in the plural
  // ("1 enregistrées"): it is worded so that it reads right for 1 as for 5.
  it.each(['fr', 'es'])('%s words its one-form counted texts for every count', (code) => {
    const table = flatten(tables[code]);
    const oneForm = [...english.keys()].filter(
      (key) => english.get(key)!.includes('{{count}}') && !key.endsWith('_plural') && !english.has(`${key}_plural`),
    );
    expect(oneForm).toHaveLength(12);
    const faults = oneForm.filter((key) => /\{\{count\}\}\s+\p{L}+s\b/u.test(table.get(key)!));
    expect(faults).toEqual([]);
  });

  it.each(others)('$code holds exactly the English keys', ({ table }) => {
    expect([...table.keys()].sort()).toEqual([...english.keys()].sort());
  });

  it.each(others)('$code keeps every placeholder, fixed word and figure of the English text', ({ table }) => {
    const faults: string[] = [];
    for (const [key, source] of english) {
      const text = table.get(key) ?? '';
      if (text.trim() === '') faults.push(`${key}: empty`);
      if (placeholders(text).join() !== placeholders(source).join()) faults.push(`${key}: placeholders`);
      for (const token of FIXED_TOKENS) {
        if (source.includes(token) && !text.includes(token)) faults.push(`${key}: ${token}`);
      }
      // A language may write "1" as a word; every other figure stays as it is.
      const figures: string[] = text.match(/\d+/g) ?? [];
      for (const figure of source.match(/\d+/g) ?? []) {
        if (figure !== '1' && !figures.includes(figure)) faults.push(`${key}: ${figure}`);
      }
    }
    expect(faults).toEqual([]);
    expect(table.get('app.name')).toBe('QuillStack');
    expect(table.get('lockScreen.title')).toBe('QuillStack');
  });
});
