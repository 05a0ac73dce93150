// The keys that the roles of the Cap Table's tabs and the corporation switcher's list promise,
// pressed in the window with xdotool through the X server, left to right and right to left:
// the tabs follow the reading direction, the list opens on the current entry and goes up and down.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { arTranslation } from '../i18n/ar';
import { enTranslation } from '../i18n/en';
import {
  button,
  byId,
  callInPage,
  dialog,
  haveWebDriver,
  nav,
  poll,
  pressInWindow,
  startWindow,
  windowDisplay,
  type Engine,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const display = windowDisplay();
const NAMES = ['Alder Keys Ltd.', 'Birch Keys Ltd.', 'Cedar Keys Ltd.'];

describe.skipIf(!binary || !haveWebDriver)('the arrow keys in the window', () => {
  let engine: Engine;

  const count = (xpath: string, check: (n: number) => boolean) => poll(() => engine.count(xpath), check);
  // The text of what has the focus once the key has moved it there (or, should it never, what
  // has it then).
  const press = async (key: string, expected: string) => {
    await pressInWindow(display(), key);
    const focused = () => engine.evaluate<string>(`return document.activeElement?.textContent?.trim() ?? '';`);
    return poll(focused, (text) => text === expected, 10_000).catch(focused);
  };
  const focus = (selector: string) =>
    engine.evaluate(`document.querySelector(args[0]).focus(); return null;`, [selector]);

  beforeAll(async () => {
    engine = await startWindow(display());
    const welcome = dialog('Welcome to QuillStack');
    await count(welcome, (n) => n > 0);
    await engine.fill(byId('welcome-name'), NAMES[0]);
    await engine.fill(byId('welcome-registration'), 'AK-1');
    await engine.select(byId('welcome-jurisdiction'), 'Ontario');
    await engine.click(button('Create & Start', welcome));
    await count(welcome, (n) => n === 0);
    for (const [n, name] of NAMES.slice(1).entries()) {
      await callInPage(engine, 'create_corporation', {
        input: { name, registrationNumber: `AK-${n + 2}`, incorporationDate: '', jurisdiction: '' },
      });
    }
  });
  afterAll(async () => {
    await engine?.close();
  });

  it.each([
    { language: 'en', table: enTranslation, next: 'Right', back: 'Left' },
    { language: 'ar', table: arTranslation, next: 'Left', back: 'Right' },
  ])('$language: the tabs take Left, Right, Home and End; the list Up, Down, Home and End', async (entry) => {
    // The page starts again in the language, with the three corporations listed.
    await engine.evaluate(`localStorage.setItem('quillstack_language', args[0]); return null;`, [entry.language]);
    await engine.restart();
    await count(`//*[@data-screen="dashboard"]`, (n) => n > 0);

    await engine.click(nav('captable'));
    await count('//*[@data-screen="cap-table"]', (n) => n > 0);
    const { shareholders, registry } = entry.table.capTable;
    await focus('[role="tab"][aria-selected="true"]');
    expect(await press(entry.next, registry)).toBe(registry);
    expect(await press(entry.next, shareholders)).toBe(shareholders);
    expect(await press(entry.back, registry)).toBe(registry);
    expect(await press('Home', shareholders)).toBe(shareholders);
    expect(await press('End', registry)).toBe(registry);
    await pressInWindow(display(), 'Return');
    await count(`//*[@role="tab"][@aria-selected="true"][normalize-space(.)="${registry}"]`, (n) => n === 1);

    await engine.click(nav('dashboard'));
    await focus('[data-switcher]');
    await pressInWindow(display(), 'Return');
    await count('//*[@data-switcher-entry]', (n) => n === 3);
    // The list opens on the current entry.
    const current = await engine.evaluate<string>(
      `return document.querySelector('[data-switcher]').textContent.trim();`,
    );
    const onEntry = () =>
      engine.evaluate<string | null>(
        `const entry = document.activeElement?.closest('[data-switcher-entry][aria-selected="true"]');
         return entry ? entry.textContent.trim() : null;`,
      );
    expect(await poll(onEntry, (text) => text === current, 10_000).catch(onEntry)).toBe(current);
    expect(await press('Home', NAMES[0])).toBe(NAMES[0]);
    expect(await press('Down', NAMES[1])).toBe(NAMES[1]);
    expect(await press('Down', NAMES[2])).toBe(NAMES[2]);
    expect(await press('Up', NAMES[1])).toBe(NAMES[1]);
    expect(await press('End', NAMES[2])).toBe(NAMES[2]);
    expect(await press('Home', NAMES[0])).toBe(NAMES[0]);
    expect(await press('Down', NAMES[1])).toBe(NAMES[1]);
    await pressInWindow(display(), 'Return');
    await count('//*[@data-switcher-entry]', (n) => n === 0);
    await count(`//button[@data-switcher][normalize-space(.)="${NAMES[1]}"]`, (n) => n === 1);
  });
});
