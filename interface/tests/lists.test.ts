// The record screens with 1000 records of each kind, in both engines: only the rows in view
// are drawn, yet the last row is reached by scrolling and by the keyboard, a focused row kept
// drawn leaves the others in their place, a form closed on a row far down gives the focus back
// to that row in view, the header's search finds a row far out of view,
// screen readers are told the whole count, and the Cap Table's percentages and chart are those
// the screen drew before its lists were windowed.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { ChildProcess } from 'node:child_process';

import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  callInPage,
  expectReload,
  haveWebDriver,
  KEYS,
  poll,
  pressInWindow,
  startChromium,
  startWindow,
  startXvfb,
  type Engine,
  type EngineName,
} from './engines';
import { FULL, fullMinuteBook } from './fullMinuteBook';
import { binary, removeTempDirs, SETTLED_IN_PAGE } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 240_000 });

// The Cap Table of this minute book as the screen drew it with every row in the page.
// Written by running this file with QUILLSTACK_CAPTURE_CAP_TABLE set against that program.
const fixtureUrl = new URL('fixtures/cap-table-1000.json', import.meta.url);
const capture = process.env.QUILLSTACK_CAPTURE_CAP_TABLE === '1';

interface CapTableFigures {
  chart: string[];
  legend: Record<string, string>;
  table: Record<string, string>;
  summary: string[];
}

const CONTENT_HASH = createHash('sha256').update('Minutes of the meeting.').digest('hex');
const q = (text: string) => JSON.stringify(text);
const nav = (view: string) =>
  view === 'corporations' ? '//button[@data-corporations-button]' : `//button[@data-nav=${q(view)}]`;
const button = (text: string) => `//button[normalize-space(.)=${q(text)}]`;
const SEARCH = '//*[@data-global-search]';
const DIALOG = '//*[@role="dialog"]';

// In the page, for the scripts below: the element that scrolls one given (the main area, or a
// list's own box), and a wait for the next frame drawn.
const PAGE_HELPERS = `
  const scrollerOf = (element) => {
    const scrolls = (node) => /(auto|scroll)/.test(getComputedStyle(node).overflowY) && node.scrollHeight > node.clientHeight;
    let node = element.parentElement;
    while (node && !scrolls(node)) node = node.parentElement;
    return node;
  };
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20)));
`;

// In the page: scrolls the element that scrolls `rows` (the main area, or the list's own box)
// until a row holding `text` is drawn; answers what it saw on the way.
const SCROLL_TO = `${PAGE_HELPERS}
  const [rowSelector, text] = args;
  const first = document.querySelector(rowSelector);
  if (!first) throw new Error('no row ' + rowSelector);
  const scroller = scrollerOf(first);
  let mostDrawn = 0;
  // Straight to the end: the rows met there are drawn as they are measured, which moves the
  // end again, so this repeats until the last row shows.
  for (let step = 0; step < 100; step++) {
    const rows = [...document.querySelectorAll(rowSelector)];
    mostDrawn = Math.max(mostDrawn, rows.length);
    const hit = rows.find((row) => row.textContent.includes(text));
    if (hit) {
      const place = hit.closest('[aria-posinset], [aria-rowindex]');
      return {
        mostDrawn,
        posinset: place?.getAttribute('aria-posinset') ?? null,
        setsize: place?.getAttribute('aria-setsize') ?? null,
        rowindex: place?.getAttribute('aria-rowindex') ?? null,
        rowcount: hit.closest('[aria-rowcount]')?.getAttribute('aria-rowcount') ?? null,
      };
    }
    scroller.scrollTop = scroller.scrollHeight;
    await frame();
  }
  throw new Error('never drew ' + text);
`;

// In the page: the text and index of the row that holds the focus.
const FOCUSED_ROW = `
  const row = document.activeElement?.closest('[data-index]');
  return row ? row.textContent : null;
`;
const FOCUSED_INDEX = `
  const row = document.activeElement?.closest('[data-index]');
  return row ? Number(row.dataset.index) : null;
`;

