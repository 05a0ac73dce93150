// The page at 400% zoom and more, in Chromium against `quillstack --serve`: at 320×256 (1280×1024
// at 400%) and 640×450, every control of every screen and dialog is reached by Tab and stands
// wholly inside the page and inside every box that clips it, and nothing scrolls sideways
// but the data tables.
import { afterAll, describe, expect, it, vi } from 'vitest';

import { startChromium, type Engine } from './engines';
import { binary } from './support';
import { walkByTab, walkEveryState } from './tabWalk';

vi.setConfig({ testTimeout: 600_000, hookTimeout: 180_000 });

// What of the focused control lies outside the view or a box that clips it, by more than a
// pixel's rounding; a control larger than the box (a long text field, which scrolls itself)
// need only fill it in that direction. Boxes outside a fixed layer do not clip it.
const CLIPPED_SCRIPT = `const element = document.activeElement;
  const r = element.getBoundingClientRect();
  const cut = [];
  const outside = (box, what) => {
    // A data table's rows and cells scroll sideways with the table.
    const across = element.closest('table') ? false : r.width > box.right - box.left ? r.left > box.left + 1 || r.right < box.right - 1
      : r.left < box.left - 1 || r.right > box.right + 1;
    const down = r.height > box.bottom - box.top ? r.top > box.top + 1 || r.bottom < box.bottom - 1
      : r.top < box.top - 1 || r.bottom > box.bottom + 1;
    if (across || down) cut.push(what);
  };
  outside({ left: 0, top: 0, right: innerWidth, bottom: innerHeight }, 'the page');
  for (let box = element; box.parentElement && getComputedStyle(box).position !== 'fixed'; ) {
    box = box.parentElement;
    const style = getComputedStyle(box);
    if (style.overflowX !== 'visible' || style.overflowY !== 'visible') outside(box.getBoundingClientRect(), '<' + box.tagName.toLowerCase() + ' class="' + box.className + '">');
  }
  return cut;`;

// The controls the page shows that the keyboard could reach (an open dialog's, when one is
// open): the walk must find every one.
const FOCUSABLE_SCRIPT = `const dialogs = document.querySelectorAll('[role="dialog"]');
  const scope = dialogs.length > 0 ? dialogs[dialogs.length - 1] : document;
  const controls = scope.querySelectorAll('button, a[href], input, select, textarea, [tabindex]');
  window.__walkIds = window.__walkIds || new WeakMap();
  return [...controls]
    .filter((element) => !element.disabled && element.tabIndex >= 0 && element.getClientRects().length > 0
      && getComputedStyle(element).visibility !== 'hidden' && !element.closest('[inert], [aria-hidden="true"]')
      && !(element.type === 'file' && element.classList.contains('hidden')))
    .map((element) => {
      if (!window.__walkIds.has(element)) window.__walkIds.set(element, (window.__walkCount = (window.__walkCount || 0) + 1));
      return { id: window.__walkIds.get(element), name: (element.getAttribute('aria-label') || element.textContent || element.getAttribute('placeholder') || element.tagName).trim().slice(0, 40) };
    });`;

// The boxes that scroll sideways, other than the data tables' own.
const SIDEWAYS_SCRIPT = `const found = [];
  const root = document.scrollingElement;
  if (root.scrollWidth > root.clientWidth + 1) found.push('the page');
  for (const box of document.querySelectorAll('body *')) {
    const style = getComputedStyle(box);
    if (!['auto', 'scroll'].includes(style.overflowX) || box.scrollWidth <= box.clientWidth + 1) continue;
    if (box.querySelector('table') || box.getAttribute('role') === 'tablist') continue;
    found.push('<' + box.tagName.toLowerCase() + ' class="' + box.className + '">');
  }
  return found;`;

describe.skipIf(!binary).each([
  { width: 320, height: 256 },
  { width: 640, height: 450 },
])('the page at $width×$height', (viewport) => {
  let engine: Engine | undefined;
  afterAll(async () => {
    await engine?.close();
  });

  it('reaches every control of every screen and dialog by Tab, inside the page, with no sideways scroll', async () => {
    engine = await startChromium(viewport);
    const current = engine;
    const faults: string[] = [];
    await walkEveryState(current, async (state) => {
      const shown = await current.evaluate<{ id: number; name: string }[]>(FOCUSABLE_SCRIPT);
      for (const box of await current.evaluate<string[]>(SIDEWAYS_SCRIPT))
        faults.push(`${state}: ${box} scrolls sideways`);
      const stops = await walkByTab(
        current,
        () => current.press('Tab'),
        async (stop) => {
          for (const box of await current.evaluate<string[]>(CLIPPED_SCRIPT))
            faults.push(`${state}: "${stop.name}" is cut by ${box}`);
        },
        200,
      );
      const reached = new Set(stops.map((stop) => stop.id));
      for (const control of shown)
        if (!reached.has(control.id)) faults.push(`${state}: "${control.name}" is not reached by Tab`);
    });
    expect(faults).toEqual([]);
  });
});
