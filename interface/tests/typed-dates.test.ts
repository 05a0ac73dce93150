// Dates typed with real key presses into Chromium's own date fields, against `quillstack --serve`:
// a click on the month part and the digits a user types. A day that does not exist, a year of
// more than four digits (the field's year part takes six) or one below 1000 (the field pads
// "12" to "0012") gets the field's error and stores nothing; a stored day of any year is kept
// as it is; an empty field takes the focus by a click and by Tab.
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { arTranslation } from '../i18n/ar';
import { binary, callCommand, startLoopback, type LoopbackServer } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';
const INVALID = 'Please enter a valid date';

const pad = (n: number) => String(n).padStart(2, '0');
const now = new Date();
// In the current month, so that the timelines show their records at first.
const thisMonth = (day: number) => `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(day)}`;

interface Stored {
  corporationId: string;
}
type Read = (server: LoopbackServer, stored: Stored) => Promise<unknown>;

const list =
  <T>(command: string, pick: (records: T[]) => unknown): Read =>
  async (server, { corporationId }) =>
    pick(await callCommand<T[]>(server, command, { corporationId }));

// Every date field of the record screens: how its screen is reached, how its record is edited
// and saved, and how the stored date is read back.
interface DateCase {
  name: string;
  open: string;
  screen: string;
  field: string;
  save: string;
  before: string;
  read: Read;
}

// Digits typed from the month part that name no day to store, with what the field then holds:
// a fifth year digit gives a value with that year, a year of one to three digits or below 1000
// the padded year, a day that does not exist an empty value.
const REFUSED = [
  { typed: '031520233', kept: { value: '20233-03-15', badInput: false } },
  { typed: '02302023', kept: { value: '', badInput: true } },
  { typed: '03151', kept: { value: '0001-03-15', badInput: false } },
  { typed: '031512', kept: { value: '0012-03-15', badInput: false } },
  { typed: '0315123', kept: { value: '0123-03-15', badInput: false } },
  { typed: '03150999', kept: { value: '0999-03-15', badInput: false } },
];

const CASES: DateCase[] = [
  {
    name: 'corporation, Incorporation Date',
    open: '[data-corporations-button]',
    screen: 'corporations',
    field: 'corporation-incorporated',
    save: 'Save Changes',
    before: '2020-01-15',
    read: async (server) =>
      (await callCommand<{ incorporationDate: string }[]>(server, 'list_corporations'))[0].incorporationDate,
  },
  {
    name: 'director, Appointment Date',
    open: '[data-nav="directors"]',
    screen: 'directors',
    field: 'director-appointed',
    save: 'Save Changes',
    before: '2021-01-15',
    read: list<{ appointmentDate: string }>('list_directors', (all) => all[0].appointmentDate),
  },
  {
    name: 'director, Resignation Date',
    open: '[data-nav="directors"]',
    screen: 'directors',
    field: 'director-resigned',
    save: 'Save Changes',
    before: '2022-06-30',
    read: list<{ resignationDate: string }>('list_directors', (all) => all[0].resignationDate),
  },
  {
    name: 'holding, Issue Date',
    open: '[data-nav="captable"]',
    screen: 'cap-table',
    field: 'holding-issued',
    save: 'Update',
    before: '2021-02-01',
    read: list<{ issueDate: string | null }>('list_shareholdings', (all) => all[0].issueDate),
  },
  {
    name: 'compliance, Due Date',
    open: '[data-nav="compliance"]',
    screen: 'compliance',
    field: 'compliance-due',
    save: 'Save Changes',
    before: thisMonth(15),
    read: list<{ dueDate: string }>('list_compliance_items', (all) => all[0].dueDate),
  },
  {
    name: 'meeting date',
    open: '[data-nav="minutes"]',
    screen: 'meetings',
    field: 'meeting-date',
    save: 'Save Changes',
    before: thisMonth(10),
    read: list<{ date: string }>('list_meetings', (all) => all[0].date),
  },
  {
    name: 'resolution date',
    open: '[data-nav="resolutions"]',
    screen: 'resolutions',
    field: 'resolution-date',
    save: 'Save Changes',
    before: thisMonth(12),
    read: list<{ date: string }>('list_resolutions', (all) => all[0].date),
  },
];