// In the page: scrolls the element that scrolls `rows` to its middle, then to its end, each time
// until rows are drawn in view and the scrollable height is the one it had at the top (the
// measured rows may move it a little); answers what it saw at each place. A row is in view when
// its box meets the scroller's.
const SCROLL_MIDDLE_AND_END = `${PAGE_HELPERS}
  const [rowSelector, last] = args;
  const scroller = scrollerOf(document.querySelector(rowSelector));
  const height = scroller.scrollHeight;
  const look = () => {
    const box = scroller.getBoundingClientRect();
    const shown = [...document.querySelectorAll(rowSelector)].filter((row) => {
      const r = row.getBoundingClientRect();
      return r.height > 0 && r.bottom > box.top && r.top < box.bottom;
    });
    return {
      height: scroller.scrollHeight,
      // How far down the scroller is, from 0 at the top to 1 at the end.
      along: scroller.scrollTop / (scroller.scrollHeight - scroller.clientHeight),
      inView: shown.length,
      lastInView: shown.some((row) => row.textContent.includes(last)),
      focusInRow: document.activeElement?.closest('[data-index]') != null,
    };
  };
  const settled = (seen) => seen.inView > 0 && Math.abs(seen.height - height) <= height * 0.03;
  const middle = async () => {
    scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
    let seen;
    for (let step = 0; step < 60 && !settled((seen = look())); step++) await frame();
    return seen;
  };
  const end = async () => {
    let seen;
    for (let step = 0; step < 60; step++) {
      scroller.scrollTop = scroller.scrollHeight;
      await frame();
      seen = look();
      if (settled(seen) && seen.lastInView) break;
    }
    return seen;
  };
  return { height, middle: await middle(), end: await end() };
`;

interface ScrolledTo {
  height: number;
  along: number;
  inView: number;
  lastInView: boolean;
  focusInRow: boolean;
}

// In the page: the place among its section's cards of the card that holds the focus, 0 for none.
const FOCUSED_CARD = `return Number(document.activeElement?.closest('[aria-posinset]')?.getAttribute('aria-posinset') ?? 0);`;

// In the page: the focus on a drawn card of the Directors grid, by its place.
const FOCUS_CARD = `document.querySelector('[data-director-id][aria-posinset="' + args[0] + '"]').focus(); return true;`;

// In the page: scrolls the element that scrolls `rows` until the row at `index` is drawn, then
// that row to the middle of the view. Rows drawn so far tell how far away it lies.
const SHOW_ROW = `${PAGE_HELPERS}
  const [rowSelector, index] = args;
  const scroller = scrollerOf(document.querySelector(rowSelector));
  for (let step = 0; step < 100; step++) {
    const rows = [...document.querySelectorAll(rowSelector)];
    const hit = rows.find((row) => Number(row.dataset.index) === index);
    if (hit) {
      hit.scrollIntoView({ block: 'center' });
      await frame();
      if (hit.isConnected) return true;
      continue;
    }
    const near = rows[rows.length >> 1];
    const box = near.getBoundingClientRect();
    scroller.scrollTop += box.top - scroller.getBoundingClientRect().top + (index - Number(near.dataset.index)) * box.height;
    await frame();
  }
  throw new Error('never drew row ' + index);
`;

// In the page: the focused control (its label), the first cell of its row, and whether its box
// lies wholly inside the view: the visible part of the element that scrolls it, within the
// window's.
const FOCUS_SEEN = `${PAGE_HELPERS}
  const focused = document.activeElement;
  if (!focused || focused === document.body) return { control: null };
  const scroller = scrollerOf(focused);
  const box = focused.getBoundingClientRect();
  const view = (scroller ?? document.documentElement).getBoundingClientRect();
  const top = Math.max(view.top, 0);
  const bottom = Math.min(view.bottom, window.innerHeight);
  return {
    control: focused.getAttribute('aria-label') ?? focused.textContent.trim(),
    row: focused.closest('tr[data-index]')?.cells[0].textContent ?? null,
    top: Math.round(box.top),
    bottom: Math.round(box.bottom),
    view: [Math.round(top), Math.round(bottom)],
    inView: box.height > 0 && box.top >= top && box.bottom <= bottom && box.left >= 0 && box.right <= window.innerWidth,
  };
`;

