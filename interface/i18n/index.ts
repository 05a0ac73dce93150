import i18next, { type InterpolationOptions } from 'i18next';
import { initReactI18next } from 'react-i18next';

import { enTranslation, type TranslationTable } from './en';

export { useTranslation } from 'react-i18next';
export { enTranslation, type TranslationTable };

declare module 'i18next' {
  interface CustomTypeOptions {
    defaultNS: 'translation';
    resources: { translation: TranslationTable };
  }
}

export interface Language {
  /** Language tag: the key of the language's table and the stored preference. */
  code: string;
  /** The language's name in English. */
  name: string;
  /** The language's name in itself. */
  nativeName: string;
  /** Present and true only for a language written right to left. */
  rtl?: boolean;
}

/** The nine languages, in the order of the Settings screen's language grid. */
export const LANGUAGES: readonly Language[] = [
  { code: 'en', name: 'English', nativeName: 'English' },
  { code: 'es', name: 'Spanish', nativeName: 'Español' },
  { code: 'fr', name: 'French', nativeName: 'Français' },
  { code: 'hi', name: 'Hindi', nativeName: 'हिन्दी' },
  { code: 'zh-CN', name: 'Chinese (Simplified)', nativeName: '简体中文' },
  { code: 'zh-TW', name: 'Chinese (Traditional)', nativeName: '繁體中文' },
  { code: 'ko', name: 'Korean', nativeName: '한국어' },
  { code: 'ja', name: 'Japanese', nativeName: '日本語' },
  { code: 'ar', name: 'Arabic', nativeName: 'العربية', rtl: true },
];

/** Local-storage key of the chosen language; written only by `setAppLanguage`. */
export const LANGUAGE_STORAGE_KEY = 'quillstack_language';

/**
 * The tables by language code, in the order of the language list. English is part of the
 * script, as every other language falls back to it; each other table is a chunk of its own,
 * loaded when its language is first chosen, so the page holds only the tables it shows.
 */
export const translationTables: Record<string, () => Promise<TranslationTable>> = {
  en: () => Promise.resolve(enTranslation),
  es: async () => (await import('./es')).esTranslation,
  fr: async () => (await import('./fr')).frTranslation,
  hi: async () => (await import('./hi')).hiTranslation,
  'zh-CN': async () => (await import('./zh-CN')).zhCNTranslation,
  'zh-TW': async () => (await import('./zh-TW')).zhTWTranslation,
  ko: async () => (await import('./ko')).koTranslation,
  ja: async () => (await import('./ja')).jaTranslation,
  ar: async () => (await import('./ar')).arTranslation,
};

/** The table of a language code, or null for a code without one. */
async function loadTable(code: string): Promise<TranslationTable | null> {
  return Object.hasOwn(translationTables, code) ? translationTables[code]() : null;
}

function readStoredLanguage(): string {
  try {
    const stored = globalThis.localStorage?.getItem(LANGUAGE_STORAGE_KEY);
    return stored ? stored : 'en';
  } catch {
    // Storage that cannot be read leaves the page in English rather than failing the start.
    return 'en';
  }
}

export function isRightToLeft(code: string): boolean {
  return LANGUAGES.find((language) => language.code === code)?.rtl === true;
}

function setDocumentDirection(direction: 'rtl' | 'ltr'): void {
  if (typeof document !== 'undefined') document.documentElement.setAttribute('dir', direction);
}

// The page's language is the one its texts are really in, so that a screen reader picks the
// matching voice and the web view the matching fonts: the resolved language, English for a
// code without a table.
function setDocumentLanguage(code: string | undefined): void {
  if (typeof document !== 'undefined') document.documentElement.setAttribute('lang', code || 'en');
}

/** The language the page started in: the stored code, or English when none is stored. */
export const initialLanguage: string = readStoredLanguage();

/** The translation instance, for the requested (`language`) and resolved language. */
export const i18n = i18next.createInstance();

// Every switch, the first one at set-up included, ends with this event.
i18n.on('languageChanged', () => setDocumentLanguage(i18n.resolvedLanguage));

// The starting language's table is in before any screen renders: this module's importers wait
// for it. A table that cannot be loaded leaves the page in English rather than failing the start.
const initialTable = initialLanguage === 'en' ? null : await loadTable(initialLanguage).catch(() => null);

void i18n.use(initReactI18next).init({
  resources: {
    en: { translation: enTranslation },
    ...(initialTable ? { [initialLanguage]: { translation: initialTable } } : {}),
  },
  lng: initialLanguage,
  fallbackLng: 'en',
  // The lookup order is the requested language, then English; a regional code such as
  // "fr-CA" has no table and is not widened to "fr".
  load: 'currentOnly',
  // The tables given are in memory, so the set-up finishes before the first render.
  initAsync: false,
  // Screens show translated texts as plain text; whoever builds markup escapes it there.
  interpolation: { escapeValue: false },
  // A dotted path that ends at a section rather than a text counts as not found.
  returnedObjectHandler: (key, _value, options: InterpolationOptions & { defaultValue?: unknown }) => {
    const fallback = typeof options.defaultValue === 'string' ? options.defaultValue : key;
    return i18n.services.interpolator.interpolate(fallback, options, i18n.language, options);
  },
});

// A counted text has exactly two forms: its own for a count of 1 (or no count), and its
// `_plural` twin for every other number, 0 included. The library's per-language plural
// categories are replaced by that one rule; the twin is taken from the table in which the
// key itself is found.
// The library types its plural resolver as `any`; only its suffix method is replaced here.
(i18n.services.pluralResolver as { getSuffix: (code: string, count: number) => string }).getSuffix = (
  _code: string,
  count: number,
) => (count === 1 ? '' : '_plural');

if (isRightToLeft(initialLanguage)) setDocumentDirection('rtl');

/**
 * Looks up a dotted key in the current language, then in English; without a text it answers
 * `defaultValue`, else the key itself. Named values fill "{{name}}" placeholders unescaped.
 */
export const translate = i18n.t;

let latestSwitch = 0;

/**
 * Loads the chosen language's table when it is not in yet, stores the choice, then switches
 * every screen to it at once and sets the document's direction; the page's `lang` follows the
 * switch. Of quick successive choices the last one wins, whichever table arrives first.
 */
export async function setAppLanguage(code: string): Promise<void> {
  const thisSwitch = ++latestSwitch;
  if (!i18n.hasResourceBundle(code, 'translation')) {
    const table = await loadTable(code);
    if (table) i18n.addResourceBundle(code, 'translation', table);
  }
  if (thisSwitch !== latestSwitch) return;
  try {
    globalThis.localStorage?.setItem(LANGUAGE_STORAGE_KEY, code);
  } catch {
    // A full or refused storage still lets the language change for this session.
  }
  const switched = i18n.changeLanguage(code);
  setDocumentDirection(isRightToLeft(code) ? 'rtl' : 'ltr');
  await switched;
}
