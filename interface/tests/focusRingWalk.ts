// The focus ring, seen: every control of every screen and dialog reached by real Tab in both
// engines (Chromium against `quillstack --serve`, the window under Xvfb), in the light and the
// dark theme, and its screenshot focused compared pixel by pixel with the one unfocused. On each
// of the control's four sides the ring holds a pixel that contrasts at least 3:1 both with
// what was drawn there unfocused and with the control's own colour. Chromium walks every control
// by Tab and measures each look of a control (its element, role and classes) once per theme. The
// window, slower to drive, measures one control of each look it draws (its element, role and
// the colours and edges the engine draws it with) in every screen and dialog, reached by real
// keys from a control beside it (see NEIGHBOUR_SCRIPT), its part of the view read from the X
// server. Each look is listed with its contrast on four sides.
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { afterAll, describe, expect, it, vi } from 'vitest';

import {
  expectReload,
  haveWebDriver,
  poll,
  pressInWindow,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type ViewClip,
} from './engines';
import { binary } from './support';
import { focusedStop, stepByKey, walkByTab, walkEveryState, type Stop } from './tabWalk';

vi.setConfig({ testTimeout: 900_000, hookTimeout: 180_000 });

const display = windowDisplay();

interface Image {
  width: number;
  height: number;
  rgba: Buffer;
}

// The part of the view around a control, in the view's pixels.
type Clip = ViewClip;

// A PNG image as its pixels (ImageMagick), its size read from the image's header.
function decode(png: Buffer): Image {
  const run = spawnSync('convert', ['png:-', '-depth', '8', 'rgba:-'], { input: png, maxBuffer: 1 << 26 });
  if (run.status !== 0) throw new Error(String(run.stderr));
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20), rgba: run.stdout };
}

type Colour = [number, number, number];
const at = (image: Image, x: number, y: number): Colour => {
  const i = (y * image.width + x) * 4;
  return [image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]];
};
const luminance = ([r, g, b]: Colour) => {
  const channel = (c: number) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
};
const contrast = (a: Colour, b: Colour) => {
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
};

