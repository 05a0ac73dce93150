// Where the focus lands, in both engines with real keys (Playwright's keyboard in Chromium,
// xdotool through the X server in the window): never on the page's body after Escape on the
// welcome dialog, a corporation chosen in the header's search or a restore that loads the page
// again; the corporation switcher opens on the current entry; and the director cards take the
// arrow keys of a grid, Left and Right in the reading direction and Up and Down by line.
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  button,
  callInPage,
  confirmInPage,
  dialog,
  expectReloadBy,
  haveWebDriver,
  nav,
  poll,
  pressInWindow,
  restartOnDashboard,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary } from './support';

// A window on one busy core takes minutes to start and take in the records.
vi.setConfig({ testTimeout: 240_000, hookTimeout: 420_000 });

const display = windowDisplay();
const engines: EngineName[] = ['chromium', 'webkitgtk'];
const NAMES = ['Alder Focus Ltd.', 'Birch Focus Ltd.', 'Cedar Focus Ltd.'];
const DIRECTORS = ['Ada Byron', 'Blaise Pascal', 'Carl Gauss', 'Dora Lee', 'Emmy Noether'];

// The keys pressed, as xdotool names them.
const XDOTOOL_KEYS = {
  Enter: 'Return',
  Escape: 'Escape',
  ArrowDown: 'Down',
  ArrowUp: 'Up',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Home: 'Home',
  End: 'End',
} as const;

// Where the focus is: on the body, the main content, or a control named by its data attributes
// and text.
const FOCUSED = `const element = document.activeElement;
  if (!element || element === document.body) return { where: 'body' };
  if (element.matches('main')) return { where: 'main' };
  return {
    where: document.querySelector('main')?.contains(element) ? 'in main' : 'elsewhere',
    switcher: element.hasAttribute('data-switcher'),
    entry: element.hasAttribute('data-switcher-entry'),
    selected: element.getAttribute('aria-selected'),
    card: element.hasAttribute('data-director-id') ? Number(element.getAttribute('aria-posinset')) : null,
    text: (element.textContent ?? '').trim(),
  };`;

interface Focused {
  where: 'body' | 'main' | 'in main' | 'elsewhere';
  switcher?: boolean;
  entry?: boolean;
  selected?: string | null;
  card?: number | null;
  text?: string;
}