// One record of each kind, each date set.
async function seed(server: LoopbackServer): Promise<Stored> {
  const call = <T>(command: string, args: Record<string, unknown>) => callCommand<T>(server, command, args);
  const { id: corporationId } = await call<{ id: string }>('create_corporation', {
    input: {
      name: 'Aspen Holdings Inc.',
      registrationNumber: 'BC1234567',
      incorporationDate: '2020-01-15',
      jurisdiction: 'Ontario, Canada',
    },
  });
  await call('set_setting', { key: 'onboarding_completed', value: true });
  await call('create_director', {
    input: {
      corporationId,
      name: 'Ada Byron',
      position: 'Director',
      appointmentDate: '2021-01-15',
      resignationDate: '2022-06-30',
      status: 'Active',
    },
  });
  await call('create_shareholding_with_ledger', {
    input: { corporationId, shareholderName: 'Ada Byron', shares: 600, shareType: 'Common', issueDate: '2021-02-01' },
    transactionDate: '2021-02-01',
  });
  await call('create_compliance_item', {
    input: { corporationId, requirement: 'Annual Return', status: 'In Progress', dueDate: thisMonth(15) },
  });
  await call('create_meeting', {
    input: { corporationId, date: thisMonth(10), attendees: 'Ada Byron', summary: 'Annual meeting' },
  });
  await call('create_resolution', {
    input: { corporationId, date: thisMonth(12), title: 'Approve budget', description: '', status: 'Pending' },
  });
  return { corporationId };
}