interface FocusSeen {
  control: string | null;
  row?: string | null;
  top?: number;
  bottom?: number;
  view?: number[];
  inView?: boolean;
}

// In the page: the Cap Table's chart, and its legend and table read row by row while the page
// scrolls through them (all at once where every row is drawn).
const READ_CAP_TABLE = `
  const main = document.querySelector('main');
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20)));
  const chart = [...document.querySelectorAll('svg[role="img"] > path, svg[role="img"] > circle')].map((shape) =>
    shape.tagName === 'path'
      ? shape.getAttribute('fill') + ' ' + shape.getAttribute('d')
      : shape.getAttribute('fill') + ' circle r=' + shape.getAttribute('r'),
  );
  const legend = {};
  const table = {};
  main.scrollTop = 0;
  for (let step = 0; step < 4000; step++) {
    for (const item of document.querySelectorAll('[data-testid="cap-table-legend"] > *')) {
      for (const line of item.matches('li') ? [item] : item.children) {
        const texts = [...line.querySelectorAll('span')].map((span) => span.textContent);
        legend[texts[1]] = texts[2];
      }
    }
    for (const row of document.querySelectorAll('[data-testid="holdings-table"] tbody tr[data-holding-id]')) {
      const cells = [...row.cells].map((cell) => cell.textContent);
      table[cells[0]] = cells[3];
    }
    if (main.scrollTop + main.clientHeight >= main.scrollHeight - 1) break;
    main.scrollTop += main.clientHeight * 0.8;
    await frame();
  }
  const summary = [...document.querySelectorAll('[data-testid="cap-table-summary"] > *')].map((card) => card.textContent);
  main.scrollTop = 0;
  return JSON.stringify({ chart, legend, table, summary });
`;

// In the page: axe's WCAG rules over the whole page; answers each violation as its rule and
// element. The colour rule is left to accessibility.test.ts, which weighs it per theme against
// the product's known colours (the same style sheet in both engines).
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const AXE = `
  if (!window.axe) { ${axeSource} }
  const result = await window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
    rules: { 'color-contrast': { enabled: false } },
    resultTypes: ['violations'],
  });
  return result.violations.flatMap((v) => v.nodes.map((node) => args[0] + ': ' + v.id + ' ' + node.target.join(' ')));
`;

interface ListCase {
  name: string;
  view: string;
  screen: string;
  // Clicks that bring the whole list into the page (a tab, a folder, Expand All).
  open: string[];
  rows: string;
  first: string;
  last: string;
  // The screen tells the place as a row index in a table, else as a place in a set: of the
  // records, or of the accordions' lines (their year and month heads among them).
  table?: boolean;
  lines?: boolean;
  // Rows that take the keyboard.
  keys?: boolean;
}

const pad = (n: number) => String(n).padStart(4, '0');
const LAST = pad(FULL - 1);