// The colour most of the control's box is drawn in, unfocused: the control's own.
function ownColour(image: Image, box: Box): Colour {
  const counts = new Map<string, number>();
  for (let y = box.top; y < box.bottom; y++)
    for (let x = box.left; x < box.right; x++) {
      const key = at(image, x, y).join(',');
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  const [key] = [...counts.entries()].sort((a, b) => b[1] - a[1])[0];
  return key.split(',').map(Number) as Colour;
}

interface Size {
  width: number;
  height: number;
}

// The control's box and a margin round it, inside the view.
const MARGIN = 8;
function clipAround(box: Stop['box'], view: Size): Clip {
  const left = Math.max(0, Math.floor(box.left) - MARGIN);
  const top = Math.max(0, Math.floor(box.top) - MARGIN);
  const right = Math.min(view.width, Math.ceil(box.left + box.width) + MARGIN);
  const bottom = Math.min(view.height, Math.ceil(box.top + box.height) + MARGIN);
  return { left, top, width: Math.max(1, right - left), height: Math.max(1, bottom - top) };
}

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// The ring's contrast on each side of the control, in the view: along a probe across the edge
// (from two pixels outside to six inside, at a quarter, half and three quarters of the side),
// the best pixel's lesser contrast with its unfocused colour and with the control's own; the
// side's figure is its worst probe's. A side outside the view is not judged (no figure). The
// images are the view cut to `clip`; a control not in view has no sides.
type Side = 'top' | 'bottom' | 'left' | 'right';
const SIDES: Side[] = ['top', 'bottom', 'left', 'right'];
function sideContrasts(
  focused: Image,
  unfocused: Image,
  stop: Stop,
  clip: Clip,
  view: Size,
): Partial<Record<Side, number>> | null {
  const box: Box = {
    left: Math.max(0, Math.round(stop.box.left) - clip.left),
    top: Math.max(0, Math.round(stop.box.top) - clip.top),
    right: Math.min(focused.width, Math.round(stop.box.left + stop.box.width) - clip.left),
    bottom: Math.min(focused.height, Math.round(stop.box.top + stop.box.height) - clip.top),
  };
  if (box.right - box.left < 4 || box.bottom - box.top < 4) return null;
  const own = ownColour(unfocused, box);
  const ringAt = (x: number, y: number) => {
    if (x < 0 || y < 0 || x >= focused.width || y >= focused.height) return 1;
    const [now, before] = [at(focused, x, y), at(unfocused, x, y)];
    return Math.min(contrast(now, before), contrast(now, own));
  };
  const probe = (pixel: (along: number, depth: number) => [number, number]) =>
    Math.min(
      ...[0.25, 0.5, 0.75].map((along) => {
        let best = 1;
        for (let depth = -2; depth <= 6; depth++) best = Math.max(best, ringAt(...pixel(along, depth)));
        return best;
      }),
    );
  const width = box.right - box.left;
  const height = box.bottom - box.top;
  const x = (along: number) => box.left + Math.floor(width * along);
  const y = (along: number) => box.top + Math.floor(height * along);
  const sides: Record<Side, [boolean, (along: number, depth: number) => [number, number]]> = {
    top: [stop.box.top >= 0, (along, depth) => [x(along), box.top + depth]],
    bottom: [stop.box.top + stop.box.height <= view.height, (along, depth) => [x(along), box.bottom - 1 - depth]],
    left: [stop.box.left >= 0, (along, depth) => [box.left + depth, y(along)]],
    right: [stop.box.left + stop.box.width <= view.width, (along, depth) => [box.right - 1 - depth, y(along)]],
  };
  const figures: Partial<Record<Side, number>> = {};
  for (const side of SIDES) if (sides[side][0]) figures[side] = probe(sides[side][1]);
  return figures;
}
const unringed = (figures: Partial<Record<Side, number>>) =>
  SIDES.filter((side) => figures[side] !== undefined && figures[side] < 3);

// The controls the keyboard can reach in the open dialog (else the page), one of each look the
// window draws: its element, role, and the colours and edges it is drawn with (what the ring
// must stand out from), kept in the page for the walk to put the focus on.
const LOOKS_SCRIPT = `const dialogs = document.querySelectorAll('[role="dialog"]');
  const scope = dialogs.length > 0 ? dialogs[dialogs.length - 1] : document;
  const looks = new Map();
  const order = [];
  for (const element of scope.querySelectorAll('button, a[href], input, select, textarea, [tabindex]')) {
    if (element.disabled || element.tabIndex < 0 || element.getClientRects().length === 0) continue;
    if (getComputedStyle(element).visibility === 'hidden' || element.closest('[inert], [aria-hidden="true"]')) continue;
    if (element.type === 'file' && element.classList.contains('hidden')) continue;
    order.push(element);
    const style = getComputedStyle(element);
    const look = [
      element.tagName.toLowerCase() + (element.getAttribute('type') ? '[' + element.getAttribute('type') + ']' : ''),
      element.getAttribute('role') || '',
      element.checked ? 'checked' : '',
      style.backgroundColor,
      style.backgroundImage === 'none' ? '' : 'image',
      ['Top', 'Right', 'Bottom', 'Left'].map((side) => style['border' + side + 'Width'] + ' ' + style['border' + side + 'Color']).join(' / '),
      style.borderRadius,
      style.color,
    ].join(' ');
    if (!looks.has(look)) looks.set(look, element);
  }
  window.__looks = [...looks.values()];
  window.__order = order;
  return [...looks.keys()];`;

// The look's control (by its index) brought into view (focused, as the engine scrolls to a focus) and reached by real keys from the nearest
// control in the Tab order that does not lie over it, before it (Tab) or after it (Shift+Tab).
// That one is focused by script and without the ring, so the control's ring is first drawn by
// the key, however late the window paints. Answers the key and how many presses, or null.
const NEIGHBOUR_SCRIPT = `const element = window.__looks[args[0]];
  const order = window.__order;
  const at = order.indexOf(element);
  element.focus({ focusVisible: false });
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const box = element.getBoundingClientRect();
  const apart = (other) => {
    const r = other.getBoundingClientRect();
    return r.right + 2 < box.left || box.right + 2 < r.left || r.bottom + 2 < box.top || box.bottom + 2 < r.top;
  };
  for (let presses = 1; presses <= 3; presses++)
    for (const [from, key] of [[order[at - presses], 'Tab'], [order[at + presses], 'shift+Tab']]) {
      if (!from || !apart(from)) continue;
      from.focus({ focusVisible: false, preventScroll: true });
      return { key, presses };
    }
  return null;`;

interface Way {
  key: string;
  presses: number;
}

// Chromium walks every control by Tab; the window, slower to drive, measures one control of
// each look (see LOOKS_SCRIPT).
const ENGINES = [
  {
    name: 'chromium' as const,
    start: () => startChromium({ width: 1280, height: 800 }),
    least: 150,
  },
  { name: 'webkitgtk' as const, start: () => startWindow(display()), least: 30 },
];
const THEMES = [
  { theme: 'light', dark: false },
  { theme: 'dark', dark: true },
];
export type EngineName = (typeof ENGINES)[number]['name'];
export type ThemeName = (typeof THEMES)[number]['theme'];

// The walk in the engines and themes named, one window to a test file.
export const describeRingWalk = (engineNames: EngineName[], themeNames: ThemeName[]) =>
  describe.skipIf(!binary).each(ENGINES.filter((engine) => engineNames.includes(engine.name)))(
    'the focus ring in $name',
    ({ name, start, least }) => {
      const engines: Engine[] = [];
      afterAll(async () => {
        for (const engine of engines) await engine.close();
      });

      it
        .skipIf(name === 'webkitgtk' && !haveWebDriver)
        .each(THEMES.filter((theme) => themeNames.includes(theme.theme)))(
        'rings every control of every screen and dialog in the $theme theme',
        async ({ dark }) => {
          const started = Date.now();
          const engine = await start();
          engines.push(engine);
          // The page loaded again in the theme, back on the welcome dialog of its empty data, once
          // it has started (the dialog shown): the theme it stores as it starts would overwrite it.
          await poll(
            () => engine.count('//*[@role="dialog"]').catch(() => 0),
            (n) => n > 0,
            120_000,
          );
          await expectReload(engine, `localStorage.setItem('quillstack-dark-mode', args[0]);`, [String(dark)], {
            shown: '[role="dialog"]',
          });
          await poll(
            () => engine.evaluate<boolean>(`return document.documentElement.classList.contains('dark');`),
            (isDark) => isDark === dark,
          );
          const tab = name === 'chromium' ? () => engine.press('Tab') : () => pressInWindow(display(), 'Tab');
          const back =
            name === 'chromium' ? () => engine.press('Shift+Tab') : () => pressInWindow(display(), 'shift+Tab');
          const viewSize = await engine.evaluate<Size>(`return { width: innerWidth, height: innerHeight };`);
          // The control's part of the view once its transitions have ended (endless ones, a
          // spinner's, aside) and a frame has been drawn since; in the window, whose view may show
          // a frame drawn before the change, taken again until `painted` holds (or given up).
          const settled = `const ending = document.getAnimations().filter((a) => a.playState === 'running'
          && a.effect && a.effect.getComputedTiming().endTime !== Infinity);
        await Promise.race([Promise.all(ending.map((a) => a.finished.catch(() => {}))), new Promise((r) => setTimeout(r, 5000))]);
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return true;`;
          const shot = async (clip: Clip): Promise<Image> => decode(await engine.viewShot(clip));
          const view = async (clip: Clip, painted: (image: Image) => boolean) => {
            await engine.evaluate<boolean>(settled);
            let image = await shot(clip);
            if (name === 'chromium') return image;
            await poll(
              async () => painted((image = await shot(clip))),
              (held) => held,
              3_000,
            ).catch(() => false);
            return image;
          };

          const measured = new Set<string>();
          const faults: string[] = [];
          const table: string[] = [];
          const overlap = (a: Stop['box'], b: Stop['box']) =>
            a.left < b.left + b.width + 2 &&
            b.left < a.left + a.width + 2 &&
            a.top < b.top + b.height + 2 &&
            b.top < a.top + a.height + 2;
          // A look measured, the focus on its control `stop` (in `clip`) once the ring is drawn: its row
          // in the table, and a fault where a side shows no ring.
          const record = async (state: string, look: string, stop: Stop, clip: Clip, unfocused: Image) => {
            const figuresIn = (image: Image) => sideContrasts(image, unfocused, stop, clip, viewSize);
            const figures = figuresIn(
              await view(clip, (image) => {
                const drawn = figuresIn(image);
                return drawn !== null && unringed(drawn).length === 0;
              }),
            );
            measured.add(look);
            const row = SIDES.map((side) => `${side} ${figures?.[side]?.toFixed(1) ?? '-'}`).join(', ');
            table.push(`${state}: "${stop.name}" (${look}): ${figures ? row : 'not in view'}`);
            const sides = figures ? unringed(figures) : ['the control is not in view'];
            if (sides.length > 0) faults.push(`${state}: "${stop.name}" (${stop.tag}) unringed on ${sides.join(', ')}`);
          };
          // The control `stop` (the focused one) measured: the unfocused picture with the focus on the
          // control before it (`before`, where known: or after it, where the one before lies over it),
          // then the key back to this one. Answers why it was not measured, if it was not.
          const measure = async (
            state: string,
            look: string,
            stop: Stop,
            before?: Stop,
          ): Promise<string | undefined> => {
            let [away, home] = before && overlap(before.box, stop.box) ? [tab, back] : [back, tab];
            let left = (await stepByKey(engine, away, stop.id)).stop;
            // The control the focus went to lies over this one (a field it stands in, first focused by
            // the dialog): the other way then.
            if (left && left.id !== stop.id && overlap(left.box, stop.box)) {
              const returned = (await stepByKey(engine, home, left.id)).stop;
              if (returned?.id !== stop.id) return `the key back from "${left.name}" went to "${returned?.name}"`;
              [away, home] = [home, away];
              left = (await stepByKey(engine, away, stop.id)).stop;
            }
            // A field of several parts moves among them: it is measured in the other engine.
            if (!left || left.id === stop.id) return 'the keys did not take the focus away';
            const clip = clipAround(stop.box, viewSize);
            const unfocused = await view(clip, () => true);
            const again = (await stepByKey(engine, home, left.id)).stop;
            // A control that moved meanwhile (a list scrolled) is measured at its next sight.
            if (!again || again.id !== stop.id) return `the key back from "${left.name}" went to "${again?.name}"`;
            if (JSON.stringify(again.box) !== JSON.stringify(stop.box)) return 'it moved when the focus came back';
            await record(state, look, stop, clip, unfocused);
            return undefined;
          };
          // The window's control of a look (its index in the page's list), reached from its neighbour
          // (focused by NEIGHBOUR_SCRIPT) by `key`. Answers why it was not measured, if it was not.
          const measureLook = async (state: string, look: string, index: number, { key, presses }: Way) => {
            await engine.evaluate<boolean>(settled);
            const from = await focusedStop(engine);
            const box = await engine.evaluate<Stop['box']>(
              `const r = window.__looks[args[0]].getBoundingClientRect();
          return { left: r.left, top: r.top, width: r.width, height: r.height };`,
              [index],
            );
            const clip = clipAround(box, viewSize);
            const unfocused = await view(clip, () => true);
            let stop = from;
            for (let press = 0; press < presses; press++)
              stop = (await stepByKey(engine, () => pressInWindow(display(), key), stop?.id)).stop;
            const arrived = await engine.evaluate<boolean>(
              `return document.activeElement === window.__looks[args[0]];`,
              [index],
            );
            if (!stop || !arrived)
              return `${key} from "${from?.name}" went to "${stop?.name}", not to the look's control`;
            if (JSON.stringify(stop.box) !== JSON.stringify(box)) return `"${stop.name}" moved when the focus came`;
            await record(state, look, stop, clip, unfocused);
            return undefined;
          };

          let reached = 0;
          const unmeasured = new Map<string, string>();
          const walkState =
            name === 'chromium'
              ? async (state: string) => {
                  let previous: Stop | undefined;
                  const stops = await walkByTab(engine, tab, async (stop) => {
                    const look = `${stop.tag} ${stop.role} ${stop.className}`;
                    const before = previous;
                    previous = stop;
                    if (!measured.has(look)) await measure(state, look, stop, before);
                  });
                  reached += stops.length;
                }
              : async (state: string) => {
                  // The looks and the control's box read once the transitions the state's opening or
                  // the focus started (a colour fading in, a card lifting) have ended.
                  await engine.evaluate<boolean>(settled);
                  const looks = await engine.evaluate<string[]>(LOOKS_SCRIPT);
                  for (const [index, look] of looks.entries()) {
                    if (measured.has(look)) continue;
                    const way = await engine.evaluate<Way | null>(NEIGHBOUR_SCRIPT, [index]);
                    let why = way ? await measureLook(state, look, index, way) : 'no control beside it to come from';
                    // Else the control focused by script (without the ring) and the keys away and back.
                    if (why !== undefined) {
                      await engine.evaluate(`window.__looks[args[0]].focus({ focusVisible: false }); return null;`, [
                        index,
                      ]);
                      await engine.evaluate<boolean>(settled);
                      const stop = await focusedStop(engine);
                      why = stop ? await measure(state, look, stop) : 'it took no focus';
                    }
                    if (why === undefined) {
                      unmeasured.delete(look);
                      reached++;
                    } else if (!unmeasured.has(look)) unmeasured.set(look, `${state}: ${why}`);
                  }
                };
          await walkEveryState(engine, walkState).catch((failure: Error) => faults.push(failure.message));
          for (const [look, where] of unmeasured) faults.push(`${look} could not be measured: ${where}`);
          const artifacts = process.env.QUILLSTACK_ARTIFACTS;
          if (artifacts) {
            mkdirSync(artifacts, { recursive: true });
            writeFileSync(
              join(artifacts, `focus-ring-${name}-${dark ? 'dark' : 'light'}.txt`),
              table.join('\n') + '\n',
            );
          }
          console.log(
            `The focus ring in ${name}, ${dark ? 'dark' : 'light'} theme, ${table.length} looks in ${Math.round((Date.now() - started) / 1000)} s:\n${table.join('\n')}`,
          );
          // The window ended before the next theme's starts: the keys go to the one window there is.
          await engine.close();
          engines.splice(engines.indexOf(engine), 1);
          expect(reached).toBeGreaterThan(least);
          expect(faults).toEqual([]);
        },
      );
    },
  );
