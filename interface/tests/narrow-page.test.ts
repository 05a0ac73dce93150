// The page at 400% zoom and more, in Chromium against `quillstack --serve`: at 320×256 (1280×1024
// at 400%) and 640×450, every control of every screen and dialog is reached by Tab and stands
// wholly inside the page and inside every box that clips it, uncovered by any part drawn over
// it (a sticky footer), and nothing scrolls sideways but the data tables. On the short page
// the header scrolls away.
import { afterAll, describe, expect, it, vi } from 'vitest';

import { startChromium, type Engine } from './engines';
import { binary } from './support';
import { walkByTab, walkEveryState } from './tabWalk';

vi.setConfig({ testTimeout: 600_000, hookTimeout: 180_000 });

// What can be seen of the page round the focused `element`: the page cut by every box round it
// that clips it (boxes outside a fixed layer do not clip it), named in `clippers`.
const SEEN_SCRIPT = `const seen = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  const clippers = ['the page'];
  for (let box = element; box.parentElement && getComputedStyle(box).position !== 'fixed'; ) {
    box = box.parentElement;
    const style = getComputedStyle(box);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const b = box.getBoundingClientRect();
    seen.left = Math.max(seen.left, b.left);
    seen.top = Math.max(seen.top, b.top);
    seen.right = Math.min(seen.right, b.right);
    seen.bottom = Math.min(seen.bottom, b.bottom);
    clippers.push('<' + box.tagName.toLowerCase() + ' class="' + box.className + '">');
  }`;

// Where the focused control lies outside what can be seen of it, by more than a pixel's
// rounding: the page cut by every box round it that clips it (boxes outside a fixed layer do
// not clip it). A control larger than that (a long text field, a card taller than a short
// page) must show over at least three quarters of it in that direction, as scrolled by the
// focus.
const CLIPPED_SCRIPT = `const element = document.activeElement;
  // The page scrolls smoothly to the focus: measured once it has come to rest.
  for (let frames = 0, last = -1; frames < 120 && scrollY !== last; frames++) {
    last = scrollY;
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
  const r = element.getBoundingClientRect();
  ${SEEN_SCRIPT}
  const cut = (start, end, from, to) =>
    end - start > to - from ? Math.min(end, to) - Math.max(start, from) < 0.75 * (to - from)
      : start < from - 1 || end > to + 1;
  // The engine scrolls a text box only as far as its caret; its first lines in sight will do,
  // and it scrolls its text itself.
  const textBox = element.tagName === 'TEXTAREA';
  // A data table's rows and cells scroll sideways with the table.
  const across = !element.closest('table') && cut(r.left, r.right, seen.left, seen.right);
  const down = textBox
    ? Math.min(r.bottom, seen.bottom) - Math.max(r.top, seen.top) < Math.min(r.height, 40)
    : cut(r.top, r.bottom, seen.top, seen.bottom);
  if (!across && !down) return null;
  const span = (a, b) => Math.round(a) + '..' + Math.round(b);
  return span(r.left, r.right) + ' × ' + span(r.top, r.bottom) + ' in ' + span(seen.left, seen.right) + ' × '
    + span(seen.top, seen.bottom) + ', seen through ' + clippers.join(' in ');`;

// What is drawn at the middle of the focused control's part in sight (the page cut by the
// boxes that clip it), where that is not the control or a part of it: a sticky part over it.
const COVERED_SCRIPT = `const element = document.activeElement;
  const r = element.getBoundingClientRect();
  ${SEEN_SCRIPT}
  const [left, right] = [Math.max(seen.left, r.left), Math.min(seen.right, r.right)];
  const [top, bottom] = [Math.max(seen.top, r.top), Math.min(seen.bottom, r.bottom)];
  if (right <= left || bottom <= top) return null;
  const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
  if (!hit || hit === element || element.contains(hit)) return null;
  const over = hit.closest('header, footer, [class*="sticky"], [class*="fixed"]') || hit;
  return '<' + over.tagName.toLowerCase() + ' class="' + over.className + '">';`;

// How much of the header is in sight behind no dialog.
const HEADER_SCRIPT = `if (document.querySelector('[role="dialog"]')) return 0;
  const r = document.querySelector('header').getBoundingClientRect();
  return Math.max(0, Math.min(innerHeight, r.bottom) - Math.max(0, r.top));`;

// The controls the page shows that the keyboard could reach (an open dialog's, when one is
// open), each with the controls inside it the walk has numbered: the walk must find every one.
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
      const within = [...element.querySelectorAll('*')].map((inner) => window.__walkIds.get(inner)).filter(Boolean);
      return { id: window.__walkIds.get(element), within, name: (element.getAttribute('aria-label') || element.textContent || element.getAttribute('placeholder') || element.tagName).trim().slice(0, 40) };
    });`;

// What one stop of the walk finds: where the focused control is cut off and what covers it,
// measured once the page has come to rest, and how much of the header is in sight.
const STOP_SCRIPT = `const cut = await (async () => { ${CLIPPED_SCRIPT} })();
  const cover = (() => { ${COVERED_SCRIPT} })();
  const header = (() => { ${HEADER_SCRIPT} })();
  return { cut, cover, header };`;

interface Control {
  id: number;
  name: string;
  within: number[];
}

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
      const shown = await current.evaluate<Control[]>(FOCUSABLE_SCRIPT);
      // On a page of many controls (not a dialog's), somewhere in the walk the header is out of sight.
      let headerInSight = Infinity;
      for (const box of await current.evaluate<string[]>(SIDEWAYS_SCRIPT))
        faults.push(`${state}: ${box} scrolls sideways`);
      const stops = await walkByTab(
        current,
        () => current.press('Tab'),
        async (stop) => {
          const { cut, cover, header } = await current.evaluate<{
            cut: string | null;
            cover: string | null;
            header: number;
          }>(STOP_SCRIPT);
          if (cut) faults.push(`${state}: "${stop.name}" is cut off: ${cut}`);
          if (cover) faults.push(`${state}: "${stop.name}" is covered by ${cover}`);
          headerInSight = Math.min(headerInSight, header);
        },
        200,
      );
      if (viewport.height < 300 && stops.length > 20 && headerInSight > 0)
        faults.push(`${state}: the header stays in sight, ${headerInSight} pixels of it at the least`);
      // A control drawn anew meanwhile (a list's row once the list has reloaded) is another
      // element: only those shown both before and after the walk must have been reached.
      const after = await current.evaluate<Control[]>(FOCUSABLE_SCRIPT);
      const reached = new Set(stops.map((stop) => stop.id));
      // A list's row is in the Tab order only while the focus was last in it; a row whose own
      // controls were reached is reached, its arrow keys taking the user on from there.
      const inside = new Map(after.map((control) => [control.id, control.within]));
      for (const control of shown)
        if (
          inside.has(control.id) &&
          !reached.has(control.id) &&
          !inside.get(control.id)!.some((id) => reached.has(id))
        )
          faults.push(`${state}: "${control.name}" is not reached by Tab`);
    }).catch((failure: Error) => faults.push(failure.message));
    expect(faults).toEqual([]);
  });
});
