// The focus ring, seen: every control of every screen and dialog reached by real Tab in both
// engines (Chromium against `quillstack --serve`, the window under Xvfb), in the light and the
// dark theme, and its screenshot focused compared pixel by pixel with the one unfocused. On each
// of the control's four sides the ring holds a pixel that contrasts at least 3:1 both with
// what was drawn there unfocused and with the control's own colour. Each look of a control
// (its element, role and classes) is measured once per engine and theme; the walk still goes
// through every control.
import { spawnSync } from 'node:child_process';

import { afterAll, describe, expect, it, vi } from 'vitest';

import {
  haveWebDriver,
  paintedScreenshot,
  poll,
  pressInWindow,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
} from './engines';
import { binary } from './support';
import { focusedStop, walkByTab, walkEveryState, type Stop } from './tabWalk';

vi.setConfig({ testTimeout: 900_000, hookTimeout: 180_000 });

const display = windowDisplay();

interface Image {
  width: number;
  height: number;
  rgba: Buffer;
}

// A PNG image as its pixels (ImageMagick), its size read from the image's header.
function decode(png: Buffer): Image {
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  const run = spawnSync('convert', ['png:-', '-depth', '8', 'rgba:-'], { input: png, maxBuffer: 1 << 28 });
  if (run.status !== 0) throw new Error(String(run.stderr));
  return { width, height, rgba: run.stdout };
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

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// The sides of the control, in the view, where no pixel of a probe across the edge (from two
// pixels outside to six inside, at a quarter, half and three quarters of the side) is a ring's:
// changed by focus, contrasting 3:1 with its unfocused colour and with the control's own.
// Sides outside the view are not judged.
function unringedSides(focused: Image, unfocused: Image, stop: Stop): string[] {
  const box: Box = {
    left: Math.max(0, Math.round(stop.box.left)),
    top: Math.max(0, Math.round(stop.box.top)),
    right: Math.min(focused.width, Math.round(stop.box.left + stop.box.width)),
    bottom: Math.min(focused.height, Math.round(stop.box.top + stop.box.height)),
  };
  if (box.right - box.left < 4 || box.bottom - box.top < 4) return ['the control is not in view'];
  const own = ownColour(unfocused, box);
  const ringAt = (x: number, y: number) => {
    if (x < 0 || y < 0 || x >= focused.width || y >= focused.height) return false;
    const [now, before] = [at(focused, x, y), at(unfocused, x, y)];
    return contrast(now, before) >= 3 && contrast(now, own) >= 3;
  };
  const probe = (inView: boolean, pixel: (along: number, depth: number) => [number, number]) => {
    if (!inView) return true;
    return [0.25, 0.5, 0.75].every((along) => {
      for (let depth = -2; depth <= 6; depth++) if (ringAt(...pixel(along, depth))) return true;
      return false;
    });
  };
  const width = box.right - box.left;
  const height = box.bottom - box.top;
  const x = (along: number) => box.left + Math.floor(width * along);
  const y = (along: number) => box.top + Math.floor(height * along);
  const sides: [string, boolean, (along: number, depth: number) => [number, number]][] = [
    ['top', stop.box.top >= 0, (along, depth) => [x(along), box.top + depth]],
    ['bottom', stop.box.top + stop.box.height <= focused.height, (along, depth) => [x(along), box.bottom - 1 - depth]],
    ['left', stop.box.left >= 0, (along, depth) => [box.left + depth, y(along)]],
    ['right', stop.box.left + stop.box.width <= focused.width, (along, depth) => [box.right - 1 - depth, y(along)]],
  ];
  return sides.filter(([, inView, pixel]) => !probe(inView, pixel)).map(([side]) => side);
}

const ENGINES = [
  { name: 'chromium' as const, start: () => startChromium({ width: 1280, height: 800 }) },
  { name: 'webkitgtk' as const, start: () => startWindow(display()) },
];
const THEMES = [
  { theme: 'light', dark: false },
  { theme: 'dark', dark: true },
];

describe.skipIf(!binary).each(ENGINES)('the focus ring in $name', ({ name, start }) => {
  const engines: Engine[] = [];
  afterAll(async () => {
    for (const engine of engines) await engine.close();
  });

  it.skipIf(name === 'webkitgtk' && !haveWebDriver).each(THEMES)(
    'rings every control of every screen and dialog in the $theme theme',
    async ({ dark }) => {
      const engine = await start();
      engines.push(engine);
      await engine.evaluate(
        `localStorage.setItem('quillstack-dark-mode', args[0]); setTimeout(() => location.reload(), 0); return null;`,
        [String(dark)],
      );
      await poll(
        () =>
          engine.evaluate<boolean>(`return document.documentElement.classList.contains('dark');`).catch(() => !dark),
        (isDark) => isDark === dark,
      );
      const tab = name === 'chromium' ? () => engine.press('Tab') : () => pressInWindow(display(), 'Tab');
      const back = name === 'chromium' ? () => engine.press('Shift+Tab') : () => pressInWindow(display(), 'shift+Tab');
      // The view once transitions have ended, the way the engine has painted it; in the window a
      // frame some time after the change, waited for until `painted` holds (or given up).
      const settled = () =>
        poll(
          () => engine.evaluate<boolean>(`return document.getAnimations().every((a) => a.playState !== 'running');`),
          (still) => still,
          5_000,
        ).catch(() => true);
      const view = async (painted: (image: Image) => boolean) => {
        await settled();
        let image: Image | undefined;
        await paintedScreenshot(
          engine,
          '/html',
          (png) => painted((image = decode(png))),
          name === 'chromium' ? 0 : 3_000,
        );
        return image!;
      };

      const measured = new Set<string>();
      const faults: string[] = [];
      let reached = 0;
      const overlap = (a: Stop['box'], b: Stop['box']) =>
        a.left < b.left + b.width + 2 &&
        b.left < a.left + a.width + 2 &&
        a.top < b.top + b.height + 2 &&
        b.top < a.top + a.height + 2;
      await walkEveryState(engine, async (state) => {
        let previous: Stop | undefined;
        const stops = await walkByTab(engine, tab, async (stop) => {
          const look = `${stop.tag} ${stop.role} ${stop.className}`;
          const before = previous;
          previous = stop;
          if (measured.has(look)) return;
          // The unfocused picture: the focus on the control before it (or after it, where the
          // one before lies over it), then the key back to this one.
          const [away, home] = before && overlap(before.box, stop.box) ? [tab, back] : [back, tab];
          await away();
          const left = await poll(
            () => focusedStop(engine),
            (found) => found?.id !== stop.id,
            5_000,
          ).catch(() => null);
          // A field of several parts moves among them: it is measured in the other engine.
          if (!left || left.id === stop.id) return;
          const unfocused = await view(() => true);
          await home();
          const again = await poll(
            () => focusedStop(engine),
            (found) => found?.id === stop.id,
            5_000,
          ).catch(() => null);
          // A control that moved meanwhile (a list scrolled) is measured at its next sight.
          if (!again || JSON.stringify(again.box) !== JSON.stringify(stop.box)) return;
          let sides: string[] = [];
          await view((image) => (sides = unringedSides(image, unfocused, stop)).length === 0);
          measured.add(look);
          if (sides.length > 0) faults.push(`${state}: "${stop.name}" (${stop.tag}) unringed on ${sides.join(', ')}`);
        });
        reached += stops.length;
      });
      expect(reached).toBeGreaterThan(150);
      expect(faults).toEqual([]);
    },
  );
});
