import { afterEach, describe, expect, it, vi } from 'vitest';

import { arTranslation } from './ar';
import { frTranslation } from './fr';

// The layer reads the stored language and sets the direction while its module loads, so each
// case loads a fresh copy over a stand-in storage and document element.
function fakeStorage(initial: Record<string, string>): Storage {
  const values = new Map(Object.entries(initial));
  return {
    get length() {
      return values.size;
    },
    clear: () => values.clear(),
    getItem: (key) => values.get(key) ?? null,
    key: (index) => [...values.keys()][index] ?? null,
    removeItem: (key) => void values.delete(key),
    setItem: (key, value) => void values.set(key, String(value)),
  };
}

function fakeRoot() {
  const attributes = new Map<string, string>([['lang', 'en']]);
  return {
    attributes,
    setAttribute: (name: string, value: string) => void attributes.set(name, value),
    getAttribute: (name: string) => attributes.get(name) ?? null,
  };
}

async function loadLayer(stored: Record<string, string> = {}) {
  const storage = fakeStorage(stored);
  const root = fakeRoot();
  vi.stubGlobal('localStorage', storage);
  vi.stubGlobal('document', { documentElement: root });
  vi.resetModules();
  const layer = await import('./index');
  return { ...layer, storage, root };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('start', () => {
  it('starts in English without a stored language and sets no direction', async () => {
    const { i18n, translate, root, initialLanguage } = await loadLayer();
    expect(initialLanguage).toBe('en');
    expect(i18n.language).toBe('en');
    expect(translate('common.cancel')).toBe('Cancel');
    expect(root.getAttribute('dir')).toBeNull();
    expect(root.getAttribute('lang')).toBe('en');
  });

  it('holds only English and the starting language until another is chosen', async () => {
    const loaded = (i18n: { hasResourceBundle: (code: string, ns: string) => boolean }) =>
      ['en', 'es', 'fr', 'hi', 'zh-CN', 'zh-TW', 'ko', 'ja', 'ar'].filter((code) =>
        i18n.hasResourceBundle(code, 'translation'),
      );
    const english = await loadLayer();
    expect(loaded(english.i18n)).toEqual(['en']);
    const japanese = await loadLayer({ quillstack_language: 'ja' });
    expect(loaded(japanese.i18n)).toEqual(['en', 'ja']);
    await japanese.setAppLanguage('fr');
    expect(loaded(japanese.i18n)).toEqual(['en', 'fr', 'ja']);
  });

  it('treats an empty stored text as no choice', async () => {
    const { initialLanguage } = await loadLayer({ quillstack_language: '' });
    expect(initialLanguage).toBe('en');
  });

  it('starts in stored Arabic, right to left, before anything renders', async () => {
    const { translate, root } = await loadLayer({ quillstack_language: 'ar' });
    expect(translate('common.cancel')).toBe(arTranslation.common.cancel);
    expect(root.getAttribute('dir')).toBe('rtl');
    expect(root.getAttribute('lang')).toBe('ar');
  });

  it('keeps a stored code without a table as requested but speaks English', async () => {
    const { i18n, translate, root } = await loadLayer({ quillstack_language: 'de' });
    expect(i18n.language).toBe('de');
    expect(i18n.resolvedLanguage).toBe('en');
    expect(translate('common.cancel')).toBe('Cancel');
    expect(root.getAttribute('dir')).toBeNull();
    // The texts are English, and so is the page.
    expect(root.getAttribute('lang')).toBe('en');
  });

  it('does not widen a regional code to its base language', async () => {
    const { i18n, translate } = await loadLayer({ quillstack_language: 'fr-CA' });
    expect(i18n.resolvedLanguage).toBe('en');
    expect(translate('common.cancel')).toBe('Cancel');
  });
});

describe('setAppLanguage', () => {
  it('stores the code, switches at once and sets the direction and the resolved lang', async () => {
    const { setAppLanguage, translate, i18n, storage, root } = await loadLayer({
      quillstack_language: 'ar',
    });
    await setAppLanguage('fr');
    expect(storage.getItem('quillstack_language')).toBe('fr');
    expect(i18n.language).toBe('fr');
    expect(translate('common.cancel')).toBe(frTranslation.common.cancel);
    expect(root.getAttribute('dir')).toBe('ltr');
    expect(root.getAttribute('lang')).toBe('fr');
    await setAppLanguage('zh-TW');
    expect(root.getAttribute('lang')).toBe('zh-TW');
    await setAppLanguage('ar');
    expect(translate('common.cancel')).toBe(arTranslation.common.cancel);
    expect(root.getAttribute('dir')).toBe('rtl');
    expect(root.getAttribute('lang')).toBe('ar');
    await setAppLanguage('xx');
    expect(storage.getItem('quillstack_language')).toBe('xx');
    expect(translate('common.cancel')).toBe('Cancel');
    expect(root.getAttribute('dir')).toBe('ltr');
    expect(root.getAttribute('lang')).toBe('en');
  });

  it('ends in the last of quick successive choices, whichever table arrives first', async () => {
    const { setAppLanguage, translate, storage, root } = await loadLayer();
    const first = setAppLanguage('ar');
    const last = setAppLanguage('fr');
    await Promise.all([first, last]);
    expect(translate('common.cancel')).toBe(frTranslation.common.cancel);
    expect(storage.getItem('quillstack_language')).toBe('fr');
    expect(root.getAttribute('dir')).toBe('ltr');
  });
});

// A key the tables lack (or one that names a section), passed as a text key to see the
// lookup's fallbacks.
const untypedKey = (key: string): 'common.save' => key as 'common.save';

describe('translate', () => {
  it('falls back from the current language to English, then the default, then the key', async () => {
    const { i18n, translate, setAppLanguage } = await loadLayer();
    i18n.addResource('en', 'translation', 'probe.englishOnly', 'Only in English');
    await setAppLanguage('ja');
    expect(translate(untypedKey('probe.englishOnly'))).toBe('Only in English');
    expect(translate('probe.nowhere', { defaultValue: 'Filing {{n}}', n: 3 })).toBe('Filing 3');
    expect(translate(untypedKey('probe.nowhere'))).toBe('probe.nowhere');
    // A path that ends at a section is no text either.
    expect(translate(untypedKey('dashboard.status'))).toBe('dashboard.status');
    expect(translate(untypedKey('dashboard.status'), { defaultValue: 'Approved' })).toBe('Approved');
  });

  it('takes the plural twin for every count but 1', async () => {
    const { translate } = await loadLayer();
    expect(translate('lockScreen.errors.retryAfter', { count: 1 })).toBe('Incorrect password. Try again in 1 second.');
    expect(translate('lockScreen.errors.retryAfter', { count: 8 })).toBe('Incorrect password. Try again in 8 seconds.');
    expect(translate('meetings.meetingCount', { count: 0 })).toBe('0 meetings');
    expect(translate('documents.itemCount', { count: 2.5 })).toBe('2.5 items');
    expect(translate('meetings.meetingCount')).toBe('{{count}} meeting');
    // Texts without a twin have one form for every count.
    expect(translate('dashboard.activityCount', { count: 1 })).toBe('1 total');
    expect(translate('dashboard.activityCount', { count: 3 })).toBe('3 total');
    expect(translate('settings.security.entries', { count: 500 })).toBe('500 entries');
    expect(translate('settings.auditLogEntries', { count: 0 })).toBe('0 audit log entries');
  });

  it('applies the same two-form rule in languages with other plural grammar', async () => {
    const { translate, setAppLanguage } = await loadLayer();
    await setAppLanguage('ar');
    expect(translate('meetings.yearCount', { count: 2 })).toBe(
      arTranslation.meetings.yearCount_plural.replace('{{count}}', '2'),
    );
    await setAppLanguage('fr');
    expect(translate('meetings.yearCount', { count: 0 })).toBe(
      frTranslation.meetings.yearCount_plural.replace('{{count}}', '0'),
    );
  });

  it('fills placeholders with plain values and leaves unpassed ones alone', async () => {
    const { translate } = await loadLayer();
    expect(translate('settings.updates.downloading', { progress: 42 })).toBe('Downloading update... 42%');
    expect(translate('settings.auditLog.totalEntries', { count: 1500 })).toBe('1500 total entries');
    expect(translate('corporations.deleteConfirm', { name: '<b>A & B</b>' })).toContain('“<b>A & B</b>”');
    expect(translate('directors.summary', { total: 5, active: 3 })).toBe('5 total · 3 active');
    expect(translate('directors.summary', { total: 5 })).toBe('5 total · {{active}} active');
    expect(translate('directors.summary', { total: 5, active: undefined })).toBe('5 total ·  active');
    expect(translate('directors.summary', { total: 5, active: null })).toBe('5 total ·  active');
    // An inserted value is never read as a placeholder or a reference to another key.
    expect(translate('corporations.enterTaxId', { label: '{{count}} $t(common.save)', count: 2 })).toBe(
      'Enter {{count}} $t(common.save)',
    );
  });
});