const LISTS: ListCase[] = [
  {
    name: 'corporations',
    view: 'corporations',
    screen: 'corporations',
    open: [],
    keys: true,
    rows: '[data-corporation-id]',
    first: 'Aaa Full',
    last: `Corporation ${LAST}`,
  },
  {
    name: 'directors',
    view: 'directors',
    screen: 'directors',
    open: [],
    rows: '[data-director-id]',
    first: 'Director 0000',
    last: `Director ${LAST}`,
    keys: true,
  },
  {
    name: 'cap table holdings',
    view: 'captable',
    screen: 'cap-table',
    open: [],
    rows: '[data-testid="holdings-table"] tbody tr[data-index]',
    first: 'Holder 0000',
    last: `Holder ${LAST}`,
    table: true,
    keys: true,
  },
  {
    name: 'cap table legend',
    view: 'captable',
    screen: 'cap-table',
    open: [],
    rows: '[data-testid="cap-table-legend"] [role="listitem"]',
    first: 'Holder 0000',
    last: `Holder ${LAST}`,
  },
  {
    name: 'share registry',
    view: 'captable',
    screen: 'cap-table',
    open: [button('Registry')],
    rows: '[data-testid="registry-table"] tbody tr[data-index]',
    first: 'Holder 0000',
    last: `Holder ${LAST}`,
    table: true,
    keys: true,
  },
  {
    name: 'meetings',
    view: 'minutes',
    screen: 'meetings',
    open: [button('Expand All')],
    rows: '[data-screen="meetings"] li[data-index]',
    first: 'Meeting 0000',
    last: `Meeting ${LAST}`,
    lines: true,
    keys: true,
  },
  {
    name: 'resolutions',
    view: 'resolutions',
    screen: 'resolutions',
    open: [button('Expand All')],
    rows: '[data-screen="resolutions"] li[data-index]',
    first: 'Resolution 0000',
    last: `Resolution ${LAST}`,
    lines: true,
    keys: true,
  },
  {
    name: 'compliance items',
    view: 'compliance',
    screen: 'compliance',
    open: [],
    rows: 'li[data-item]',
    first: 'Requirement 0000',
    last: `Requirement ${LAST}`,
    keys: true,
  },
  {
    name: 'documents',
    view: 'documents',
    screen: 'documents',
    open: ['//*[@data-screen="documents"]//button[contains(., "Minutes")]'],
    rows: '[data-document]',
    first: 'Document 0000',
    last: `Document ${LAST}`,
    keys: true,
  },
];

const list = (name: string) => LISTS.find((entry) => entry.name === name)!;
const editIn = (row: string, text: string) =>
  `${row}[contains(., ${q(text)})]//button[starts-with(@aria-label, "Edit ")]`;

// A row focused the way a user leaves it: its Edit pressed, then the form (a dialog, or the
// Cap Table's panel) closed with Escape;
// or, with `search`, a search result chosen, that record edited and saved, and the search
// cleared before the list is opened whole.
const KEPT_FOCUS: (ListCase & { edit: string; form?: string; search?: string })[] = [
  { ...list('directors'), edit: editIn('//*[@data-director-id]', 'Director 0000') },
  {
    ...list('cap table holdings'),
    edit: editIn('//*[@data-testid="holdings-table"]//tr[@data-index]', 'Holder 0000'),
    form: '//*[@id="holding-form-title"]',
  },
  { ...list('meetings'), edit: editIn('//*[@data-screen="meetings"]//li[@data-index]', 'Meeting 0000') },
  {
    ...list('meetings'),
    name: 'meetings after a search, an edit saved and the search cleared',
    search: 'Meeting 0500',
    edit: editIn('//*[@data-screen="meetings"]//li[@data-index]', 'Meeting 0500'),
  },
];

let xvfb: ChildProcess | undefined;
let display = '';
beforeAll(async () => {
  if (haveWebDriver) ({ xvfb, display } = await startXvfb());
});
afterAll(() => {
  xvfb?.kill('SIGTERM');
  removeTempDirs();
});

const engines: EngineName[] = capture ? ['chromium'] : ['chromium', 'webkitgtk'];

