// Dates pasted into the shared date field, years below 1000, and the digits of numbers, in both
// engines with real keys: Ctrl+V through Chromium's keyboard and through the X server in the
// window. A pasted day (ISO or the language's short form) is stored; any other pasted text is
// refused at the field, never leaving the old day silently. A stored year 0012 shows with four
// digits. In Arabic, counts, percentages, calendar cells and a report's share counts read the
// same digits in both engines.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { arTranslation } from '../i18n/ar';
import { frTranslation } from '../i18n/fr';
import { wordBoxes } from '../reports/pdfProbe';
import {
  button,
  byId,
  callInPage,
  closeDialogs,
  createFirstCorporation,
  dialog,
  expectReload,
  haveWebDriver,
  nav,
  poll,
  pressInWindow,
  recordButton,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const display = windowDisplay();
const engines: EngineName[] = ['chromium', 'webkitgtk'];

const pad = (n: number) => String(n).padStart(2, '0');
const now = new Date();
const thisMonth = (day: number) => `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(day)}`;

// The words that matter, in English and in French.
const LANGUAGES = [
  {
    code: 'en',
    invalid: 'Please enter a valid date',
    shortForm: '3/16/2023',
    edit: 'Edit',
    title: 'Edit Director',
    save: 'Save Changes',
  },
  {
    code: 'fr',
    invalid: frTranslation.validation.invalidDate,
    shortForm: '16/03/2023',
    edit: frTranslation.common.edit,
    title: frTranslation.directors.editDirector,
    save: frTranslation.directors.saveChanges,
  },
];

describe.skipIf(!binary).each(engines)('dates and digits in %s', (name) => {
  let engine: Engine;
  let corporationId = '';
  let directorId = '';
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
  const waitFor = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n > 0,
    );
  const text = (xpath: string) =>
    engine.evaluate<string>(
      `return document.evaluate(args[0], document, null, 9, null).singleNodeValue?.textContent ?? '';`,
      [xpath],
    );
  const stored = async () =>
    (await call<{ id: string; appointmentDate: string }[]>('list_directors', { corporationId })).find(
      (director) => director.id === directorId,
    )?.appointmentDate;
  // The interface in another language, read anew.
  const speak = (code: string) => expectReload(engine, `localStorage.setItem('quillstack_language', args[0]);`, [code]);
  // The text on the clipboard, pasted into the focused field with Ctrl+V.
  const paste = async (pasted: string) => {
    if (engine.page) {
      await engine.page.evaluate((value) => navigator.clipboard.writeText(value), pasted);
      await engine.page.keyboard.press('Control+V');
      return;
    }
    const copy = spawnSync('xclip', ['-selection', 'clipboard'], {
      input: pasted,
      env: { ...process.env, DISPLAY: display() },
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    if (copy.status !== 0) throw new Error('xclip failed');
    await pressInWindow(display(), 'ctrl+v');
  };
  const editDirector = async (title: string, edit = 'Edit') => {
    await engine.click(nav('directors'));
    await engine.click(`(${recordButton(edit)})[1]`);
    await waitFor(dialog(title));
    await engine.click(byId('director-appointed'));
    await poll(
      () => engine.evaluate<string>(`return document.activeElement?.id ?? '';`),
      (id) => id === 'director-appointed',
    );
    return dialog(title);
  };
  const fieldError = (id: string) =>
    engine.evaluate<{ invalid: string | null; text: string }>(
      `const field = document.getElementById(args[0]);
       const described = field?.getAttribute('aria-describedby');
       return { invalid: field?.getAttribute('aria-invalid') ?? null,
                text: described ? (document.getElementById(described)?.textContent ?? '') : '' };`,
      [id],
    );

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    if (engine.page) await engine.page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await createFirstCorporation(engine, 'Digits Ltd.', 'DG-1');
    [{ id: corporationId }] = await call<{ id: string }[]>('list_corporations');
    ({ id: directorId } = await call<{ id: string }>('create_director', {
      input: {
        corporationId,
        name: 'Ada Byron',
        position: 'Director',
        appointmentDate: '2021-01-15',
        status: 'Active',
      },
    }));
    for (const [shareholderName, shares] of [
      ['North Trust', 1000020],
      ['South Fund', 250005],
    ] as const) {
      await call('create_shareholding_with_ledger', {
        input: { corporationId, shareholderName, shares, shareType: 'Common', issueDate: '2021-02-01' },
        transactionDate: '2021-02-01',
      });
    }
    await call('create_compliance_item', {
      input: { corporationId, requirement: 'Annual Return', dueDate: thisMonth(15), status: 'In Progress' },
    });
    await expectReload(engine);
  });
  afterEach(async () => {
    if (!skip) await closeDialogs(engine);
  });
  afterAll(async () => {
    await engine?.close();
  });

  it.skipIf(skip).each(LANGUAGES)(
    '$code: Ctrl+V of a day, ISO or short form, is stored; of any other text, refused at the field',
    async (language) => {
      await speak(language.code);
      for (const [pasted, day] of [
        ['2023-03-15', '2023-03-15'],
        [language.shortForm, '2023-03-16'],
      ]) {
        const form = await editDirector(language.title, language.edit);
        await paste(pasted);
        await engine.click(button(language.save, form));
        await poll(
          () => engine.count(form),
          (n) => n === 0,
        );
        expect(await stored()).toBe(day);
      }

      const form = await editDirector(language.title, language.edit);
      await paste('next Tuesday');
      await engine.click(button(language.save, form));
      await poll(
        () => fieldError('director-appointed'),
        (error) => error.text === language.invalid,
      );
      expect(await fieldError('director-appointed')).toEqual({ invalid: 'true', text: language.invalid });
      expect(await engine.count(form)).toBe(1);
      expect(await stored()).toBe('2023-03-16');
    },
  );

  it.skipIf(skip)('a stored year 0012 shows with four digits; a digit typed and erased keeps it', async () => {
    await call('update_director', { id: directorId, input: { appointmentDate: '0012-03-15' } });
    // The page reads the stored day anew, in English.
    await speak('en');
    await engine.click(nav('directors'));
    await poll(
      () => engine.evaluate<string>(`return document.body.innerText;`),
      (page) => page.includes('Since Mar 0012'),
    );

    const form = await editDirector('Edit Director');
    const field = () => engine.evaluate<string>(`return document.getElementById('director-appointed').value;`);
    // Chromium's own field holds the stored day and draws its four digits itself.
    expect(await field()).toBe(name === 'chromium' ? '0012-03-15' : '3/15/0012');
    if (name === 'webkitgtk') {
      await pressInWindow(display(), 'End');
      await engine.type('4');
      await poll(field, (value) => value === '3/15/00124');
      await pressInWindow(display(), 'BackSpace');
      await poll(field, (value) => value === '3/15/0012');
      expect((await fieldError('director-appointed')).invalid).toBe(null);
    }
    await engine.click(button('Save Changes', form));
    await poll(
      () => engine.count(form),
      (n) => n === 0,
    );
    expect(await stored()).toBe('0012-03-15');
  });

  it.skipIf(skip)('Arabic: the cap table, the calendar and the cap table report read the same digits', async () => {
    await speak('ar');
    await engine.click(nav('captable'));
    const row = (holder: string) => `//tr[td[contains(., ${JSON.stringify(holder)})]]`;
    await waitFor(row('North Trust'));
    const cells = async (holder: string) =>
      engine.evaluate<string[]>(
        `const row = document.evaluate(args[0], document, null, 9, null).singleNodeValue;
         return [...row.querySelectorAll('td')].map((cell) => cell.textContent.trim());`,
        [row(holder)],
      );
    expect(await cells('North Trust')).toEqual(expect.arrayContaining(['١٬٠٠٠٬٠٢٠', '٨٠٫٠٠%']));
    expect(await cells('South Fund')).toEqual(expect.arrayContaining(['٢٥٠٬٠٠٥', '٢٠٫٠٠%']));

    await engine.click(button(arTranslation.meetings.exportPdf));
    const file = join(engine.saveDir, 'Digits Ltd._CapTable.pdf');
    let size = -1;
    await poll(
      () => {
        const before = size;
        size = existsSync(file) ? statSync(file).size : -1;
        return size > 0 && size === before;
      },
      (settled) => settled,
      60_000,
    );
    const words = wordBoxes(readFileSync(file), 1).map((word) => word.text);
    // Drawn right to left, the digits may read back in either order.
    const printed = (digits: string) => words.includes(digits) || words.includes([...digits].reverse().join(''));
    expect(printed('١٬٠٠٠٬٠٢٠'), words.join(' ')).toBe(true);
    expect(printed('١٬٢٥٠٬٠٢٥'), words.join(' ')).toBe(true);

    await engine.click(nav('compliance'));
    const day = (n: number) => `//*[@data-day="${n}"]`;
    await waitFor(day(15));
    expect((await text(day(15))).trim()).toBe('١٥');
    expect((await text(day(3))).trim()).toBe('٣');
    const label = await engine.evaluate<string>(
      `return document.querySelector('[data-day="15"]').getAttribute('aria-label');`,
    );
    expect(label).toContain('١٥');
    expect(label).not.toMatch(/[0-9]{2}/);
  });
});
