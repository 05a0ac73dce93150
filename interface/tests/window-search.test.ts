// A header search result chosen with the keyboard in the window: the term typed with xdotool
// through the X server, Down to the first result and Return. The focus then stands on the record
// the screen shows, in view, not on the page's body: a meeting or resolution in its year and
// month, a director or a document among the many cards before it.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  button,
  byId,
  callInPage,
  dialog,
  focusWindow,
  haveWebDriver,
  nav,
  poll,
  q,
  startWindow,
  windowDisplay,
  xdotool,
  type Engine,
} from './engines';
import { binary, lastOfManyCards, SETTLED_IN_PAGE } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const display = windowDisplay();

describe.skipIf(!binary || !haveWebDriver)('a search result chosen with the keyboard in the window', () => {
  let engine: Engine;
  const ids: Record<string, string> = {};

  const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
  const x = (args: string[]) => xdotool(display(), args);
  const count = (xpath: string, check: (n: number) => boolean) => poll(() => engine.count(xpath), check);
  const focusedIn = (selector: string) =>
    engine.evaluate<string | null>(`return document.activeElement?.closest(args[0])?.getAttribute(args[1]) ?? null;`, [
      `[${selector}]`,
      selector,
    ]);

  beforeAll(async () => {
    engine = await startWindow(display());
    const welcome = dialog('Welcome to QuillStack');
    await count(welcome, (n) => n > 0);
    await engine.fill(byId('welcome-name'), 'Searched Holdings Ltd.');
    await engine.fill(byId('welcome-registration'), 'SH-1');
    await engine.select(byId('welcome-jurisdiction'), 'Ontario');
    await engine.click(button('Create & Start', welcome));
    await count(welcome, (n) => n === 0);
    const [{ id: corporationId }] = await call<{ id: string }[]>('list_corporations');
    // Records in many years, the chosen ones among the oldest, so that their sections start
    // closed and far below the screen's top.
    const thisYear = new Date().getFullYear();
    for (let year = thisYear; year > thisYear - 12; year -= 1) {
      const date = `${year}-03-15`;
      await call('create_meeting', { input: { corporationId, date, attendees: 'Board', summary: `Annual ${year}` } });
      await call('create_resolution', {
        input: { corporationId, date, title: `Resolution ${year}`, description: '', status: 'Approved' },
      });
    }
    const old = `${thisYear - 10}-06-09`;
    ids.meetings = (
      await call<{ id: string }>('create_meeting', {
        input: { corporationId, date: old, attendees: 'Board', summary: 'Special meeting on the share split' },
      })
    ).id;
    ids.resolutions = (
      await call<{ id: string }>('create_resolution', {
        input: { corporationId, date: old, title: 'Share split approved', description: '', status: 'Approved' },
      })
    ).id;
    Object.assign(ids, await lastOfManyCards(call, corporationId));
    // The lists are read afresh at the start.
    await engine.restart();
    await count('//*[@data-screen="dashboard"]', (n) => n > 0);
  });
  afterAll(async () => {
    await engine?.close();
  });

  it.each([
    { group: 'meetings', screen: 'meetings', term: 'special meeting' },
    { group: 'resolutions', screen: 'resolutions', term: 'share split approved' },
    { group: 'directors', screen: 'directors', term: 'zoe quill' },
    { group: 'documents', screen: 'documents', term: 'founding charter' },
  ])('$group: Return on the result puts the focus on the record shown', async ({ group, screen, term }) => {
    await engine.click(nav('dashboard'));
    await count('//*[@data-screen="dashboard"]', (n) => n > 0);
    await engine.click('//input[@data-global-search]');
    await poll(
      () => engine.evaluate<boolean>(`return document.activeElement?.hasAttribute('data-global-search') ?? false;`),
      (focused) => focused,
    );
    await focusWindow(display());
    x(['type', '--delay', '40', term]);
    await count(`//*[@data-search-group=${q(group)}]//*[@data-search-result]`, (n) => n > 0);
    x(['key', '--clearmodifiers', 'Down']);
    expect(
      await poll(
        () => focusedIn('data-search-group'),
        (found) => found !== null,
      ),
    ).toBe(group);
    x(['key', '--clearmodifiers', 'Return']);
    await count(`//*[@data-screen=${q(screen)}]`, (n) => n > 0);
    expect(
      await poll(
        () => focusedIn('data-record-id'),
        (found) => found === ids[group],
        10_000,
      ),
    ).toBe(ids[group]);
    // The record stays focused and in view once the screen has settled: drawn again, and what
    // it asked of the program answered.
    await engine.evaluate(SETTLED_IN_PAGE);
    expect(await focusedIn('data-record-id')).toBe(ids[group]);
    const box = await engine.evaluate<{ top: number; bottom: number; height: number }>(
      `const box = document.activeElement.getBoundingClientRect();
       return { top: box.top, bottom: box.bottom, height: window.innerHeight };`,
    );
    expect(box.top).toBeGreaterThanOrEqual(0);
    expect(box.bottom).toBeLessThanOrEqual(box.height);
  });
});
