// A document's five exports when the save fails, in both engines: Chromium against
// `quillstack --serve` and the driven window. A save folder that cannot be written (a file
// stands in its place) fails every save; each export then tells that the file was not saved,
// in the interface's language, and the document still reads as verified. A save dialog
// answered Cancel says nothing.
import { mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';

import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { enTranslation, type TranslationTable } from '../i18n/en';
import { jaTranslation } from '../i18n/ja';
import {
  button,
  callInPage,
  dialog,
  expectReload,
  haveWebDriver,
  nav,
  poll,
  q,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 300_000, hookTimeout: 180_000 });

const display = windowDisplay();

// The smallest GIF: one transparent pixel.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');
const TEXT_DOCUMENT = 'Minutes 2024';
const FILE_DOCUMENT = 'Share certificate';

// Each export: the document it is made of, its control, and what a failed save tells.
const exportsOf = (table: TranslationTable) => {
  const { documents } = table;
  const notSaved = documents.errors.exportNotSaved;
  return [
    { document: TEXT_DOCUMENT, control: table.common.download, told: notSaved },
    { document: TEXT_DOCUMENT, control: documents.downloadVerified, told: notSaved },
    { document: TEXT_DOCUMENT, control: documents.exportHtml, told: notSaved },
    { document: TEXT_DOCUMENT, control: documents.exportPdf, told: documents.errors.pdfExportFailed },
    { document: FILE_DOCUMENT, control: documents.downloadFile, told: notSaved },
  ];
};

// The save dialog answered Cancel, as the shell answers it (no path; save_file's false): the
// dialog the driven program stands in for always chooses a path, so the page's own calls to it
// are answered here, in the window through its message handler and in Chromium through fetch.
// Each answer counts in `window.__cancelled`.
const CANCEL_SAVE_DIALOGS = `
  window.__cancelled = 0;
  const cancelled = (kind, name) =>
    kind === 'shell' && name === 'dialog.save' ? null : kind === 'invoke' && name === 'save_file' ? false : undefined;
  const answer = (value) => {
    window.__cancelled += 1;
    return value;
  };
  const handler = window.webkit?.messageHandlers?.quillstack;
  if (handler) {
    const post = handler.postMessage.bind(handler);
    handler.postMessage = (message) => {
      const [kind, name] = JSON.parse(message.slice(0, message.indexOf('\\n')));
      const value = cancelled(kind, name);
      return value === undefined ? post(message) : Promise.resolve(answer(JSON.stringify({ ok: true, value })));
    };
  } else {
    const send = window.fetch.bind(window);
    window.fetch = (input, init) => {
      const [, kind, name] = /^\\/(invoke|shell)\\/([^/]+)$/.exec(new URL(String(input), location.href).pathname) ?? [];
      const value = kind ? cancelled(kind, decodeURIComponent(name)) : undefined;
      return value === undefined ? send(input, init) : Promise.resolve(answer(new Response(JSON.stringify(value))));
    };
  }
  return null;`;

const engines: EngineName[] = ['chromium', 'webkitgtk'];

