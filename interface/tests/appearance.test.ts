// How the screens are drawn, in both engines (Chromium against `quillstack --serve`, and the
// program's own WebKitGTK window under Xvfb): the Security rows' titles in every language, empty
// date fields, selects, Latin names in the Arabic layout, and the dark theme's main buttons.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { LANGUAGES } from '../i18n';
import { arTranslation } from '../i18n/ar';
import {
  callInPage,
  expectReload,
  haveWebDriver,
  paintedScreenshot,
  poll,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
  recordButton,
  WINDOW_TITLE,
  xdotool,
} from './engines';
import { binary, passwordLockRecord, SETTLED_IN_PAGE } from './support';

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
  expect(
    colourOff(painted, wanted),
    `${what} painted ${String(painted)}, wanted ${String(wanted)}`,
  ).toBeLessThanOrEqual(3);
};
const rgb = (css: string) => (css.match(/\d+(\.\d+)?/g) ?? []).slice(0, 3).map((n) => Math.round(Number(n)));

const display = windowDisplay();

const engines: EngineName[] = ['chromium', 'webkitgtk'];

describe.skipIf(!binary).each(engines)('drawing in %s', (name) => {
  let engine: Engine;
  let corporationId = '';
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
  const waitFor = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n > 0,
    );
  // Loads the page again with these preferences, and waits for the frame.
  const reload = (storage: Record<string, string>) =>
    expectReload(engine, `for (const [key, value] of Object.entries(args[0])) localStorage.setItem(key, value);`, [
      storage,
    ]);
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

  // axe's WCAG rules on one element (axe is sent along with the script: the page's policy
  // allows no eval); answers the violations' rule ids and whether the colour rule passed.
  const audit = (selectorScript: string) =>
    engine.evaluate<string[]>(
      `if (!window.axe) { ${axeSource} }
       // Once the colours have come to rest: the transitions under way (a theme's, a hover's) ended.
       const ending = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
       await Promise.all(ending.map((a) => a.finished.catch(() => null)));
       await new Promise((resolve) => requestAnimationFrame(() => resolve()));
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
  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    await poll(
      () => engine.evaluate<boolean>(`return !!document.querySelector('[role="dialog"]');`).catch(() => false),
      (open) => open,
      60_000,
    );
    ({ id: corporationId } = await call<{ id: string }>('create_corporation', {
      input: {
        name: CORPORATION,
        registrationNumber: 'BC1234567',
        incorporationDate: '2020-01-15',
        jurisdiction: 'Ontario, Canada',
      },
    }));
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
      value: passwordLockRecord(),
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
      await reload({ 'quillstack-dark-mode': 'false', quillstack_language: 'ar' });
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
        dashboard: { text: expect.stringContaining(CORPORATION) as unknown, inOrder: true },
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
      await engine.click(recordButton(arTranslation.common.view));
      await waitFor('//*[@role="dialog"]');
      expect(
        await placesInOrder(RESOLUTION, { list: '[data-role="resolution-title"]', dialog: '[role="dialog"] h2' }),
      ).toEqual({ list: { text: RESOLUTION, inOrder: true }, dialog: { text: RESOLUTION, inOrder: true } });
    },
  );

  it.skipIf(skip)(
    'lays Arabic out from the right: the sidebar marker, the back and forward arrows, the cards',
    async () => {
      await call('create_meeting', {
        input: { corporationId, date: '2024-03-01', attendees: DIRECTOR, summary: 'Annual meeting' },
      });
      await call('create_document', {
        input: { corporationId, name: 'By-law No. 1', content: 'General by-law.', category: 'Bylaws' },
      });
      await reload({ 'quillstack-dark-mode': 'false', quillstack_language: 'ar' });
      await waitFor('//button[@data-view-all]');
      // Where an element's first text is drawn within its box, and which way its icon points.
      const layout = (xpath: string, textXpath = xpath) =>
        engine.evaluate<{ icon: string; iconSide: string; textGapStart: number; textGapEnd: number }>(
          `const element = document.evaluate(args[0], document, null, 9, null).singleNodeValue;
           const box = element.getBoundingClientRect();
           const holder = document.evaluate(args[1], document, null, 9, null).singleNodeValue;
           const walker = document.createTreeWalker(holder, NodeFilter.SHOW_TEXT, {
             acceptNode: (node) => (node.data.trim() ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP),
           });
           const range = document.createRange();
           range.selectNodeContents(walker.nextNode());
           const text = range.getBoundingClientRect();
           const icon = element.querySelector('svg[class*="lucide-arrow"], svg[class*="lucide-chevron"]');
           const iconBox = icon?.getBoundingClientRect();
           return {
             icon: icon ? [...icon.classList].find((c) => /^lucide-(arrow|chevron)-/.test(c)) : '',
             iconSide: !iconBox ? '' : iconBox.left >= text.right - 1 ? 'right of the text' : 'left of the text',
             textGapStart: Math.round(box.right - text.right),
             textGapEnd: Math.round(text.left - box.left),
           };`,
          [xpath, textXpath],
        );
      const saveShot = async (file: string) => {
        const artifacts = process.env.QUILLSTACK_ARTIFACTS;
        if (!artifacts) return;
        mkdirSync(artifacts, { recursive: true });
        writeFileSync(join(artifacts, file), await engine.screenshot('//body'));
      };

      // The active item's marker on its right-hand edge: a dark stripe there, none on the left.
      const darkness = (png: Buffer, x: number) => {
        const [r, g, b] = pixel(png, x, Math.round(Number(magick(png, [], '%h')) / 2));
        return 255 - Math.round((r + g + b) / 3);
      };
      const marker = await paintedScreenshot(engine, nav('dashboard'), (png) => {
        const width = Number(magick(png, [], '%w'));
        return darkness(png, width - 1) > 150;
      });
      const width = Number(magick(marker, [], '%w'));
      expect({ right: darkness(marker, width - 1) > 150, left: darkness(marker, 0) > 150 }).toEqual({
        right: true,
        left: false,
      });
      // "View all" points on to the left, from the end of its text.
      expect(await layout('//button[@data-view-all]')).toMatchObject({
        icon: 'lucide-arrow-left',
        iconSide: 'left of the text',
      });
      await saveShot(`arabic-dashboard-${name}.png`);

      // A folder card's text starts at its right; "Back to Folders" points right, before its text.
      await engine.click(nav('documents'));
      await waitFor('//*[@data-folder]');
      const folder = await layout('(//*[@data-folder])[1]');
      expect(folder.textGapStart, JSON.stringify(folder)).toBeLessThan(folder.textGapEnd);
      await engine.click('(//*[@data-folder])[1]');
      const back = `//button[normalize-space(.)=${q(arTranslation.documents.backToFolders)}]`;
      await waitFor(back);
      expect(await layout(back)).toMatchObject({ icon: 'lucide-arrow-right', iconSide: 'right of the text' });
      await saveShot(`arabic-documents-${name}.png`);

      // A template card's title starts at its right, its flag on the left; the editor's back points right.
      await engine.click(nav('templates'));
      await waitFor('//*[@data-template]');
      const card = '(//*[@data-template][span])[1]';
      await waitFor(card);
      const title = await layout(card, `${card}//h2`);
      expect(title.textGapStart, JSON.stringify(title)).toBeLessThan(title.textGapEnd);
      const flag = await layout(card, `${card}/span`);
      expect(flag.textGapEnd, JSON.stringify(flag)).toBeLessThan(flag.textGapStart);
      await engine.click('(//*[@data-template])[1]');
      await waitFor('//*[@data-template-editor]');
      expect(await layout('//*[@data-template-editor]/button')).toMatchObject({
        icon: 'lucide-chevron-right',
        iconSide: 'right of the text',
      });
    },
  );

  it.skipIf(skip)(
    'isolates every typed text in the Arabic layout: a name ending in a full stop keeps it at its end',
    async () => {
      // A meeting, a holding and a compliance item, all named alike.
      await call('create_meeting', {
        input: { corporationId, date: '2024-04-01', attendees: DIRECTOR, summary: 'Quarterly meeting' },
      });
      await call('create_shareholding_with_ledger', {
        input: { corporationId, shareholderName: DIRECTOR, shares: 10, shareType: 'Common' },
        transactionDate: '2024-03-01',
      });
      await call('create_compliance_item', {
        input: { corporationId, requirement: DIRECTOR, status: 'Compliant', dueDate: '2024-03-15', notes: RESOLUTION },
      });
      await reload({ 'quillstack-dark-mode': 'false', quillstack_language: 'ar' });
      await waitFor('//*[@data-recent-meeting]');
      expect(await placesInOrder(DIRECTOR, { 'latest meetings': '[data-recent-meeting]' })).toEqual({
        'latest meetings': { text: expect.stringContaining(DIRECTOR) as unknown, inOrder: true },
      });
      await engine.click(nav('minutes'));
      await engine.click(`//button[normalize-space(.)=${q(arTranslation.common.expandAll)}]`);
      await waitFor('//*[@data-role="meeting-title"]');
      expect(await placesInOrder(DIRECTOR, { attendees: '[data-screen="meetings"] [data-record-id]' })).toMatchObject({
        attendees: { inOrder: true },
      });
      await engine.click(nav('captable'));
      await waitFor('//tr[@data-holding-id]');
      expect(await placesInOrder(DIRECTOR, { holder: 'tr[data-holding-id] td' })).toMatchObject({
        holder: { inOrder: true },
      });
      await engine.click(nav('compliance'));
      await waitFor('//*[@data-item]');
      expect(await placesInOrder(DIRECTOR, { item: '[data-item]' })).toMatchObject({ item: { inOrder: true } });
    },
  );

  it.skipIf(skip)(
    'keeps names without blanks inside their boxes: the Cap Table row with its Edit, the compliance item, the audit entry',
    async () => {
      const longName = 'Abcdefghij'.repeat(8);
      // A compliance item's requirement of 160: its audit entry's details carry it too.
      const longerName = 'Klmnopqrst'.repeat(16);
      const today = new Date();
      const thisMonth = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-15`;
      await call('create_shareholding_with_ledger', {
        input: { corporationId, shareholderName: longName, shares: 500, shareType: 'Common', issueDate: '2021-02-01' },
        transactionDate: '2021-02-01',
      });
      await call('create_compliance_item', {
        input: { corporationId, requirement: longerName, notes: longerName, status: 'Pending', dueDate: thisMonth },
      });
      await reload({ 'quillstack-dark-mode': 'false', quillstack_language: 'en' });
      // Each element the selector names, with how far it or its drawn text reaches past the
      // element it must stay in, and past the window.
      const overrun = (selector: string, within: string) =>
        engine.evaluate<{ past: number; pastWindow: number }[]>(
          `// The element's box and each of its texts as drawn: cut by any box on the way that clips it.
           const drawn = (element) => {
             const boxes = [element.getBoundingClientRect()];
             const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
             for (let node = walker.nextNode(); node; node = walker.nextNode()) {
               if (!node.data.trim()) continue;
               const range = document.createRange();
               range.selectNodeContents(node);
               let { left, right } = range.getBoundingClientRect();
               for (let up = node.parentElement; up !== element.parentElement; up = up.parentElement) {
                 if (getComputedStyle(up).overflowX === 'visible') continue;
                 const clip = up.getBoundingClientRect();
                 left = Math.max(left, clip.left);
                 right = Math.min(right, clip.right);
               }
               if (right > left) boxes.push({ left, right });
             }
             return boxes;
           };
           return [...document.querySelectorAll(args[0])].map((element) => {
             const boxes = drawn(element);
             const right = Math.max(...boxes.map((box) => box.right));
             const left = Math.min(...boxes.map((box) => box.left));
             const room = element.parentElement.closest(args[1]).getBoundingClientRect();
             return {
               past: Math.max(0, Math.round(right - room.right), Math.round(room.left - left)),
               pastWindow: Math.max(0, Math.round(right - document.documentElement.clientWidth)),
             };
           });`,
          [selector, within],
        );
      const expectInside = async (selector: string, within: string) => {
        const parts = await overrun(selector, within);
        expect(parts.length, selector).toBeGreaterThan(0);
        expect(parts.filter((part) => part.past > 0 || part.pastWindow > 0)).toEqual([]);
      };

      await engine.click(nav('captable'));
      const row = `[data-holding-id]`;
      await waitFor(`//*[@data-holding-id]`);
      await expectInside(`${row} button[aria-label^="Edit "], ${row} td:first-child`, 'section');

      await engine.click(nav('compliance'));
      await waitFor(`//*[@data-item=${q(longerName)}]`);
      // Cut with an ellipsis within its row, as the cards' titles are.
      const cut = await engine.evaluate<{ ellipsis: string; cut: boolean }>(
        `const text = [...document.querySelectorAll('[data-item] span')].find((s) => s.textContent === args[0]);
         return { ellipsis: getComputedStyle(text).textOverflow, cut: text.scrollWidth > text.clientWidth };`,
        [longerName],
      );
      expect(cut).toEqual({ ellipsis: 'ellipsis', cut: true });
      await expectInside(`[data-item=${JSON.stringify(longerName)}] > *`, '[data-item]');
      // The day's dialog wraps the requirement and its notes within the item's card.
      await engine.click('//button[@data-day="15"]');
      await waitFor('//*[@role="dialog"]');
      await expectInside('[role="dialog"] .rounded-xl p', '.rounded-xl');
      await engine.press('Escape');
      // The focus handed back once the dialog has gone, the page at rest before the next click.
      await poll(
        () => engine.count('//*[@role="dialog"]'),
        (n) => n === 0,
      );
      await engine.evaluate(SETTLED_IN_PAGE);

      await engine.click(nav('settings'));
      await engine.click('//button[contains(normalize-space(.), "View and export all changes")]');
      await waitFor('//*[@data-audit-entry]');
      await expectInside('[data-audit-entry] p, [data-audit-entry] span', '[data-audit-entry]');
      await engine.press('Escape');
    },
  );

  it.skipIf(skip)("keeps a calendar day's number readable under the pointer in the dark theme", async () => {
    const today = new Date();
    const dueDate = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-20`;
    await call('create_compliance_item', {
      input: { corporationId, requirement: 'Annual filing', status: 'Pending', dueDate },
    });
    await reload({ 'quillstack-dark-mode': 'true', quillstack_language: 'en' });
    await engine.click(nav('compliance'));
    const day = '//button[@data-day="20"]';
    await waitFor(day);
    // The pointer moved onto the day: the mouse of Chromium's page, the X server's in the window.
    if (engine.page) await engine.page.hover('button[data-day="20"]');
    else {
      const box = await engine.evaluate<{ x: number; y: number }>(
        `const r = document.querySelector('button[data-day="20"]').getBoundingClientRect();
         return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
      );
      const window = xdotool(display(), ['search', '--onlyvisible', '--name', `^${WINDOW_TITLE}$`]).split('\n')[0];
      xdotool(display(), ['mousemove', '--window', window, String(box.x), String(box.y)]);
    }
    await poll(
      () => engine.evaluate<boolean>(`return document.querySelector('button[data-day="20"]').matches(':hover');`),
      (hovered) => hovered,
    );
    // Once its colours have come to rest.
    await engine.evaluate(`await Promise.all(document.getAnimations().map((a) => a.finished)); return null;`);
    expect(await audit(`return document.querySelector('button[data-day="20"]');`)).toEqual(['pass color-contrast']);
  });

  it.skipIf(skip)("passes axe on the dark theme's Change and Unlock buttons", async () => {
    await reload({ 'quillstack-dark-mode': 'true', quillstack_language: 'en' });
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