describe.skipIf(!binary)('dates typed into Chromium', () => {
  let server: LoopbackServer;
  let stored: Stored;
  let browser: Browser;
  let page: Page;
  const alerts: string[] = [];

  beforeAll(async () => {
    server = await startLoopback();
    stored = await seed(server);
    browser = await chromium.launch({
      executablePath: chromiumPath,
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1400, height: 900 } });
    page = await context.newPage();
    page.on('dialog', (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    await page.goto(server.url);
    await page.waitForSelector('[data-activity]');
  });
  // Each case starts from a fresh page, however the one before ended.
  afterEach(async () => {
    await page.reload();
    await page.waitForSelector('[data-activity]');
  });
  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
  });

  const go = async (entry: { open: string; screen: string }) => {
    await page.click(entry.open);
    await page.waitForSelector(`[data-screen="${entry.screen}"]`);
  };
  // Clicks the month part, at the field's start, and types the digits key by key.
  const typeDate = async (id: string, digits: string) => {
    const field = page.locator(`#${id}`);
    const box = (await field.boundingBox())!;
    await page.mouse.click(box.x + 20, box.y + box.height / 2);
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe(id);
    await page.keyboard.type(digits);
  };
  // The field's own error: the text that describes it, and whether it is marked invalid.
  const fieldError = (id: string) =>
    page.evaluate((id) => {
      const field = document.getElementById(id);
      if (!field) return 'the form was closed';
      const described = field.getAttribute('aria-describedby');
      return {
        invalid: field.getAttribute('aria-invalid') === 'true',
        text: described ? (document.getElementById(described)?.textContent ?? null) : null,
      };
    }, id);
  // The text of the form's banner: the alert around the field, or '' when it shows none.
  const banner = (id: string) =>
    page.evaluate((id) => {
      const form = document.getElementById(id)!.closest('form, [role="dialog"]');
      return form?.querySelector('[role="alert"]')?.textContent?.trim() ?? '';
    }, id);

  // What the field holds: its value, and whether its typed parts name no day.
  const held = (id: string) =>
    page
      .locator(`#${id}`)
      .evaluate((field: HTMLInputElement) => ({ value: field.value, badInput: field.validity.badInput }));

  it.each(CASES)(
    '$name: a day that does not exist, a fifth year digit or a short year is refused at the field',
    async (entry) => {
      await go(entry);
      await page
        .locator(`[data-screen="${entry.screen}"]`)
        .getByRole('button', { name: /^Edit / })
        .first()
        .click();
      await page.locator(`#${entry.field}`).waitFor();

      for (const { typed, kept } of REFUSED) {
        alerts.length = 0;
        await typeDate(entry.field, typed);
        await page.getByRole('button', { name: entry.save, exact: true }).click();
        await expect.poll(() => fieldError(entry.field)).toEqual({ invalid: true, text: INVALID });
        // Refused fields are told in the form on every screen, the compliance form's included.
        expect(await banner(entry.field)).toBe(INVALID);
        expect(alerts).toEqual([]);
        // The form stays open with the day as typed; nothing was stored.
        expect(await held(entry.field)).toEqual(kept);
        expect(await entry.read(server, stored)).toBe(entry.before);
      }

      // Typed again as a day that exists: the error goes from the field and from the banner.
      await typeDate(entry.field, '03152023');
      await expect.poll(() => fieldError(entry.field)).toEqual({ invalid: false, text: null });
      expect(await banner(entry.field)).toBe('');
      await page.getByRole('button', { name: entry.save, exact: true }).click();
      await page.locator(`#${entry.field}`).waitFor({ state: 'detached' });
      expect(await entry.read(server, stored)).toBe('2023-03-15');
    },
  );

  // Every date field empty, in a form that adds a record: how the form is opened and the
  // control before the field.
  const EMPTY_CASES = [
    { add: 'Add', from: '#corporation-registration' },
    { add: 'Add Director', from: '#director-phone' },
    { add: 'Add Director', from: '#director-appointed' },
    { add: 'Add Shareholder', from: '#holding-certificate' },
    { add: 'Add Item', from: '#compliance-status' },
    { add: 'Record Meeting', from: '[aria-label="Close meeting form"]' },
    { add: 'Add Resolution', from: '#resolution-title' },
  ].map((form, index) => ({ ...CASES[index], ...form }));

  it.each(EMPTY_CASES)(
    '$name, empty: Tab reaches it and every control after it; a click focuses it for typing',
    async (entry) => {
      await go(entry);
      await page.getByRole('button', { name: entry.add, exact: true }).first().click();
      const field = page.locator(`#${entry.field}`);
      await field.waitFor();
      expect(await field.inputValue()).toBe('');
      // The controls after the date field in the form, in the order of the page.
      const after = await field.evaluate((date) => {
        const form = date.closest('[role="dialog"]') ?? date.closest('form')!;
        return [...form.querySelectorAll<HTMLElement>('input, select, textarea, button')]
          .filter(
            (control) =>
              date.compareDocumentPosition(control) & Node.DOCUMENT_POSITION_FOLLOWING &&
              !(control as HTMLInputElement).disabled &&
              control.tabIndex >= 0 &&
              control.getClientRects().length > 0,
          )
          .map((control) => control.id || control.getAttribute('aria-labelledby') || control.textContent?.trim() || '');
      });
      expect(after.length).toBeGreaterThan(0);

      // The name a control is known by in these lists: its id, else what labels it, else its text.
      const focusedName = () =>
        page.evaluate(() => {
          const element = document.activeElement as HTMLElement | null;
          if (!element || element === document.body) return 'body';
          return element.id || element.getAttribute('aria-labelledby') || element.textContent?.trim() || '';
        });
      await page.locator(entry.from).focus();
      // A date field's own parts take a Tab each: a control is counted once, however long it
      // keeps the focus.
      const reached = [await focusedName()];
      for (let presses = 0; presses < 40 && reached.at(-1) !== after.at(-1) && reached.at(-1) !== 'body'; presses++) {
        await page.keyboard.press('Tab');
        const name = await focusedName();
        if (reached.at(-1) !== name) reached.push(name);
      }
      reached.shift();
      expect(reached).toEqual([entry.field, ...after]);
      const empty = await field.screenshot();

      // A click on the empty field's month part focuses it. A day that does not exist leaves
      // the value empty, but its parts stay shown once the field is left.
      await typeDate(entry.field, '02302023');
      const focusedId = () => page.evaluate(() => document.activeElement?.id);
      for (let presses = 0; presses < 4 && (await focusedId()) === entry.field; presses++) {
        await page.keyboard.press('Tab');
      }
      expect(await focusedId()).not.toBe(entry.field);
      expect(await field.inputValue()).toBe('');
      expect((await field.screenshot()).equals(empty)).toBe(false);
      // Typed again, the digits become its day.
      await typeDate(entry.field, '03152023');
      await expect.poll(() => field.inputValue()).toBe('2023-03-15');
    },
  );

  it.each([
    { name: 'meeting', open: '[data-nav="minutes"]', screen: 'meetings', add: 'Record Meeting', field: 'meeting-date' },
    {
      name: 'resolution',
      open: '[data-nav="resolutions"]',
      screen: 'resolutions',
      add: 'Add Resolution',
      field: 'resolution-date',
      title: 'Appoint auditor',
    },
  ])('$name: an empty required date is told at its field, until a day is typed', async (entry) => {
    const required = `${entry.name[0].toUpperCase()}${entry.name.slice(1)} date is required`;
    await go(entry);
    await page.getByRole('button', { name: entry.add, exact: true }).first().click();
    await page.locator(`#${entry.field}`).waitFor();
    if (entry.title) {
      await page.click('#resolution-title');
      await page.keyboard.type(entry.title);
    }
    await page.getByRole('button', { name: entry.add, exact: true }).last().click();
    await expect.poll(() => fieldError(entry.field)).toEqual({ invalid: true, text: required });
    expect(await banner(entry.field)).toBe(required);

    await typeDate(entry.field, '03152023');
    await expect.poll(() => fieldError(entry.field)).toEqual({ invalid: false, text: null });
    expect(await banner(entry.field)).toBe('');
    await page.getByRole('button', { name: entry.add, exact: true }).last().click();
    await page.locator(`#${entry.field}`).waitFor({ state: 'detached' });
    const dates = await callCommand<{ date: string }[]>(server, `list_${entry.screen}`, {
      corporationId: stored.corporationId,
    });
    expect(dates.map((record) => record.date)).toContain('2023-03-15');
  });

  // A day stored with a year below 1000 is no typed year: the form shows it as it is and saves
  // it unchanged; typed over, the same year is refused.
  it('a stored year below 1000 is shown and kept as it is; typed, it is refused', async () => {
    const directors = CASES[1];
    const [director] = await callCommand<{ id: string; name: string; appointmentDate: string }[]>(
      server,
      'list_directors',
      { corporationId: stored.corporationId },
    );
    const { id, name, appointmentDate } = director;
    const store = (input: Record<string, string>) => callCommand(server, 'update_director', { id, input });
    await store({ appointmentDate: '0012-03-15' });
    try {
      await page.reload();
      await page.waitForSelector('[data-activity]');
      await go(directors);
      await page
        .locator('[data-screen="directors"]')
        .getByRole('button', { name: /^Edit / })
        .first()
        .click();
      await page.locator(`#${directors.field}`).waitFor();
      expect(await held(directors.field)).toEqual({ value: '0012-03-15', badInput: false });
      await page.click('#director-name');
      await page.keyboard.press('End');
      await page.keyboard.type(' Jr.');
      await page.getByRole('button', { name: directors.save, exact: true }).click();
      await page.locator(`#${directors.field}`).waitFor({ state: 'detached' });
      const [saved] = await callCommand<{ name: string; appointmentDate: string }[]>(server, 'list_directors', {
        corporationId: stored.corporationId,
      });
      expect([saved.name, saved.appointmentDate]).toEqual([`${name} Jr.`, '0012-03-15']);

      await page
        .locator('[data-screen="directors"]')
        .getByRole('button', { name: /^Edit / })
        .first()
        .click();
      await typeDate(directors.field, '031512');
      await page.getByRole('button', { name: directors.save, exact: true }).click();
      await expect.poll(() => fieldError(directors.field)).toEqual({ invalid: true, text: INVALID });
    } finally {
      await store({ name, appointmentDate });
    }
  });

  // The page's language sets the words, not the field's order: its year is the third part,
  // reached with Tab. Typed there, the digits of a whole day run past the largest year the
  // field takes.
  it("Arabic: digits typed into the year part are refused in the language's words", async () => {
    const directors = CASES[1];
    const before = (await directors.read(server, stored)) as string;
    await page.evaluate(() => localStorage.setItem('quillstack_language', 'ar'));
    try {
      await page.reload();
      await page.waitForSelector('[data-activity]');
      await go(directors);
      const edit = arTranslation.common.edit;
      await page
        .locator('[data-screen="directors"]')
        .getByRole('button', { name: new RegExp(`^${edit} `) })
        .first()
        .click();
      await typeDate(directors.field, '');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      await page.keyboard.type('02302023');
      const save = page.getByRole('button', { name: arTranslation.directors.saveChanges, exact: true });
      await save.click();
      const invalid = arTranslation.validation.invalidDate;
      await expect.poll(() => fieldError(directors.field)).toEqual({ invalid: true, text: invalid });
      expect(await banner(directors.field)).toBe(invalid);
      expect(await held(directors.field)).toEqual({ value: `275760${before.slice(4)}`, badInput: false });
      expect(await directors.read(server, stored)).toBe(before);
    } finally {
      await page.evaluate(() => localStorage.removeItem('quillstack_language'));
    }
  });

  // The corporation form saves on Enter in a one-line field of each of its tabs, as the other
  // record forms do.
  const corporation = async () => (await callCommand<Record<string, string | null>[]>(server, 'list_corporations'))[0];
  const ENTER_CASES = [
    { tab: 'Contact', field: 'corporation-email', text: 'board@aspen.example', read: 'email' },
    { tab: 'Addresses', field: 'registered-city', text: 'Victoria', read: 'registeredAddress' },
    { tab: 'Tax IDs', field: 'tax-other', text: 'TX-77', read: 'taxInfo' },
    { tab: 'Basic Info', field: 'corporation-name', text: 'Aspen Holdings Ltd.', read: 'name' },
  ];
  const editCorporation = async () => {
    await go(CASES[0]);
    await page
      .locator('[data-screen="corporations"]')
      .getByRole('button', { name: /^Edit / })
      .click();
    await page.locator('#corporation-name').waitFor();
  };

  it.each(ENTER_CASES)('corporation form, $tab: Enter in a one-line field saves it', async (entry) => {
    await editCorporation();
    await page.getByRole('tab', { name: entry.tab }).click();
    await page.click(`#${entry.field}`);
    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.type(entry.text);
    await page.keyboard.press('Enter');
    await page.locator('[role="dialog"]').waitFor({ state: 'detached', timeout: 10_000 });
    expect((await corporation())[entry.read]).toContain(entry.text);
  });

  it('corporation form: Enter after a day that does not exist or a short year is refused at the field; after a day, saves', async () => {
    await editCorporation();
    const before = (await corporation()).incorporationDate;
    for (const typed of ['02302023', '031512']) {
      await typeDate('corporation-incorporated', typed);
      await page.keyboard.press('Enter');
      await expect.poll(() => fieldError('corporation-incorporated')).toEqual({ invalid: true, text: INVALID });
      expect(await banner('corporation-incorporated')).toBe(INVALID);
      expect((await corporation()).incorporationDate).toBe(before);
    }

    await typeDate('corporation-incorporated', '04162024');
    await page.keyboard.press('Enter');
    await page.locator('#corporation-incorporated').waitFor({ state: 'detached', timeout: 10_000 });
    expect((await corporation()).incorporationDate).toBe('2024-04-16');
  });
});