describe.skipIf(!binary).each(engines)('a document export whose save fails, in %s', (name) => {
  let engine: Engine;
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const savedFiles = () => (statSync(engine.saveDir).isDirectory() ? readdirSync(engine.saveDir) : []);
  // A file where the save folder should be: the folder can be neither made nor written.
  const unwritableSaveFolder = () => {
    rmSync(engine.saveDir, { recursive: true, force: true });
    writeFileSync(engine.saveDir, '');
  };
  const writableSaveFolder = () => {
    rmSync(engine.saveDir, { recursive: true, force: true });
    mkdirSync(engine.saveDir);
  };
  const count = (xpath: string, check: (n: number) => boolean) => poll(() => engine.count(xpath), check, 120_000);

  // The page loads again in the language: each case starts on a fresh page.
  const loadIn = (language: string) =>
    expectReload(engine, `localStorage.setItem('quillstack_language', args[0]);`, [language]);
  // Shows the document opened from its folder: from the screen the page loaded on, or from
  // another document's view, whose Back leads to the folder. One already shown stays.
  let shown = '';
  const openDocument = async (document: string, table: TranslationTable) => {
    if (shown === document) return;
    if (shown === '') {
      await engine.click(nav('documents'));
      await engine.click(`//*[@data-folder="Records"]`);
    } else await engine.click(button(table.common.back));
    await engine.click(`//*[@data-document=${q(document)}]`);
    await count(`//*[@data-verification="valid"]`, (n) => n === 1);
    shown = document;
  };
  // The page loaded again in the language, on no document yet.
  const freshPage = async (language: string) => {
    await loadIn(language);
    shown = '';
  };

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    // The first corporation made through the program's commands once the page is up (the
    // welcome dialog of an empty data folder shows it), as the dialog makes it; each case loads
    // the page again on it.
    await count(dialog('Welcome to QuillStack'), (n) => n > 0);
    const { id: corporationId } = await callInPage<{ id: string }>(engine, 'create_corporation', {
      input: {
        name: 'Maple Leaf Holdings Inc.',
        registrationNumber: 'BC1234567',
        incorporationDate: '2020-01-15',
        jurisdiction: 'Ontario, Canada',
      },
    });
    await callInPage(engine, 'set_setting', { key: 'onboarding_completed', value: true });
    const base = { corporationId, category: 'Records' };
    await callInPage(engine, 'create_document', {
      input: { ...base, name: TEXT_DOCUMENT, content: 'The board approved the annual accounts.' },
    });
    await callInPage(engine, 'create_document', {
      input: {
        ...base,
        name: FILE_DOCUMENT,
        content: '',
        templateType: 'Uploaded File',
        fileData: `data:image/gif;base64,${GIF.toString('base64')}`,
        fileType: 'image/gif',
        fileName: 'certificate.gif',
        fileSize: GIF.length,
      },
    });
  });
  afterAll(async () => {
    if (engine) writableSaveFolder();
    await engine?.close();
  });

  it.skipIf(skip).each([
    { language: 'en', table: enTranslation },
    { language: 'ja', table: jaTranslation },
  ])('$language: each export tells that the file was not saved', async ({ language, table }) => {
    unwritableSaveFolder();
    try {
      await freshPage(language);
      for (const { document, control, told } of exportsOf(table)) {
        await openDocument(document, table);
        engine.dialogs.splice(0);
        await engine.click(button(control));
        const shown = dialog(table.documents.exportNotSaved);
        await count(`${shown}[.//p[normalize-space(.)=${q(told)}]]`, (n) => n === 1);
        await engine.click(button(table.common.close, shown));
        await count(shown, (n) => n === 0);
        // The failed write says nothing of the document's hash, and no box of the engine's
        // own was asked.
        expect(await engine.count(`//*[@data-verification="valid"]`), control).toBe(1);
        expect(engine.dialogs, control).toEqual([]);
      }
    } finally {
      writableSaveFolder();
    }
  });

  it.skipIf(skip)('the plain backup tells that it was not saved', async () => {
    unwritableSaveFolder();
    try {
      await freshPage('ja');
      await engine.click(nav('settings'));
      engine.dialogs.splice(0);
      await engine.click(button(jaTranslation.settings.data.exportJson));
      // The window's boxes are read from the program's output at each call to it.
      await poll(
        () => engine.evaluate('return null;').then(() => engine.dialogs.length),
        (n) => n === 1,
        120_000,
      );
      expect(engine.dialogs).toEqual([jaTranslation.documents.errors.exportNotSaved]);
    } finally {
      writableSaveFolder();
    }
  });

  // The backup sealed with a password typed by keys: only its write failed, and the dialog says
  // so as every export does, keeping what was typed for another try.
  it.skipIf(skip).each([
    { language: 'en', table: enTranslation },
    { language: 'ja', table: jaTranslation },
  ])('$language: the encrypted backup tells that it was not saved', async ({ language, table }) => {
    unwritableSaveFolder();
    try {
      await freshPage(language);
      await engine.click(nav('settings'));
      engine.dialogs.splice(0);
      await engine.click(button(table.settings.data.encryptedExport));
      const shown = dialog(table.settings.password.createBackup);
      const password = 'minute book passphrase';
      await engine.typeInto(`//*[@id="settings-password"]`, password);
      await engine.typeInto(`//*[@id="settings-password-confirm"]`, password);
      await engine.click(button(table.settings.password.createBackupBtn, shown));
      const told = `${shown}//*[@role="alert"][normalize-space(.)=${q(table.documents.errors.exportNotSaved)}]`;
      await count(told, (n) => n === 1);
      expect(await engine.evaluate<string>(`return document.getElementById('settings-password').value;`)).toBe(
        password,
      );
      expect(engine.dialogs).toEqual([]);
      expect(savedFiles()).toEqual([]);
      await engine.click(button(table.common.cancel, shown));
      await count(shown, (n) => n === 0);
    } finally {
      writableSaveFolder();
    }
  });

  it.skipIf(skip)('a save dialog answered Cancel says nothing and writes nothing', async () => {
    await freshPage('en');
    for (const { document, control } of exportsOf(enTranslation)) {
      await openDocument(document, enTranslation);
      engine.dialogs.splice(0);
      await engine.evaluate(CANCEL_SAVE_DIALOGS);
      await engine.click(button(control));
      await poll(
        () => engine.evaluate<number>(`return window.__cancelled;`),
        (answered) => answered === 1,
        120_000,
      );
      // The export has taken the answer once the page has drawn a frame after it.
      await engine.evaluate(
        `await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))); return null;`,
      );
      expect(await engine.count('//*[@role="dialog"]'), control).toBe(0);
      expect(engine.dialogs, control).toEqual([]);
      expect(savedFiles(), control).toEqual([]);
    }
  });
});