describe.skipIf(!binary).each(engines)('the focus in %s', (name) => {
  let engine: Engine;
  const skip = name === 'webkitgtk' && !haveWebDriver;
  let corporationIds: string[] = [];

  const key = async (press: keyof typeof XDOTOOL_KEYS) => {
    if (name === 'chromium') await engine.page!.keyboard.press(press);
    else await pressInWindow(display(), XDOTOOL_KEYS[press]);
  };
  const focused = () => engine.evaluate<Focused>(FOCUSED);
  // The focus once it passes the check (or, should it never, where it is).
  const focusWhen = (check: (now: Focused) => boolean) => poll(focused, check, 10_000).catch(focused);
  const shown = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n > 0,
    );
  const gone = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n === 0,
    );
  const focus = (selector: string) =>
    engine.evaluate(`document.querySelector(args[0]).focus(); return null;`, [selector]);
  const settle = () =>
    engine.evaluate(`await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));`);

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
  });
  afterAll(async () => {
    await engine?.close();
  });

  it.skipIf(skip)('Escape on the welcome dialog leaves the focus on the main content', async () => {
    const welcome = dialog('Welcome to QuillStack');
    // A window sharing one core with the rest takes a while to show its first screen.
    await poll(
      () => engine.count(welcome),
      (n) => n > 0,
      120_000,
    );
    await settle();
    await focusWhen((now) => now.where === 'elsewhere');
    await key('Escape');
    await gone(welcome);
    expect(await focusWhen((now) => now.where === 'main')).toEqual({ where: 'main' });
  });

  // The records the other cases use, read afresh at the start.
  describe('with three corporations', () => {
    beforeAll(async () => {
      if (skip) return;
      for (const [n, corporation] of NAMES.entries()) {
        await callInPage(engine, 'create_corporation', {
          input: { name: corporation, registrationNumber: `FL-${n + 1}`, incorporationDate: '', jurisdiction: '' },
        });
      }
      corporationIds = (await callInPage<{ id: string; name: string }[]>(engine, 'list_corporations'))
        .sort((a, b) => a.name.localeCompare(b.name))
        .map((corporation) => corporation.id);
      for (const director of DIRECTORS) {
        await callInPage(engine, 'create_director', {
          input: {
            corporationId: corporationIds[0],
            name: director,
            position: 'Director',
            appointmentDate: '2021-01-15',
            status: 'Active',
          },
        });
      }
      // A meeting gives the dashboard a control of its own.
      await callInPage(engine, 'create_meeting', {
        input: { corporationId: corporationIds[0], date: '2024-05-02', attendees: 'Ada Byron', summary: 'Annual' },
      });
      await engine.evaluate(`localStorage.setItem('quillstack_selected_corporation', args[0]); return null;`, [
        corporationIds[0],
      ]);
      await restartOnDashboard(engine);
    });

    // Each case starts with the switcher closed, however the one before ended.
    afterEach(async () => {
      if (skip || (await engine.count('//*[@data-switcher-entry]')) === 0) return;
      await focus('[data-switcher-entry], [data-switcher]');
      await key('Escape');
      await gone('//*[@data-switcher-entry]');
    });

    it.skipIf(skip)('the corporation switcher opens with the focus on the current entry', async () => {
      // The second corporation is the current one, so the list's first entry is not it.
      await engine.click('//button[@data-switcher]');
      await engine.click(`//*[@data-switcher-entry="${corporationIds[1]}"]`);
      await gone('//*[@data-switcher-entry]');
      await focus('[data-switcher]');
      await key('Enter');
      await shown('//*[@data-switcher-entry]');
      expect(await focusWhen((now) => now.entry === true)).toMatchObject({
        entry: true,
        selected: 'true',
        text: NAMES[1],
      });
      await key('Escape');
      await gone('//*[@data-switcher-entry]');
      expect(await focusWhen((now) => now.switcher === true)).toMatchObject({ switcher: true, text: NAMES[1] });
    });

    it.skipIf(skip)(
      "a corporation chosen in the header's search leaves the focus on the switcher showing it",
      async () => {
        await engine.typeInto('//input[@data-global-search]', 'Cedar');
        await shown('//*[@data-search-group="corporations"]//button[@data-search-result]');
        await key('ArrowDown');
        await focusWhen((now) => now.text === NAMES[2]);
        await key('Enter');
        await gone('//*[@id="global-search-results"]');
        expect(await focusWhen((now) => now.switcher === true && now.text === NAMES[2])).toMatchObject({
          switcher: true,
          text: NAMES[2],
        });
      },
    );

    it.skipIf(skip).each([
      { language: 'en', forward: 'ArrowRight', back: 'ArrowLeft' },
      { language: 'ar', forward: 'ArrowLeft', back: 'ArrowRight' },
    ] as const)(
      '$language: the director cards go on in the reading direction with Left and Right, by line with Up and Down',
      async ({ language, forward, back }) => {
        await engine.evaluate(
          `localStorage.setItem('quillstack_language', args[0]);
         localStorage.setItem('quillstack_selected_corporation', args[1]); return null;`,
          [language, corporationIds[0]],
        );
        await restartOnDashboard(engine);
        await engine.click(nav('directors'));
        await shown('//*[@data-director-id]');
        // The cards in a line, as the grid stands at this width.
        const columns = await engine.evaluate<number>(
          `const cards = Array.from(document.querySelectorAll('[data-director-id]'));
         const top = cards[0].getBoundingClientRect().top;
         return cards.filter((card) => Math.abs(card.getBoundingClientRect().top - top) < 2).length;`,
        );
        expect(columns).toBeGreaterThan(1);
        const card = async (press: keyof typeof XDOTOOL_KEYS, expected: number) => {
          await key(press);
          return (await focusWhen((now) => now.card === expected)).card;
        };
        await focus('[data-director-id][aria-posinset="1"]');
        expect(await card(forward, 2)).toBe(2);
        expect(await card(back, 1)).toBe(1);
        expect(await card(back, 1)).toBe(1);
        expect(await card('ArrowDown', 1 + columns)).toBe(1 + columns);
        expect(await card('ArrowUp', 1)).toBe(1);
        // Past the end of a line into the next one, and back.
        await focus(`[data-director-id][aria-posinset="${columns}"]`);
        expect(await card(forward, columns + 1)).toBe(columns + 1);
        expect(await card(back, columns)).toBe(columns);
        expect(await card('End', DIRECTORS.length)).toBe(DIRECTORS.length);
        expect(await card(forward, DIRECTORS.length)).toBe(DIRECTORS.length);
        expect(await card('Home', 1)).toBe(1);
      },
    );

    it.skipIf(skip)('a restore loads the page again with the focus on the first control of the screen', async () => {
      await engine.evaluate(`localStorage.setItem('quillstack_language', 'en'); return null;`);
      await restartOnDashboard(engine);
      await engine.click(nav('settings'));
      await engine.click(button('Export JSON'));
      // The backup once it is written whole: its size the same twice over.
      let size = -1;
      const backup = await poll(
        () => {
          const file = readdirSync(engine.saveDir).find((entry) => entry.endsWith('.json'));
          const before = size;
          size = file ? statSync(join(engine.saveDir, file)).size : -1;
          return size > 0 && size === before ? file : undefined;
        },
        (file) => file !== undefined,
        60_000,
      );
      await expectReloadBy(engine, async () => {
        await engine.upload('//input[@data-testid="import-json-input"]', join(engine.saveDir, backup!));
        await confirmInPage(engine);
      });
      const now = await focusWhen((state) => state.where === 'in main');
      expect(now.where).toBe('in main');
      // The screen's first stop of the Tab order.
      const first = await engine.evaluate<boolean>(
        `const main = document.querySelector('main');
       const stops = Array.from(main.querySelectorAll('a[href], button:not([disabled]), input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])'))
         .filter((element) => element.getClientRects().length > 0);
       return stops[0] === document.activeElement;`,
      );
      expect(first).toBe(true);
    });
  });
});
