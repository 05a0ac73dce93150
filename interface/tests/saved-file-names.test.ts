// The names of saved files in both engines, against the save folder of `quillstack --serve` and
// of the driven window: a corporation's name typed with real keys names its Directors report,
// and a document's name its three text exports. A name that fits the file system's 255 bytes
// is proposed as it is; a longer one loses the end of its own part, never the program's suffix
// or the extension. Every export writes its whole file, tells no failure and leaves no other.
import { existsSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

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
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
  recordButton,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const display = windowDisplay();

const LATIN = 'Maple Leaf Holdings Incorporated '.repeat(8).slice(0, 240);
const CHINESE = '深圳市前海枫叶投资发展有限公司'.repeat(6);
// 250 bytes: each repeat is 22 (two-byte letters and blanks), the last word 8.
const ARABIC_PIECE = 'قرار المجلس ';
const DOCUMENT = `${ARABIC_PIECE.repeat(11)}قرار`;

const engines: EngineName[] = ['chromium', 'webkitgtk'];

describe.skipIf(!binary).each(engines)('saved file names in %s', (name) => {
  let engine: Engine;
  let corporationId = '';
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const files = () => (existsSync(engine.saveDir) ? readdirSync(engine.saveDir) : []);
  // The save folder's files once one has been written out and its size has settled, or once
  // the page has told a failure.
  const savedFiles = async (): Promise<string[]> => {
    const listing = () => files().map((file) => `${file} ${statSync(join(engine.saveDir, file)).size}`);
    let last = '';
    await poll(
      async () => {
        await engine.count('//body'); // the window's messages are collected as it answers
        const now = listing().join('\n');
        const settled = now === last;
        last = now;
        return settled && /^[^\n]* [1-9]\d*$/.test(now);
      },
      (written) => written || engine.dialogs.length > 0,
      60_000,
    ).catch(() => undefined);
    return files();
  };
  const saved = (file: string) => readFileSync(join(engine.saveDir, file));
  // Each export starts from an empty save folder and no message told.
  const startAfresh = () => {
    for (const file of files()) rmSync(join(engine.saveDir, file));
    engine.dialogs.splice(0);
  };

  // The screens read their lists at start: the page loads again.
  const reload = () => expectReload(engine);

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    await createFirstCorporation(engine, 'Start Ltd.', 'BC1');
    [{ id: corporationId }] = await callInPage<{ id: string }[]>(engine, 'list_corporations');
    await callInPage(engine, 'create_director', {
      input: {
        corporationId,
        name: 'Aster Lee',
        position: 'Secretary',
        appointmentDate: '2021-01-15',
        status: 'Active',
      },
    });
    await reload();
  });
  afterAll(async () => {
    await engine?.close();
  });

  it.skipIf(skip).each([
    { what: 'a short name', typed: 'Maple Leaf Holdings Inc.', file: 'Maple Leaf Holdings Inc._Directors.pdf' },
    { what: 'a 240-letter name', typed: LATIN, file: `${LATIN}_Directors.pdf` },
    // 284 bytes: 80 characters of 3 bytes are what fits before the suffix.
    { what: 'a 90-character Chinese name', typed: CHINESE, file: `${CHINESE.slice(0, 80)}_Directors.pdf` },
  ])('saves the Directors report of $what whole under its name', async ({ typed, file }) => {
    startAfresh();
    await engine.click('//button[@data-corporations-button]');
    await engine.click(recordButton('Edit', `//li[@data-corporation-id=${JSON.stringify(corporationId)}]`));
    const edit = dialog('Edit Corporation');
    await engine.typeInto(byId('corporation-name'), typed);
    await engine.click(button('Save Changes', edit));
    await poll(
      () => engine.count(edit),
      (open) => open === 0,
    );

    await engine.click(nav('directors'));
    await engine.click(button('Export PDF'));
    expect({ saved: await savedFiles(), told: engine.dialogs }).toEqual({ saved: [file], told: [] });
    const pdf = saved(file).toString('latin1');
    expect(pdf.startsWith('%PDF-')).toBe(true);
    expect(pdf.trimEnd().endsWith('%%EOF')).toBe(true);
  });

  it.skipIf(skip)('saves the three text exports of a document named with 250 bytes', async () => {
    expect(Buffer.byteLength(DOCUMENT)).toBe(250);
    const content = 'BY-LAWS\n\n1. Quorum: two directors.';
    await callInPage(engine, 'create_document', {
      input: { corporationId, name: DOCUMENT, content, category: 'Governance' },
    });
    startAfresh();
    await reload();
    await engine.click(nav('documents'));
    await engine.click(`//*[@data-folder="Governance"]`);
    await engine.click(`//*[@data-document=${JSON.stringify(DOCUMENT)}]`);
    await poll(
      () => engine.count(`//*[@data-verification="valid"]`),
      (n) => n > 0,
    );

    const exports = [
      { control: 'Download', file: `${DOCUMENT}.txt` },
      // 263 and 264 bytes: the name's own part gives way at a character boundary, and the blank the
      // cut leaves goes with it.
      { control: 'Download Verified', file: `${ARABIC_PIECE.repeat(11).trimEnd()}_verified.txt` },
      { control: 'Export HTML', file: `${ARABIC_PIECE.repeat(11).trimEnd()}_verified.html` },
    ];
    for (const { control, file } of exports) {
      startAfresh();
      await engine.click(button(control));
      expect({ saved: await savedFiles(), told: engine.dialogs }).toEqual({ saved: [file], told: [] });
      expect(Buffer.byteLength(file)).toBeLessThanOrEqual(255);
      expect(saved(file).toString('utf8')).toContain(content);
    }
  });
});
