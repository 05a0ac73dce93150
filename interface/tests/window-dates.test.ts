// Dates typed into the window's date fields with real key presses: xdotool types through the X
// server into the focused field, as a user's keyboard does. The short form of the interface
// language (English: month/day/year) and "YYYY-MM-DD" are both stored as "YYYY-MM-DD"; a day
// that does not exist gets the field's error and stores nothing.
import { spawnSync } from 'node:child_process';

import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { callInPage, haveWebDriver, poll, startWindow, windowDisplay, type Engine } from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const TITLE = 'QuillStack - Corporate Records Management';
const q = (text: string) => JSON.stringify(text);
const byId = (id: string) => `//*[@id=${q(id)}]`;
const button = (text: string, within = '') =>
  `${within}//button[normalize-space(.)=${q(text)} or @aria-label=${q(text)}]`;
const dialog = (title: string) => `//*[@role="dialog"][@aria-labelledby = //*[normalize-space(.)=${q(title)}]/@id]`;
const nav = (view: string) => `//button[@data-nav=${q(view)}]`;

const display = windowDisplay();

describe.skipIf(!binary || !haveWebDriver)('dates typed into the window', () => {
  let engine: Engine;
  let corporationId = '';

  const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
  const x = (args: string[]) => {
    const run = spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display() }, encoding: 'utf8' });
    expect(run.status, run.stderr).toBe(0);
    return run.stdout.trim();
  };
  const waitFor = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n > 0,
    );
  const waitGone = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n === 0,
    );

  // A form's dialog once it has put the focus on its first field, which it does a frame after
  // it opens.
  const opened = async (form: string, first: string) => {
    await waitFor(form);
    await poll(
      () => engine.evaluate<string | undefined>(`return document.activeElement?.id;`),
      (focused) => focused === first,
    );
  };

  // Focuses the field, selects what it holds and types `text` key by key.
  const type = async (id: string, text: string) => {
    await engine.click(byId(id));
    await poll(
      () => engine.evaluate<string | undefined>(`return document.activeElement?.id;`),
      (focused) => focused === id,
    );
    const window = x(['search', '--onlyvisible', '--name', `^${TITLE}$`]).split('\n')[0];
    x(['windowfocus', '--sync', window]);
    x(['key', '--clearmodifiers', 'ctrl+a']);
    x(['key', '--clearmodifiers', 'BackSpace']);
    x(['type', '--delay', '40', text]);
    await poll(
      () => engine.evaluate<string>(`return document.getElementById(args[0]).value;`, [id]),
      (value) => value === text,
    );
  };
  const formError = (form: string) =>
    poll(
      () =>
        engine.evaluate<string>(
          `return document.evaluate(args[0], document, null, 9, null)
        .singleNodeValue?.querySelector('[role="alert"]')?.textContent ?? '';`,
          [form],
        ),
      (text) => text !== '',
    );

  beforeAll(async () => {
    engine = await startWindow(display());
    const welcome = dialog('Welcome to QuillStack');
    await waitFor(welcome);
    await engine.fill(byId('welcome-name'), 'Typed Dates Ltd.');
    await engine.fill(byId('welcome-registration'), 'TD-1');
    await engine.select(byId('welcome-jurisdiction'), 'Ontario');
    await engine.click(button('Create & Start', welcome));
    await waitGone(welcome);
    [{ id: corporationId }] = await call<{ id: string }[]>('list_corporations');
  });
  afterAll(async () => {
    await engine?.close();
  });

  it('stores a director\'s dates typed in the short form and as "YYYY-MM-DD"; refuses a day that does not exist', async () => {
    await engine.click(nav('directors'));
    await engine.click(`(${button('Add Director')})[1]`);
    const form = dialog('Add Director');
    await opened(form, 'director-name');
    await engine.fill(byId('director-name'), 'Aster Lee');
    await engine.select(byId('director-position'), 'Secretary');
    await type('director-appointed', '2/30/2023');
    await engine.click(button('Add Director', form));
    expect(await formError(form)).toBe('Please enter a valid date');
    expect(await call('list_directors', { corporationId })).toEqual([]);

    await type('director-appointed', '5/14/2003');
    await type('director-resigned', '2019-11-04');
    await engine.click(button('Add Director', form));
    await waitGone(form);
    const directors = await call<{ appointmentDate: string; resignationDate: string }[]>('list_directors', {
      corporationId,
    });
    expect(directors.map((d) => [d.appointmentDate, d.resignationDate])).toEqual([['2003-05-14', '2019-11-04']]);
  });

  it("stores a corporation's incorporation date typed both ways; refuses a day that does not exist", async () => {
    const incorporated = async () =>
      (await call<{ incorporationDate: string }[]>('list_corporations'))[0].incorporationDate;
    const before = await incorporated();
    await engine.click('//button[@data-corporations-button]');
    const edit = async (text: string) => {
      await engine.click(`(${button('Edit')})[1]`);
      await opened(dialog('Edit Corporation'), 'corporation-name');
      await type('corporation-incorporated', text);
      await engine.click(button('Save Changes', dialog('Edit Corporation')));
    };

    await edit('2023-02-30');
    expect(await formError(dialog('Edit Corporation'))).toBe('Please enter a valid date');
    expect(await incorporated()).toBe(before);
    await engine.click(button('Cancel', dialog('Edit Corporation')));
    await waitGone(dialog('Edit Corporation'));

    await edit('3/9/1987');
    await waitGone(dialog('Edit Corporation'));
    expect(await incorporated()).toBe('1987-03-09');

    // The stored date comes back in the short form; typed over as "YYYY-MM-DD".
    await engine.click(`(${button('Edit')})[1]`);
    await waitFor(dialog('Edit Corporation'));
    expect(await engine.evaluate(`return document.getElementById('corporation-incorporated').value;`)).toBe('3/9/1987');
    await engine.click(button('Cancel', dialog('Edit Corporation')));
    await waitGone(dialog('Edit Corporation'));
    await edit('1988-12-01');
    await waitGone(dialog('Edit Corporation'));
    expect(await incorporated()).toBe('1988-12-01');
  });

  it("seeds the calendar button's date field with the day typed so far", async () => {
    await engine.click(nav('directors'));
    await engine.click(`(${button('Add Director')})[1]`);
    await opened(dialog('Add Director'), 'director-name');
    await type('director-appointed', '5/14/2003');
    await engine.click(`${byId('director-appointed')}/following-sibling::button`);
    expect(
      await engine.evaluate(`return document.getElementById('director-appointed').parentElement
        .querySelector('input[type="date"]').value;`),
    ).toBe('2003-05-14');
  });
});
