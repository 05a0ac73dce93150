// Long content read by keyboard alone, in both engines with real keys (Playwright's keyboard in
// Chromium, xdotool through the X server in the window): the compliance calendar's day of 40
// items, a document's text of 150 lines and a meeting's summary of 120 lines. Tab reaches the box
// they scroll in (WebKit makes no such box focusable by itself), the dialog's Tab keeps it among
// its stops, and Page Down scrolls it until its last line is in view.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  button,
  callInPage,
  closeDialogs,
  createFirstCorporation,
  dialog,
  haveWebDriver,
  nav,
  poll,
  pressInWindow,
  recordButton,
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

const today = new Date();
const DAY = 15;
const DUE = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${DAY}`;
const lines = (count: number, word: string) => Array.from({ length: count }, (_, n) => `${word} ${n + 1}`).join('\n');

// The focused element: whether it is a named region, its name's source, and how far it is
// scrolled.
const FOCUSED_BOX = `const box = document.activeElement;
  if (!box || box === document.body) return null;
  return {
    region: box.getAttribute('role') === 'region' && !!(box.getAttribute('aria-label') || box.getAttribute('aria-labelledby')),
    inDialog: box.closest('[role="dialog"]')?.getAttribute('aria-labelledby') ?? null,
    label: box.getAttribute('aria-label') ?? box.getAttribute('aria-labelledby') ?? (box.textContent ?? '').trim().slice(0, 40),
    scrollTop: box.scrollTop,
    atEnd: box.scrollTop + box.clientHeight >= box.scrollHeight - 1,
  };`;

// The last line of text in the focused box, and whether it is drawn inside the box and the
// window.
const LAST_LINE = `const box = document.activeElement;
  const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
  let last = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) if (node.data.trim()) last = node;
  const text = last.data.trimEnd();
  const range = document.createRange();
  range.setStart(last, text.lastIndexOf('\\n') + 1);
  range.setEnd(last, text.length);
  const line = range.getBoundingClientRect();
  const frame = box.getBoundingClientRect();
  return {
    text: range.toString(),
    shown: line.top >= frame.top - 1 && line.bottom <= frame.bottom + 1 && frame.bottom <= window.innerHeight + 1,
  };`;

interface FocusedBox {
  region: boolean;
  inDialog: string | null;
  label: string;
  scrollTop: number;
  atEnd: boolean;
}

describe.skipIf(!binary).each(engines)('long content in %s scrolls by keyboard', (name) => {
  let engine: Engine;
  const skip = name === 'webkitgtk' && !haveWebDriver;
  let corporationId = '';

  const key = async (press: 'Tab' | 'Shift+Tab' | 'PageDown') => {
    if (name === 'chromium') await engine.page!.keyboard.press(press);
    else await pressInWindow(display(), { Tab: 'Tab', 'Shift+Tab': 'shift+Tab', PageDown: 'Page_Down' }[press]);
  };
  const focusedBox = () => engine.evaluate<FocusedBox | null>(FOCUSED_BOX);
  const shown = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n > 0,
    );
  // Tab from where the focus is until it is on a named region, as a keyboard user goes; the
  // labels of the stops passed on the way, should it never get there.
  const tabToRegion = async () => {
    const passed: string[] = [];
    for (let presses = 0; presses < 12; presses++) {
      const before = await focusedBox();
      await key('Tab');
      const now = await poll(focusedBox, (box) => box?.label !== before?.label || box?.region === true, 10_000).catch(
        focusedBox,
      );
      if (now?.region) return now;
      passed.push(now?.label ?? 'body');
    }
    throw new Error(`Tab never reached a scrolling region; it went ${JSON.stringify(passed)}`);
  };
  // Page Down until the focused box is scrolled to its end; each press must move it.
  const pageDownToEnd = async () => {
    for (let presses = 0; presses < 40; presses++) {
      const before = await focusedBox();
      if (before?.atEnd) return before;
      await key('PageDown');
      const after = await poll(focusedBox, (box) => box !== null && box.scrollTop !== before?.scrollTop, 10_000).catch(
        focusedBox,
      );
      if (!after || after.scrollTop === before?.scrollTop)
        throw new Error(`Page Down left the box at ${before?.scrollTop}: ${JSON.stringify(after)}`);
    }
    throw new Error('forty presses of Page Down did not reach the end');
  };
  const lastLine = async () => {
    // The engine paints the scroll a frame later.
    await engine.evaluate(`await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));`);
    return engine.evaluate<{ text: string; shown: boolean }>(LAST_LINE);
  };

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    // A window sharing one core with the rest takes a while to show its first screen.
    await poll(
      () => engine.count(dialog('Welcome to QuillStack')),
      (n) => n > 0,
      120_000,
    );
    await createFirstCorporation(engine, 'Long Reads Ltd.', 'LR-1');
    const [corporation] = await callInPage<{ id: string }[]>(engine, 'list_corporations');
    corporationId = corporation.id;
    // The forty items in one call into the page: a busy engine answers each call slowly.
    await engine.evaluate(
      `const { invoke } = await import('/assets/bridge.js');
       const [corporationId, dueDate] = args;
       for (let n = 1; n <= 40; n++) {
         await invoke('create_compliance_item', {
           input: { corporationId, requirement: 'Filing ' + n, status: 'Pending', dueDate, notes: 'Note ' + n },
         });
       }
       return null;`,
      [corporationId, DUE],
    );
    await callInPage(engine, 'create_document', {
      input: { corporationId, name: 'Long charter', content: lines(150, 'Article'), category: 'Contracts' },
    });
    await callInPage(engine, 'create_meeting', {
      input: { corporationId, date: '2024-05-02', attendees: 'Aster Lee', summary: lines(120, 'Minute') },
    });
    // The lists are read afresh at the start.
    await restartOnDashboard(engine);
  });
  afterAll(async () => {
    await engine?.close();
  });
  // Each case starts with no dialog open, however the one before ended.
  afterEach(async () => {
    if (!skip) await closeDialogs(engine);
  });

  it.skipIf(skip)("the calendar day's 40 items, down to the last one", async () => {
    await engine.click(nav('compliance'));
    await engine.click(`//button[@data-day="${DAY}"]`);
    const day = '//*[@role="dialog"]';
    await shown(day);
    await poll(focusedBox, (box) => box?.label === 'Close event details', 10_000);
    const region = await tabToRegion();
    expect(region.inDialog).not.toBeNull();
    // A stop of the dialog's own: Tab goes round it and back, Shift+Tab too.
    await key('Tab');
    expect((await poll(focusedBox, (box) => box?.label === 'Close event details', 10_000))?.label).toBe(
      'Close event details',
    );
    await key('Shift+Tab');
    expect((await poll(focusedBox, (box) => box?.region === true, 10_000))?.region).toBe(true);

    expect((await pageDownToEnd()).atEnd).toBe(true);
    expect(await lastLine()).toMatchObject({ text: expect.stringMatching(/^Note \d+$/) as unknown, shown: true });
    await engine.click(button('Close event details', day));
  });

  it.skipIf(skip)("a document's 150 lines, down to the last one", async () => {
    await engine.click(nav('documents'));
    await engine.click('//button[@data-folder="Contracts"]');
    await engine.click('//button[@data-document="Long charter"]');
    await shown('//*[@data-screen="documents"]//pre');
    // From the view's first control on.
    await poll(focusedBox, (box) => box?.label === 'Back', 10_000);
    const region = await tabToRegion();
    expect(region.inDialog).toBeNull();
    expect((await pageDownToEnd()).atEnd).toBe(true);
    expect(await lastLine()).toEqual({ text: 'Article 150', shown: true });
  });

  it.skipIf(skip)("a meeting's summary of 120 lines, down to the last one", async () => {
    await engine.click(nav('minutes'));
    await engine.click(button('Expand All'));
    await engine.click(recordButton('View'));
    const details = dialog('Meeting Minutes');
    await shown(details);
    await poll(focusedBox, (box) => !!box?.inDialog, 10_000);
    const region = await tabToRegion();
    expect(region.inDialog).not.toBeNull();
    expect((await pageDownToEnd()).atEnd).toBe(true);
    expect(await lastLine()).toEqual({ text: 'Minute 120', shown: true });
    await engine.click(button('Close', details));
  });
});