describe.skipIf(!binary).each(engines)('a full minute book in %s', (name) => {
  let engine: Engine;
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const until = async (check: () => Promise<boolean>, what: string) => {
    const deadline = Date.now() + 60_000;
    while (!(await check())) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  };
  const show = async (entry: { view: string; screen: string; open: string[] }) => {
    await engine.click(nav(entry.view));
    await until(async () => (await engine.count(`//*[@data-screen=${q(entry.screen)}]`)) > 0, entry.screen);
    // Each case starts at the top, whatever the one before scrolled.
    await engine.evaluate(`document.querySelector('main').scrollTop = 0; return true;`);
    for (const click of entry.open) await engine.click(click);
  };
  const drawn = (selector: string, text: string) =>
    engine.evaluate<number>(
      `return [...document.querySelectorAll(args[0])].filter((row) => row.textContent.includes(args[1])).length;`,
      [selector, text],
    );

  beforeAll(async () => {
    if (skip) return;
    // Chromium in a small view, where the Cap Table's form stands above its list.
    engine = name === 'chromium' ? await startChromium({ width: 1000, height: 600 }) : await startWindow(display);
    // Restored through the page's own call, then the page starts again on the full book.
    await expectReload(
      engine,
      `const build = ${fullMinuteBook.toString()};
       const { invoke } = await import('/assets/bridge.js');
       const now = new Date();
       const two = (n) => String(n).padStart(2, '0');
       const today = now.getFullYear() + '-' + two(now.getMonth() + 1) + '-' + two(now.getDate());
       await invoke('import_from_localstorage', { data: build(today, args[0]) });
       await invoke('set_setting', { key: 'onboarding_completed', value: true });
       return true;`,
      [CONTENT_HASH],
      { shown: '[data-nav="captable"]' },
    );
  });
  afterAll(async () => {
    await engine?.close();
  });

  it.skipIf(skip || capture).each(LISTS)('$name: the last row is reached by scrolling', async (entry) => {
    await show(entry);
    await until(async () => (await drawn(entry.rows, entry.first)) > 0, entry.first);
    // Far fewer rows are drawn than the list holds.
    expect(await drawn(entry.rows, entry.last)).toBe(0);
    const seen = await engine.evaluate<{
      mostDrawn: number;
      posinset: string | null;
      setsize: string | null;
      rowindex: string | null;
      rowcount: string | null;
    }>(SCROLL_TO, [entry.rows, entry.last]);
    expect(seen.mostDrawn).toBeLessThan(FULL / 4);
    if (entry.table) expect([seen.rowindex, seen.rowcount]).toEqual([String(FULL + 1), String(FULL + 1)]);
    else if (entry.lines) {
      expect(seen.posinset).toBe(seen.setsize);
      expect(Number(seen.setsize)).toBeGreaterThan(FULL);
    } else expect([seen.posinset, seen.setsize]).toEqual([String(FULL), String(FULL)]);
  });

  it.skipIf(skip || capture).each(LISTS.filter((entry) => entry.keys))(
    '$name: End on the first row moves the focus to the last',
    async (entry) => {
      await show(entry);
      await until(async () => (await drawn(entry.rows, entry.first)) > 0, entry.first);
      await engine.evaluate(
        `const row = [...document.querySelectorAll(args[0])].find((r) => r.textContent.includes(args[1]));
       const own = row.closest('[data-index]');
       const target = own.matches('[data-row-focus]') ? own : (own.querySelector('[data-row-focus]') ?? own);
       target.focus();
       return true;`,
        [entry.rows, entry.first],
      );
      await engine.press('End');
      await until(async () => ((await engine.evaluate<string | null>(FOCUSED_ROW)) ?? '').includes(entry.last), 'End');
      // Home goes back to the first row that takes the keyboard (after a heading, where one leads).
      await engine.press('Home');
      await until(async () => ((await engine.evaluate<number | null>(FOCUSED_INDEX)) ?? 99) <= 1, 'Home');
    },
  );

  it.skipIf(skip || capture).each([
    { view: 'minutes', screen: 'meetings', rows: '[data-role="meeting-title"]', text: `Meeting ${LAST}` },
    {
      view: 'resolutions',
      screen: 'resolutions',
      rows: '[data-screen="resolutions"] li[data-index]',
      text: `Resolution ${LAST}`,
    },
  ])('the search on $screen finds a row out of view', async (entry) => {
    await show({ ...entry, open: [] });
    expect(await drawn(entry.rows, entry.text)).toBe(0);
    await engine.fill('//*[@data-global-search]', entry.text);
    await engine.click(button('Expand All'));
    await until(async () => (await drawn(entry.rows, entry.text)) === 1, entry.text);
  });

  it.skipIf(skip || capture).each(KEPT_FOCUS)(
    '$name: with a row focused, the rows in view are drawn in their place and the list keeps its height',
    async (entry) => {
      await show({ ...entry, open: entry.search ? [] : entry.open });
      if (entry.search) {
        await engine.fill(SEARCH, entry.search);
        await engine.click(`//*[@data-search-group=${q(entry.screen)}]//button[@data-search-result]`);
      }
      await engine.click(entry.edit);
      const form = entry.form ?? DIALOG;
      await until(async () => (await engine.count(form)) > 0, 'the form');
      if (entry.search) await engine.click(button('Save Changes'));
      else await engine.press('Escape');
      await until(async () => (await engine.count(form)) === 0, 'the form to close');
      await until(async () => (await engine.evaluate<number | null>(FOCUSED_INDEX)) !== null, 'the focus on the row');
      if (entry.search) {
        await engine.fill(SEARCH, '');
        for (const click of entry.open) await engine.click(click);
      }
      await until(async () => (await drawn(entry.rows, entry.first)) > 0, entry.first);
      const seen = await engine.evaluate<{
        height: number;
        middle: ScrolledTo;
        end: ScrolledTo;
      }>(SCROLL_MIDDLE_AND_END, [entry.rows, entry.last]);
      for (const place of [seen.middle, seen.end]) {
        expect(place.inView).toBeGreaterThan(0);
        expect(Math.abs(place.height - seen.height)).toBeLessThanOrEqual(seen.height * 0.03);
        // The row left by Escape keeps the focus, drawn wherever the list is scrolled.
        if (!entry.search) expect(place.focusInRow).toBe(true);
      }
      // The list stays where it was scrolled: it is not thrown back as it changes height, nor
      // to the row that took the focus back.
      expect(seen.middle.along).toBeGreaterThan(0.4);
      expect(seen.middle.along).toBeLessThan(0.6);
      expect(seen.end.lastInView).toBe(true);
    },
  );

  it.skipIf(skip || capture)(
    'cap table holdings: a list scrolled the moment its form has closed stays where it was scrolled',
    async () => {
      const entry = list('cap table holdings');
      await show(entry);
      await until(async () => (await drawn(entry.rows, entry.first)) > 0, entry.first);
      // The form is closed with Escape, which hands the focus back to the row's Edit, and the
      // list is scrolled to its middle the moment the focus is back, before the engine draws
      // another frame. Where the page left the focus's scroll to that frame, the list was
      // thrown back to the Edit button.
      const seen = await engine.evaluate<{ along: number[]; focusInRow: boolean }>(
        `const [rowSelector, first] = args;
         const row = [...document.querySelectorAll(rowSelector)].find((r) => r.textContent.includes(first));
         const scroller = document.querySelector('main');
         const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20)));
         const along = () => scroller.scrollTop / (scroller.scrollHeight - scroller.clientHeight);
         const edit = row.querySelector('button[aria-label^="Edit "]');
         edit.focus();
         edit.click();
         for (let step = 0; step < 200 && document.activeElement?.id !== 'holding-name'; step++) await frame();
         const field = document.activeElement;
         const scrolledBack = new Promise((resolve) => {
           const onFocus = (event) => {
             if (!event.target.closest('[data-index]')) return;
             document.removeEventListener('focusin', onFocus);
             scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
             resolve();
           };
           document.addEventListener('focusin', onFocus);
         });
         field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
         await scrolledBack;
         const seen = [along()];
         for (let step = 0; step < 10; step++) {
           await frame();
           seen.push(along());
         }
         return { along: seen, focusInRow: document.activeElement?.closest('[data-index]') != null };`,
        [entry.rows, entry.first],
      );
      expect(await engine.count('//*[@id="holding-form-title"]')).toBe(0);
      expect(seen.focusInRow).toBe(true);
      for (const place of seen.along) {
        expect(place).toBeGreaterThan(0.4);
        expect(place).toBeLessThan(0.6);
      }
    },
  );

  // A key pressed as a user's keyboard presses it: Playwright's keyboard in Chromium, xdotool
  // through the X server in the window.
  const key = async (pressed: 'Tab' | 'Shift+Tab' | 'Escape') => {
    if (engine.name === 'chromium') return engine.press(pressed);
    await pressInWindow(display, pressed === 'Shift+Tab' ? 'shift+Tab' : pressed);
  };

  // The Cap Table's holding form closed each way on a row far down the list, straight away or
  // after a walk through the form with Tab: the focus goes back to the row's Edit, and the row
  // is in view.
  it.skipIf(skip || capture).each([
    { close: 'Escape', walk: false },
    { close: 'Cancel', walk: false },
    { close: 'Update', walk: false },
    { close: 'Escape', walk: true },
    { close: 'Cancel', walk: true },
    { close: 'Update', walk: true },
  ])(
    'cap table holdings: $close on a row far down (a Tab walk first: $walk) focuses its Edit in view',
    async ({ close, walk }) => {
      const entry = list('cap table holdings');
      const holder = 'Holder 0616';
      const form = '//section[@aria-labelledby="holding-form-title"]';
      // However the case before ended, this one starts with the form closed.
      if ((await engine.count(form)) > 0) await engine.click(`${form}//button[normalize-space(.)="Cancel"]`);
      await show(entry);
      await until(async () => (await drawn(entry.rows, entry.first)) > 0, entry.first);
      await engine.evaluate(SHOW_ROW, [entry.rows, 616]);
      await engine.click(editIn('//*[@data-testid="holdings-table"]//tr[@data-index]', holder));
      await until(
        async () => (await engine.evaluate<string>(`return document.activeElement?.id ?? '';`)) === 'holding-name',
        'the form',
      );
      expect(await engine.evaluate<string>(`return document.getElementById('holding-name').value;`)).toBe(holder);
      if (walk) {
        // On through the form to its last control, Update; one more Tab leaves it for the first
        // row of the list below, which then no longer keeps the row far down drawn, and
        // Shift+Tab comes back.
        // Each reading marks the focused element: `moved` says whether the focus has left the one
        // read before.
        const where = () =>
          engine.evaluate<{ control: string; inForm: boolean; inList: boolean; submit: boolean; moved: boolean }>(
            `const focused = document.activeElement;
             const moved = focused !== window.__walkFocus;
             window.__walkFocus = focused;
             return {
               control: focused ? focused.tagName + ' ' + (focused.id || focused.getAttribute('aria-label') || focused.type || '') : 'none',
               inForm: !!focused?.closest('section[aria-labelledby="holding-form-title"]'),
               inList: !!focused?.closest('[data-testid="holdings-table"]'),
               submit: focused?.type === 'submit',
               moved,
             };`,
          );
        // A key through the X server reaches the window's page a while after xdotool has sent
        // it: the next key waits until the focus has moved, else two would count as one.
        // Chromium's keyboard answers once the page has taken the key, and its date field keeps
        // the focus for a Tab between the field's parts.
        const step = async (pressed: 'Tab' | 'Shift+Tab') => {
          await key(pressed);
          return engine.name === 'chromium' ? where() : poll(where, (seen) => seen.moved, 10_000);
        };
        const walked: string[] = [];
        for (let seen = await where(); !seen.submit; seen = await step('Tab')) {
          walked.push(seen.control);
          expect(walked.length, walked.join(', ')).toBeLessThan(30);
        }
        // Back through the row it reached (the row, then its controls) to Update.
        let seen = await step('Tab');
        expect(seen).toMatchObject({ inList: true });
        for (; !(seen.inForm && seen.submit); seen = await step('Shift+Tab')) {
          walked.push(seen.control);
          expect(walked.length, walked.join(', ')).toBeLessThan(35);
        }
      }
      if (close === 'Escape') await key('Escape');
      else await engine.click(`${form}//button[normalize-space(.)=${q(close)}]`);
      await until(async () => (await engine.count(form)) === 0, 'the form to close');
      const back = (seen: FocusSeen) =>
        seen.control === `Edit ${holder}` && seen.row === holder && seen.inView === true;
      await poll(() => engine.evaluate<FocusSeen>(FOCUS_SEEN), back, 10_000);
      // And it stays there once the list has read its rows again and drawn them: the page's
      // calls answered (one more after them) and frames drawn since.
      await engine.evaluate(SETTLED_IN_PAGE);
      expect(await engine.evaluate<FocusSeen>(FOCUS_SEEN)).toMatchObject({
        control: `Edit ${holder}`,
        row: holder,
        inView: true,
      });
    },
  );

  it.skipIf(skip || capture)(
    'directors grid: End reaches the last card, and the up and down keys move by a line',
    async () => {
      const entry = list('directors');
      await show(entry);
      await until(async () => (await drawn(entry.rows, entry.first)) > 0, entry.first);
      const columns = await engine.evaluate<number>(
        `return document.querySelector('[data-director-id]').parentElement.querySelectorAll('[data-director-id]').length;`,
      );
      expect(columns).toBeGreaterThan(1);
      // The last directors by name left out, for now, so that the last line holds two cards (a
      // list holds at most the book's 1000): End once stopped on the first card of that line.
      const all = FULL - ((FULL - 2) % columns);
      // The corporation the screens show, first by name.
      const corporation = (await callInPage<{ id: string; name: string }[]>(engine, 'list_corporations')).find(
        (found) => found.name.startsWith(list('corporations').first),
      )!;
      type Director = { id: string; name: string; position: string; appointmentDate: string; status: string };
      const leftOut = (await callInPage<Director[]>(engine, 'list_directors', { corporationId: corporation.id })).slice(
        all,
      );
      const reload = async () => {
        await expectReload(engine, '', [], { shown: '[data-nav="directors"]' });
        await show(entry);
        await until(async () => (await drawn(entry.rows, entry.first)) > 0, entry.first);
      };
      try {
        for (const { id } of leftOut) await callInPage(engine, 'delete_director', { id });
        if (leftOut.length > 0) await reload();
        const focusedCard = () => engine.evaluate<number>(FOCUSED_CARD);
        // From the second card of a line: each key, and the card it lands on (its place).
        const steps: [keyof typeof KEYS, number][] = [
          ['ArrowDown', 2 + columns],
          ['ArrowUp', 2],
          ['End', all],
          ['ArrowUp', all - columns],
          ['ArrowDown', all],
        ];
        await engine.evaluate(FOCUS_CARD, [2]);
        for (const [key, place] of steps) {
          await engine.press(key);
          await poll(focusedCard, (card) => card === place);
        }
        // From the last card of the line above a shorter one, down to the last card; Home goes
        // back to the first.
        await engine.evaluate(FOCUS_CARD, [all - 2]);
        await engine.press('ArrowDown');
        await poll(focusedCard, (card) => card === all);
        await engine.press('Home');
        await poll(focusedCard, (card) => card === 1);
      } finally {
        for (const { name, position, appointmentDate, status } of leftOut) {
          await callInPage(engine, 'create_director', {
            input: { corporationId: corporation.id, name, position, appointmentDate, status },
          });
        }
        if (leftOut.length > 0) await reload();
      }
    },
  );

  // Chromium's audit of these screens, colours included, is in accessibility.test.ts.
  it.skipIf(skip || capture || name === 'chromium')(
    'axe finds no violation on the long screens, at their top and their end',
    async () => {
      const found: string[] = [];
      for (const entry of LISTS) {
        await show(entry);
        await until(async () => (await drawn(entry.rows, entry.first)) > 0, entry.first);
        found.push(...(await engine.evaluate<string[]>(AXE, [`${entry.name}, top`])));
        await engine.evaluate(SCROLL_TO, [entry.rows, entry.last]);
        found.push(...(await engine.evaluate<string[]>(AXE, [`${entry.name}, end`])));
      }
      expect(found).toEqual([]);
    },
  );

  it.skipIf(skip)('the Cap Table shows the percentages and chart it showed with every row drawn', async () => {
    await show({ view: 'captable', screen: 'cap-table', open: [] });
    await until(async () => (await drawn('[data-testid="holdings-table"] tr', 'Holder 0000')) > 0, 'holdings');
    const figures = JSON.parse(await engine.evaluate<string>(READ_CAP_TABLE)) as CapTableFigures;
    if (capture) {
      writeFileSync(fixtureUrl, `${JSON.stringify(figures, null, 2)}\n`);
      return;
    }
    const pinned = JSON.parse(readFileSync(fixtureUrl, 'utf8')) as CapTableFigures;
    expect(Object.keys(figures.table)).toHaveLength(FULL);
    expect(figures).toEqual(pinned);
  });
});
