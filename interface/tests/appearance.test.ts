// How the screens are drawn, in both engines (Chromium against `quillstack --serve`, and the
// program's own WebKitGTK window under Xvfb): the Security rows' titles in every language, empty
// date fields, selects, Latin names in the Arabic layout, and the dark theme's main buttons.
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { LANGUAGES } from '../i18n';
import { arTranslation } from '../i18n/ar';
import {
  callInPage,
  haveWebDriver,
  paintedScreenshot,
  poll,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 180_000, hookTimeout: 180_000 });

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const CORPORATION = 'Maple Leaf Holdings Inc.';
const DIRECTOR = 'Aster Lee Jr.';
const RESOLUTION = 'Approval of the 2024 budget.';
const q = (text: string) => JSON.stringify(text);
const byId = (id: string) => `//*[@id=${q(id)}]`;
const nav = (view: string) => `//button[@data-nav=${q(view)}]`;
const languageButton = (nativeName: string) => `//button[.//*[normalize-space(.)=${q(nativeName)}]]`;

// ImageMagick on a PNG image: `args` between reading it and the format.
function magick(png: Buffer, args: string[], format: string): string {
  const run = spawnSync('convert', ['png:-', ...args, '-format', format, 'info:'], { input: png, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(run.stderr);
  return run.stdout.trim();
}
// The number of colours inside a field, its border and rounded corners left out, and at its
// end the space where Chromium draws the calendar button.
const coloursInside = (png: Buffer) =>
  Number(magick(png, ['-shave', '6x6', '-gravity', 'West', '-crop', '70%x100%+0+0', '+repage'], '%k'));
// The colour of one pixel as [r, g, b].
const pixel = (png: Buffer, x: number, y: number) =>
  magick(png, [], `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`)
    .split(',')
    .map(Number);
// How far a painted colour is from the wanted one, in the channel furthest off.
const colourOff = (painted: number[], wanted: number[]) =>
  Math.max(...painted.map((value, channel) => Math.abs(value - wanted[channel])));
const expectColour = (painted: number[], wanted: number[], what = '') => {
  expect(colourOff(painted, wanted), `${what} painted ${painted}, wanted ${wanted}`).toBeLessThanOrEqual(3);
};
const rgb = (css: string) => (css.match(/\d+(\.\d+)?/g) ?? []).slice(0, 3).map((n) => Math.round(Number(n)));

const display = windowDisplay();

const engines: EngineName[] = ['chromium', 'webkitgtk'];

describe.skipIf(!binary).each(engines)('drawing in %s', (name) => {
  let engine: Engine;
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
  const waitFor = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n > 0,
    );
  // Loads the page again with these preferences, and waits for the frame.
  const reload = async (storage: Record<string, string>) => {
    await engine.evaluate(
      `for (const [key, value] of Object.entries(args[0])) localStorage.setItem(key, value);
       setTimeout(() => location.reload(), 50);`,
      [storage],
    );
    await new Promise((resolve) => setTimeout(resolve, 500));
    await poll(
      () => engine.evaluate<boolean>(`return !!document.querySelector('[data-nav]');`).catch(() => false),
      (back) => back,
      60_000,
    );
  };
  // For each place (a selector), its text and whether the name's first character is drawn left
  // of its last one, as a left-to-right name is read.
  const placesInOrder = (name: string, places: Record<string, string>) =>
    engine.evaluate<Record<string, { text: string; inOrder: boolean | null }>>(
      `const [name, places] = args;
       const inOrder = (element) => {
         const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
         for (let node = walker.nextNode(); node; node = walker.nextNode()) {
           const at = node.data.indexOf(name);
           if (at < 0) continue;
           const box = (offset) => {
             const range = document.createRange();
             range.setStart(node, offset);
             range.setEnd(node, offset + 1);
             return range.getBoundingClientRect();
           };
           return box(at).left < box(at + name.length - 1).left;
         }
         return null;
       };
       return Object.fromEntries(
         Object.entries(places).map(([place, selector]) => {
           const element = document.querySelector(selector);
           return [place, { text: element?.textContent.trim(), inOrder: element && inOrder(element) }];
         }),
       );`,
      [name, places],
    );
  const chooseLanguage = async (code: string) => {
    const language = LANGUAGES.find((entry) => entry.code === code)!;
    await engine.click(languageButton(language.nativeName));
    await poll(
      () => engine.evaluate<string>(`return document.documentElement.lang;`),
      (lang) => lang === code,
    );
  };

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    await poll(
      () => engine.evaluate<boolean>(`return !!document.querySelector('[role="dialog"]');`).catch(() => false),
      (open) => open,
      60_000,
    );
    const { id: corporationId } = await call<{ id: string }>('create_corporation', {
      input: {
        name: CORPORATION,
        registrationNumber: 'BC1234567',
        incorporationDate: '2020-01-15',
        jurisdiction: 'Ontario, Canada',
      },
    });
    await call('create_director', {
      input: { corporationId, name: DIRECTOR, position: 'Director', appointmentDate: '2021-01-15', status: 'Active' },
    });
    await call('create_resolution', {
      input: { corporationId, date: '2024-07-01', title: RESOLUTION, description: 'Approved.', status: 'Approved' },
    });
    await call('set_setting', { key: 'onboarding_completed', value: true });
    // A password is set (the automatic-lock row shows only then), and the last activity is now.
    await call('set_setting', {
      key: 'lock_settings',
      value: {
        passwordHash: 'pbkdf2-sha256$600000$c2FsdA==$aGFzaA==',
        autoLockMinutes: 60,
        lastActivity: Date.now(),
        manuallyLocked: false,
      },
    });
    await reload({ 'quillstack-dark-mode': 'false' });
  });
  afterAll(async () => {
    await engine?.close();
  });

  it.skipIf(skip)("keeps the Security rows' titles and texts on one line each in all nine languages", async () => {
    await engine.click(nav('settings'));
    await waitFor('//*[@data-section="security"]//select');
    const measure = () =>
      engine.evaluate<{ title: string; titleLines: number; textLines: number; overlaps: boolean }[]>(
        `const lines = (element) => {
           const style = getComputedStyle(element);
           const line = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.2;
           return Math.round(element.getBoundingClientRect().height / line);
         };
         const apart = (a, b) => a.right <= b.left || b.right <= a.left;
         return [...document.querySelectorAll('[data-section="security"] select')].map((select) => {
           const title = document.getElementById(select.getAttribute('aria-labelledby'));
           const text = title.nextElementSibling;
           const box = select.getBoundingClientRect();
           return {
             title: title.textContent,
             titleLines: lines(title),
             textLines: lines(text),
             overlaps: !apart(title.getBoundingClientRect(), box) || !apart(text.getBoundingClientRect(), box),
           };
         });`,
      );
    // Spanish has the longest titles of the nine, Japanese and Chinese break between any two
    // characters, Arabic is laid out from the right.
    for (const { code } of LANGUAGES) {
      await chooseLanguage(code);
      const rows = await measure();
      expect(rows, code).toHaveLength(2);
      for (const row of rows) {
        expect({ code, ...row }).toEqual({ code, title: row.title, titleLines: 1, textLines: 1, overlaps: false });
      }
    }
    await chooseLanguage('en');
  });

  it.skipIf(skip)('shows an empty date field empty, and a date once set', async () => {
    await engine.click(nav('directors'));
    await engine.click(`(//button[normalize-space(.)="Add Director"])[1]`);
    const field = byId('director-resigned');
    await waitFor(field);
    await engine.evaluate(`document.activeElement?.blur();`);
    expect(await engine.evaluate<string>(`return document.getElementById('director-resigned').value;`)).toBe('');
    // One colour inside, the field's own background.
    const background = rgb(
      await engine.evaluate<string>(
        `return getComputedStyle(document.getElementById('director-resigned')).backgroundColor;`,
      ),
    );
    const empty = await paintedScreenshot(
      engine,
      field,
      (png) => coloursInside(png) === 1 && colourOff(pixel(png, 10, 10), background) <= 3,
    );
    expect(coloursInside(empty)).toBe(1);
    expectColour(pixel(empty, 10, 10), background);

    await engine.fill(field, '2024-06-30');
    await engine.evaluate(`document.activeElement?.blur();`);
    // The window's field shows the day in the language's short form; Chromium's, its value.
    expect(await engine.evaluate<string>(`return document.getElementById('director-resigned').value;`)).toBe(
      name === 'chromium' ? '2024-06-30' : '6/30/2024',
    );
    const set = await paintedScreenshot(engine, field, (png) => coloursInside(png) > 4);
    expect(coloursInside(set)).toBeGreaterThan(4);
  });

  it.skipIf(skip)("draws a select like the form's text fields, in the light and the dark theme", async () => {
    for (const dark of [false, true]) {
      if (dark) {
        // Clicked from the page: the open form's backdrop covers the header.
        await engine.evaluate(`document.querySelector('[data-theme-toggle]').click();`);
        await poll(
          () => engine.evaluate<boolean>(`return document.documentElement.classList.contains('dark');`),
          (on) => on,
        );
      }
      const boxes = await engine.evaluate<{ select: number; input: number; background: string }>(
        `const select = document.getElementById('director-status');
         const input = document.getElementById('director-name');
         return {
           select: select.getBoundingClientRect().height,
           input: input.getBoundingClientRect().height,
           background: getComputedStyle(select).backgroundColor,
         };`,
      );
      expect(Math.abs(boxes.select - boxes.input), `heights ${JSON.stringify(boxes)}`).toBeLessThanOrEqual(1);
      // Painted in the page's own colour just inside the border, halfway along.
      const wanted = rgb(boxes.background);
      const halfway = (png: Buffer) => pixel(png, Math.round(Number(magick(png, [], '%w')) / 2), 3);
      const shot = await paintedScreenshot(
        engine,
        byId('director-status'),
        (png) => colourOff(halfway(png), wanted) <= 3,
      );
      expectColour(halfway(shot), wanted, `dark ${dark}`);
    }
    await engine.evaluate(`document.querySelector('[data-theme-toggle]').click();`);
  });

  it.skipIf(skip)(
    'shows a Latin name in logical order in the Arabic layout, the switcher naming it alone',
    async () => {
      await reload({ quillstack_language: 'ar' });
      expect(await engine.evaluate<string>(`return document.documentElement.dir;`)).toBe('rtl');
      await engine.click('//button[@data-switcher]');
      await waitFor('//*[@data-switcher-entry]');
      await engine.evaluate(
        `const search = document.querySelector('[data-global-search]');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(search, 'Maple');
       search.dispatchEvent(new Event('input', { bubbles: true }));`,
      );
      await waitFor('//*[@data-search-group="corporations"]//*[@data-search-result]');
      const header = {
        header: '[data-switcher]',
        switcher: '[data-switcher-entry]',
        dashboard: '[data-screen="dashboard"]',
      };
      expect(await placesInOrder(CORPORATION, header)).toEqual({
        header: { text: CORPORATION, inOrder: true },
        switcher: { text: CORPORATION, inOrder: true },
        dashboard: { text: expect.stringContaining(CORPORATION), inOrder: true },
      });
      await engine.evaluate(
        `const search = document.querySelector('[data-global-search]');
         Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(search, 'Maple');
         search.dispatchEvent(new Event('input', { bubbles: true }));`,
      );
      await waitFor('//*[@data-search-group="corporations"]//*[@data-search-result]');
      const search = { search: '[data-search-group="corporations"] [data-search-result]' };
      expect(await placesInOrder(CORPORATION, search)).toEqual({ search: { text: CORPORATION, inOrder: true } });

      // A director's card, a resolution in its list and in its details dialog.
      await reload({});
      await engine.click(nav('directors'));
      await waitFor('//*[@data-director-id]');
      expect(await placesInOrder(DIRECTOR, { card: '[data-director-id]' })).toMatchObject({ card: { inOrder: true } });
      await engine.click(nav('resolutions'));
      await engine.click(`//button[normalize-space(.)=${q(arTranslation.common.expandAll)}]`);
      await waitFor('//*[@data-role="resolution-title"]');
      await engine.click(`//button[@aria-label=${q(arTranslation.common.view)}]`);
      await waitFor('//*[@role="dialog"]');
      expect(
        await placesInOrder(RESOLUTION, { list: '[data-role="resolution-title"]', dialog: '[role="dialog"] h2' }),
      ).toEqual({ list: { text: RESOLUTION, inOrder: true }, dialog: { text: RESOLUTION, inOrder: true } });
      await reload({ quillstack_language: 'en' });
    },
  );

  it.skipIf(skip)("passes axe on the dark theme's Change and Unlock buttons", async () => {
    await reload({ 'quillstack-dark-mode': 'true', quillstack_language: 'en' });
    // axe's WCAG rules on one element (axe is sent along with the script: the page's policy
    // allows no eval); answers the violations' rule ids and whether the colour rule passed.
    const audit = (selectorScript: string) =>
      engine.evaluate<string[]>(
        `if (!window.axe) { ${axeSource} }
         await new Promise((resolve) => setTimeout(resolve, 400));
         const element = (() => { ${selectorScript} })();
         if (!element) throw new Error('no element');
         const result = await window.axe.run(element, {
           runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
           resultTypes: ['violations', 'passes'],
         });
         return [
           ...result.violations.map((v) => 'violation ' + v.id),
           ...result.passes.filter((p) => p.id === 'color-contrast').map((p) => 'pass ' + p.id),
         ];`,
      );
    await engine.click(nav('settings'));
    await waitFor('//*[@data-section="security"]//button[normalize-space(.)="Change"]');
    expect(
      await audit(
        `return [...document.querySelectorAll('[data-section="security"] button')].find((b) => b.textContent.trim() === 'Change');`,
      ),
    ).toEqual(['pass color-contrast']);
    await engine.click('//button[@data-lock-button]');
    await waitFor('//button[@data-lock-submit]');
    expect(await audit(`return document.querySelector('[data-lock-submit]');`)).toEqual(['pass color-contrast']);
  });
});
