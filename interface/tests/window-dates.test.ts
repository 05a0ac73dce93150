// Dates typed into the window's date fields with real key presses: xdotool types through the X
// server into the focused field, as a user's keyboard does. The short form of the interface
// language (English: month/day/year) and "YYYY-MM-DD" are both stored as "YYYY-MM-DD"; a day
// that does not exist, or a year of fewer than four digits or below 1000, gets the field's error
// and stores nothing.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  button,
  byId,
  callInPage,
  dialog,
  expectReload,
  focusWindow,
  haveWebDriver,
  nav,
  poll,
  startWindow,
  windowDisplay,
  xdotool,
  type Engine,
  recordButton,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const display = windowDisplay();

describe.skipIf(!binary || !haveWebDriver)('dates typed into the window', () => {
  let engine: Engine;
  let corporationId = '';

  const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
  const x = (args: string[]) => xdotool(display(), args);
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

  // The Directors screen's blank form, open with the focus on its first field.
  const addDirector = async () => {
    await engine.click(nav('directors'));
    await engine.click(`(${button('Add Director')})[1]`);
    const form = dialog('Add Director');
    await opened(form, 'director-name');
    return form;
  };

  // Focuses the field, selects what it holds and types `text` key by key.
  const type = (id: string, text: string) => engine.typeInto(byId(id), text);
  // The text of the form's alert once it says `expected` (or, should it never, what it says).
  const formError = (form: string, expected: string) => {
    const read = () =>
      engine.evaluate<string>(
        `return document.evaluate(args[0], document, null, 9, null)
        .singleNodeValue?.querySelector('[role="alert"]')?.textContent ?? '';`,
        [form],
      );
    return poll(read, (text) => text === expected, 10_000).catch(read);
  };
  // The text of the element that describes the field, or null where none does.
  const description = (id: string) =>
    engine.evaluate<string | null>(
      `const named = document.getElementById(args[0]).getAttribute('aria-describedby');
       return named ? named.split(' ').map((each) => document.getElementById(each)?.textContent ?? '').join(' ') : null;`,
      [id],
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
  // Each case starts with no form open, however the one before ended.
  afterEach(async () => {
    for (let tries = 0; tries < 5 && (await engine.count('//*[@role="dialog"]')) > 0; tries++) {
      await engine.press('Escape');
    }
    await waitGone('//*[@role="dialog"]');
  });

  it('stores a director\'s dates typed in the short form and as "YYYY-MM-DD"; refuses a day that does not exist', async () => {
    const form = await addDirector();
    await engine.fill(byId('director-name'), 'Aster Lee');
    await engine.select(byId('director-position'), 'Secretary');
    await type('director-appointed', '2/30/2023');
    await engine.click(button('Add Director', form));
    expect(await formError(form, 'Please enter a valid date')).toBe('Please enter a valid date');
    expect(await call('list_directors', { corporationId })).toEqual([]);

    // Typed again so that it names a day, the refusal goes from the banner too.
    await type('director-appointed', '5/14/2003');
    expect(await formError(form, '')).toBe('');
    await type('director-resigned', '2019-11-04');
    await engine.click(button('Add Director', form));
    await waitGone(form);
    const directors = await call<{ appointmentDate: string; resignationDate: string }[]>('list_directors', {
      corporationId,
    });
    expect(directors.map((d) => [d.appointmentDate, d.resignationDate])).toEqual([['2003-05-14', '2019-11-04']]);
  });

  // The years Chromium's own field pads to four digits are refused here alike.
  it('refuses a year of one to three digits or below 1000 at the field; stores a four-digit year', async () => {
    const form = await addDirector();
    await engine.fill(byId('director-name'), 'Cedar Short');
    await engine.select(byId('director-position'), 'Director');
    for (const typed of ['3/15/1', '3/15/12', '3/15/123', '3/15/0999', '0012-03-15']) {
      await type('director-appointed', typed);
      await engine.click(button('Add Director', form));
      expect(await formError(form, 'Please enter a valid date')).toBe('Please enter a valid date');
      expect(await description('director-appointed')).toBe('Please enter a valid date');
      expect(await engine.evaluate(`return document.getElementById('director-appointed').value;`)).toBe(typed);
      const stored = await call<{ name: string }[]>('list_directors', { corporationId });
      expect(stored.map((director) => director.name)).not.toContain('Cedar Short');
    }

    await type('director-appointed', '3/15/2023');
    expect(await formError(form, '')).toBe('');
    await engine.click(button('Add Director', form));
    await waitGone(form);
    const directors = await call<{ name: string; appointmentDate: string }[]>('list_directors', { corporationId });
    expect(directors.filter((d) => d.name === 'Cedar Short').map((d) => d.appointmentDate)).toEqual(['2023-03-15']);
  });

  // A day stored with a year below 1000 is shown as it is, not refused for being shown, and
  // kept when the form is saved; typed over, it is judged as typed.
  it('shows and keeps a stored year below 1000', async () => {
    const named = async (name: string) =>
      (await call<{ id: string; name: string; appointmentDate: string }[]>('list_directors', { corporationId })).find(
        (director) => director.name === name,
      )!;
    const director = await named('Cedar Short');
    await call('update_director', { id: director.id, input: { appointmentDate: '0012-03-15' } });
    // The page reads the stored day anew.
    await expectReload(engine);
    await engine.click(nav('directors'));
    await engine.click(`(//li[contains(., 'Cedar Short')]${recordButton('Edit')})[1]`);
    const form = dialog('Edit Director');
    await opened(form, 'director-name');
    const shown = await engine.evaluate<string>(`return document.getElementById('director-appointed').value;`);
    expect(shown).toBe('3/15/0012');
    expect(
      await engine.evaluate(`return document.getElementById('director-appointed').getAttribute('aria-invalid');`),
    ).toBe(null);
    await type('director-name', `${director.name} Jr.`);
    await engine.click(button('Save Changes', form));
    await waitGone(form);
    expect((await named(`${director.name} Jr.`))?.appointmentDate).toBe('0012-03-15');

    // Typed over as another day of its year, it is a typed year, and refused; typed back as the
    // text shown, it is the stored day again.
    await engine.click(`(//li[contains(., 'Cedar Short')]${recordButton('Edit')})[1]`);
    await opened(form, 'director-name');
    await type('director-appointed', '3/16/0012');
    await engine.click(button('Save Changes', form));
    expect(await formError(form, 'Please enter a valid date')).toBe('Please enter a valid date');
    expect(await description('director-appointed')).toBe('Please enter a valid date');
    await type('director-appointed', shown);
    expect(await formError(form, '')).toBe('');
    await engine.click(button('Save Changes', form));
    await waitGone(form);
    expect((await named(`${director.name} Jr.`))?.appointmentDate).toBe('0012-03-15');
  });

  it("stores a corporation's incorporation date typed both ways; refuses a day that does not exist", async () => {
    const incorporated = async () =>
      (await call<{ incorporationDate: string }[]>('list_corporations'))[0].incorporationDate;
    const before = await incorporated();
    await engine.click('//button[@data-corporations-button]');
    const edit = async (text: string) => {
      await engine.click(`(${recordButton('Edit')})[1]`);
      await opened(dialog('Edit Corporation'), 'corporation-name');
      await type('corporation-incorporated', text);
      await engine.click(button('Save Changes', dialog('Edit Corporation')));
    };

    await edit('2023-02-30');
    expect(await formError(dialog('Edit Corporation'), 'Please enter a valid date')).toBe('Please enter a valid date');
    expect(await incorporated()).toBe(before);
    await engine.click(button('Cancel', dialog('Edit Corporation')));
    await waitGone(dialog('Edit Corporation'));

    await edit('3/9/1987');
    await waitGone(dialog('Edit Corporation'));
    expect(await incorporated()).toBe('1987-03-09');

    // The stored date comes back in the short form; typed over as "YYYY-MM-DD".
    await engine.click(`(${recordButton('Edit')})[1]`);
    await waitFor(dialog('Edit Corporation'));
    expect(await engine.evaluate(`return document.getElementById('corporation-incorporated').value;`)).toBe('3/9/1987');
    await engine.click(button('Cancel', dialog('Edit Corporation')));
    await waitGone(dialog('Edit Corporation'));
    await edit('1988-12-01');
    await waitGone(dialog('Edit Corporation'));
    expect(await incorporated()).toBe('1988-12-01');
  });

  it('saves the corporation form on Return; refuses a day that does not exist typed then Return, at the field', async () => {
    const form = dialog('Edit Corporation');
    const stored = async () => (await call<{ name: string; incorporationDate: string }[]>('list_corporations'))[0];
    const pressReturn = async () => {
      await focusWindow(display());
      x(['key', '--clearmodifiers', 'Return']);
    };
    const edit = async () => {
      await engine.click('//button[@data-corporations-button]');
      await engine.click(`(${recordButton('Edit')})[1]`);
      await opened(form, 'corporation-name');
    };
    const before = await stored();

    await edit();
    await type('corporation-incorporated', '2/30/2023');
    await pressReturn();
    expect(await formError(form, 'Please enter a valid date')).toBe('Please enter a valid date');
    expect(await description('corporation-incorporated')).toBe('Please enter a valid date');
    expect(await engine.count(form)).toBe(1);
    expect(await stored()).toEqual(before);

    await type('corporation-incorporated', '4/16/2024');
    await pressReturn();
    await waitGone(form);
    expect((await stored()).incorporationDate).toBe('2024-04-16');

    await edit();
    await type('corporation-name', 'Typed Dates Inc.');
    await pressReturn();
    await waitGone(form);
    expect((await stored()).name).toBe('Typed Dates Inc.');
  });

  it.each([
    {
      screen: 'meetings',
      view: 'minutes',
      open: 'Record Meeting',
      first: 'meeting-date',
      field: 'meeting-date',
      required: 'Meeting date is required',
      list: 'list_meetings',
    },
    {
      screen: 'resolutions',
      view: 'resolutions',
      open: 'Add Resolution',
      first: 'resolution-title',
      field: 'resolution-date',
      required: 'Resolution date is required',
      list: 'list_resolutions',
    },
  ])(
    '$screen: a day that does not exist is not a valid date; an empty date is still required, told at its field',
    async (entry) => {
      await engine.click(nav(entry.view));
      await engine.click(`(${button(entry.open)})[1]`);
      const form = dialog(entry.open);
      await opened(form, entry.first);
      if (entry.field !== entry.first) await engine.fill(byId(entry.first), 'Approval of the budget');
      await engine.click(button(entry.open, form));
      expect(await formError(form, entry.required)).toBe(entry.required);
      expect(await description(entry.field)).toBe(entry.required);

      await type(entry.field, '2/30/2023');
      await engine.click(button(entry.open, form));
      expect(await formError(form, 'Please enter a valid date')).toBe('Please enter a valid date');
      expect(await description(entry.field)).toBe('Please enter a valid date');
      expect(await call(entry.list, { corporationId })).toEqual([]);
      await engine.click(button('Cancel', form));
      await waitGone(form);
    },
  );

  it("ties a refused date's error to its own field, and only while its text names no day", async () => {
    const form = await addDirector();
    await engine.fill(byId('director-name'), 'Birch Young');
    await engine.select(byId('director-position'), 'Director');
    const described = async () => [await description('director-appointed'), await description('director-resigned')];

    await type('director-appointed', '2/30/2023');
    await type('director-resigned', '2019-11-04');
    await engine.click(button('Add Director', form));
    await formError(form, 'Please enter a valid date');
    expect(await described()).toEqual(['Please enter a valid date', null]);

    await type('director-resigned', '13/45/2020');
    await engine.click(button('Add Director', form));
    await poll(described, (both) => both[1] !== null, 10_000).catch(described);
    expect(await described()).toEqual(['Please enter a valid date', 'Please enter a valid date']);

    // Typed again so that it names a day, the first is no longer described by the error.
    await type('director-appointed', '5/14/2003');
    expect(await described()).toEqual([null, 'Please enter a valid date']);
    const stored = await call<{ name: string }[]>('list_directors', { corporationId });
    expect(stored.map((director) => director.name)).not.toContain('Birch Young');
    await engine.click(button('Cancel', form));
    await waitGone(form);
  });

  it("seeds the calendar button's date field with the day typed so far", async () => {
    await addDirector();
    await type('director-appointed', '5/14/2003');
    await engine.click(`${byId('director-appointed')}/following-sibling::button`);
    expect(
      await engine.evaluate(`return document.getElementById('director-appointed').parentElement
        .querySelector('input[type="date"]').value;`),
    ).toBe('2003-05-14');
  });
});
