// What three forms refuse, typed with real keys in both engines (the keyboard in Chromium,
// xdotool in the window), in English and in Japanese: the lock password counted in characters
// (code points), past its limit refused with its text and never cut by the field, and Enter in
// the dialog saving or saying what is missing; a document name past the core's limit told with
// the core's reason and the limit; an empty compliance requirement marked and told as required.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { enTranslation, type TranslationTable } from '../i18n/en';
import { jaTranslation } from '../i18n/ja';
import {
  button,
  byId,
  callInPage,
  createFirstCorporation,
  dialog,
  expectReload,
  haveWebDriver,
  nav,
  poll,
  pressInWindow,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 300_000, hookTimeout: 240_000 });

const display = windowDisplay();

const LANGUAGES = [
  { language: 'en', table: enTranslation },
  { language: 'ja', table: jaTranslation },
];

interface LockRecord {
  passwordHash: string | null;
}

describe.skipIf(!binary).each<EngineName>(['chromium', 'webkitgtk'])('what a form refuses, in %s', (name) => {
  let engine: Engine;
  let corporationId = '';
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
  const enter = async () => {
    if (name === 'chromium') await engine.page!.keyboard.press('Enter');
    else await pressInWindow(display(), 'Return');
  };
  const text = (xpath: string) =>
    engine.evaluate<string | null>(
      `const found = document.evaluate(args[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
      return found ? found.textContent.trim() : null;`,
      [xpath],
    );
  const attribute = (id: string, attribute: string) =>
    engine.evaluate<string | null>(`return document.getElementById(args[0])?.getAttribute(args[1]) ?? null;`, [
      id,
      attribute,
    ]);
  const valueOf = (id: string) => engine.evaluate<string>(`return document.getElementById(args[0]).value;`, [id]);
  const loadIn = (language: string) =>
    expectReload(engine, `localStorage.setItem('quillstack_language', args[0]);`, [language]);
  // The boxes the engine was asked, read from the window at a call to it.
  const boxes = () => engine.evaluate('return null;').then(() => [...engine.dialogs]);

  beforeAll(async () => {
    if (skip) return;
    // Passwords of 257 characters and a name of 500, typed key by key: at xdotool's own pace.
    engine = name === 'chromium' ? await startChromium() : await startWindow(display(), { keyDelay: 12 });
    await createFirstCorporation(engine, 'Alder Holdings Ltd.', 'AH-1');
    [{ id: corporationId }] = await call<{ id: string }[]>('list_corporations');
  });
  afterAll(async () => {
    await engine?.close();
  });

  it.skipIf(skip).each(LANGUAGES)(
    '$language: the password dialog counts characters, refuses past the limit, and takes Enter',
    async ({ language, table }: { language: string; table: TranslationTable }) => {
      await loadIn(language);
      await engine.click(nav('settings'));
      await engine.click(button(table.common.enable, '//*[@data-section="security"]'));
      const shown = dialog(table.settings.password.setPassword);
      const told = `${shown}//*[@role="alert"]`;
      const cases = [
        // Six emoji are twelve UTF-16 units but six characters.
        { password: '🔒'.repeat(6), confirmation: '🔒'.repeat(6), refusal: table.settings.errors.passwordMinLength },
        // A 257th character stays in the field and is refused with the limit's text.
        { password: 'x'.repeat(257), confirmation: 'x'.repeat(257), refusal: table.settings.errors.passwordMaxLength },
        { password: 'minute book 1', confirmation: 'minute book 2', refusal: table.settings.errors.passwordsNoMatch },
      ];
      for (const { password, confirmation, refusal } of cases) {
        await engine.typeInto(byId('settings-password'), password);
        await engine.typeInto(byId('settings-password-confirm'), confirmation);
        expect(await valueOf('settings-password')).toBe(password);
        await enter();
        await poll(
          () => text(told),
          (now) => now === refusal,
          20_000,
        ).catch(async () => expect(await text(told), password).toBe(refusal));
        expect((await call<LockRecord>('get_setting', { key: 'lock_settings' }))?.passwordHash ?? null).toBeNull();
      }
      // Twelve emoji are twelve characters: Enter saves them.
      const twelve = '🔒'.repeat(12);
      await engine.typeInto(byId('settings-password'), twelve);
      await engine.typeInto(byId('settings-password-confirm'), twelve);
      await enter();
      await poll(
        () => engine.count(shown),
        (n) => n === 0,
      );
      const stored = await call<LockRecord>('get_setting', { key: 'lock_settings' });
      expect(stored.passwordHash).toMatch(/\S/);
      // No lock for the rest of the tests.
      await call('set_setting', { key: 'lock_settings', value: { ...stored, passwordHash: null } });
      expect(await boxes()).toEqual([]);
    },
  );

  it.skipIf(skip).each(LANGUAGES)(
    '$language: a document name past the limit is told with the limit',
    async ({ language, table }: { language: string; table: TranslationTable }) => {
      await loadIn(language);
      await engine.click(nav('templates'));
      await engine.click('//*[@data-template][1]');
      // 500 characters of two bytes each: 1,000 bytes, past the core's 512.
      const name = 'é'.repeat(500);
      await engine.typeInto(byId('template-document-name'), name);
      engine.dialogs.length = 0;
      await engine.click(button(table.templates.saveToDocuments));
      const told = await poll(boxes, (texts) => texts.length > 0);
      expect(told).toEqual([table.documents.errors.nameTooLong.replace('{{limit}}', '512')]);
      const stored = await call<{ name: string }[]>('list_documents', { corporationId });
      expect(stored.map((document) => document.name)).not.toContain(name);
      engine.dialogs.length = 0;
    },
  );

  it.skipIf(skip).each(LANGUAGES)(
    '$language: an empty compliance requirement is marked and told as required',
    async ({ language, table }: { language: string; table: TranslationTable }) => {
      await loadIn(language);
      await engine.click(nav('compliance'));
      await engine.click(button(table.compliance.addItem));
      const shown = dialog(table.compliance.addItem);
      await poll(
        () => engine.count(shown),
        (n) => n === 1,
      );
      // Blanks only, then Enter in the field.
      await engine.typeInto(byId('compliance-requirement'), '   ');
      engine.dialogs.length = 0;
      await enter();
      const required = table.compliance.errors.requirementRequired;
      await poll(
        () => attribute('compliance-requirement', 'aria-invalid'),
        (now) => now === 'true',
        20_000,
      ).catch(async () => expect(await attribute('compliance-requirement', 'aria-invalid')).toBe('true'));
      expect(await text(byId('compliance-requirement-error'))).toBe(required);
      expect(await text(`${shown}//*[@role="alert"]`)).toBe(required);
      expect(await attribute('compliance-requirement', 'aria-describedby')).toBe('compliance-requirement-error');
      expect(await engine.evaluate<string>(`return document.activeElement.id;`)).toBe('compliance-requirement');
      expect(await engine.count(shown)).toBe(1);
      expect(await call<unknown[]>('list_compliance_items', { corporationId })).toEqual([]);
      expect(await boxes()).toEqual([]);
      // Typed, the requirement is stored.
      await engine.typeInto(byId('compliance-requirement'), 'Annual return');
      await enter();
      await poll(
        () => engine.count(shown),
        (n) => n === 0,
      );
      const items = await call<{ id: string; requirement: string }[]>('list_compliance_items', { corporationId });
      expect(items.map((item) => item.requirement)).toEqual(['Annual return']);
      await call('delete_compliance_item', { id: items[0].id });
    },
  );
});
