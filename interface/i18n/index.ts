import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';

import { arTranslation } from './ar';
import { enTranslation, type TranslationTable } from './en';
import { esTranslation } from './es';
import { frTranslation } from './fr';
import { hiTranslation } from './hi';
import { jaTranslation } from './ja';
import { koTranslation } from './ko';
import { zhCNTranslation } from './zh-CN';
import { zhTWTranslation } from './zh-TW';

export { useTranslation } from 'react-i18next';
export {
  arTranslation,
  enTranslation,
  esTranslation,
  frTranslation,
  hiTranslation,
  jaTranslation,
  koTranslation,
  zhCNTranslation,
  zhTWTranslation,
  type TranslationTable,
};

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

/** Every table is part of the script, so a language switch never loads anything. */
export const i18nResources = {
  en: { translation: enTranslation },
  es: { translation: esTranslation },
  fr: { translation: frTranslation },
  hi: { translation: hiTranslation },
  'zh-CN': { translation: zhCNTranslation },
  'zh-TW': { translation: zhTWTranslation },
  ko: { translation: koTranslation },
  ja: { translation: jaTranslation },
  ar: { translation: arTranslation },
} satisfies Record<string, { translation: TranslationTable }>;

function readStoredLanguage(): string {
  try {
    const stored = globalThis.localStorage?.getItem(LANGUAGE_STORAGE_KEY);
    return stored ? stored : 'en';
  } catch {
    // Storage that cannot be read leaves the page in English rather than failing the start.
    return 'en';
  }
}

function isRightToLeft(code: string): boolean {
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

void i18n.use(initReactI18next).init({
  resources: i18nResources,
  lng: initialLanguage,
  fallbackLng: 'en',
  // The lookup order is the requested language, then English; a regional code such as
  // "fr-CA" has no table and is not widened to "fr".
  load: 'currentOnly',
  // The tables are in memory, so the set-up finishes before the first render.
  initAsync: false,
  // Screens show translated texts as plain text; whoever builds markup escapes it there.
  interpolation: { escapeValue: false },
  // A dotted path that ends at a section rather than a text counts as not found.
  returnedObjectHandler: (key, _value, options) => {
    const fallback = typeof options.defaultValue === 'string' ? options.defaultValue : key;
    return i18n.services.interpolator.interpolate(fallback, options, i18n.language, options);
  },
});

// A counted text has exactly two forms: its own for a count of 1 (or no count), and its
// `_plural` twin for every other number, 0 included. The library's per-language plural
// categories are replaced by that one rule; the twin is taken from the table in which the
// key itself is found.
i18n.services.pluralResolver.getSuffix = (_code: string, count: number) => (count === 1 ? '' : '_plural');

if (isRightToLeft(initialLanguage)) setDocumentDirection('rtl');

/**
 * Looks up a dotted key in the current language, then in English; without a text it answers
 * `defaultValue`, else the key itself. Named values fill "{{name}}" placeholders unescaped.
 */
export const translate = i18n.t;

/**
 * Stores the chosen language, switches every screen to it at once and sets the document's
 * direction; the page's `lang` follows the switch.
 */
export function setAppLanguage(code: string): void {
  try {
    globalThis.localStorage?.setItem(LANGUAGE_STORAGE_KEY, code);
  } catch {
    // A full or refused storage still lets the language change for this session.
  }
  void i18n.changeLanguage(code);
  setDocumentDirection(isRightToLeft(code) ? 'rtl' : 'ltr');
}
