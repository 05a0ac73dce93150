// Every screen and dialog of a small minute book, opened one after another in either engine, and
// the walk by Tab through the controls each of them shows: for the tests of what the keyboard
// reaches and sees.
import {
  button,
  callInPage,
  createFirstCorporation,
  dialog,
  expectReload,
  nav,
  poll,
  q,
  recordButton,
  type Engine,
} from './engines';
import { SETTLED_IN_PAGE } from './support';

export const PASSWORD = 'minute book passphrase';

// Two corporations (the first one's records on every screen), two directors, a meeting, four
// resolutions, three compliance items, a recurring event, a document and two shareholdings.
export async function seedMinuteBook(
  call: <T>(command: string, args: Record<string, unknown>) => Promise<T>,
  existing?: string,
): Promise<string> {
  const corporationId =
    existing ??
    (
      await call<{ id: string }>('create_corporation', {
        input: {
          name: 'Aspen Holdings Inc.',
          registrationNumber: 'BC1234567',
          incorporationDate: '2020-01-15',
          jurisdiction: 'Ontario, Canada',
        },
      })
    ).id;
  await call('create_corporation', {
    input: {
      name: 'Birch Ventures Ltd.',
      registrationNumber: 'ON-77',
      incorporationDate: '2021-06-01',
      jurisdiction: 'Ontario, Canada',
    },
  });
  await call('set_setting', { key: 'onboarding_completed', value: true });
  for (const [name, status] of [
    ['Ada Byron', 'Active'],
    ['Charles Babbage', 'Inactive'],
  ]) {
    await call('create_director', {
      input: { corporationId, name, position: 'Director', appointmentDate: '2021-01-15', status },
    });
  }
  const year = new Date().getFullYear();
  const month = String(new Date().getMonth() + 1).padStart(2, '0');
  await call('create_meeting', {
    input: { corporationId, date: `${year}-${month}-10`, attendees: 'Ada Byron', summary: 'Annual meeting' },
  });
  for (const [title, status] of [
    ['Approve budget', 'Approved'],
    ['Appoint auditor', 'Pending'],
    ['Issue shares', 'Executed'],
    ['Sell property', 'Rejected'],
  ]) {
    await call('create_resolution', {
      input: { corporationId, date: `${year}-${month}-12`, title, description: `${title} for the year`, status },
    });
  }
  for (const [requirement, status] of [
    ['Annual Return', 'In Progress'],
    ['Tax filing', 'Compliant'],
    ['Registered office notice', 'Non-Compliant'],
  ]) {
    await call('create_compliance_item', {
      input: { corporationId, requirement, status, dueDate: `${year}-${month}-15`, notes: 'Due this month' },
    });
  }
  await call('create_recurring_event', {
    input: { name: 'Annual general meeting', month: 6, day: 30, description: 'Hold it by the end of June' },
  });
  await call('create_document', {
    input: { corporationId, name: 'By-law No. 1', content: 'General by-law of the corporation.', category: 'Bylaws' },
  });
  await call('create_shareholding_with_ledger', {
    input: { corporationId, shareholderName: 'Ada Byron', shares: 600, shareType: 'Common', certificateNumber: 'C-1' },
    transactionDate: `${year}-${month}-01`,
  });
  await call('create_shareholding_with_ledger', {
    input: { corporationId, shareholderName: 'Charles Babbage', shares: 400, shareType: 'Preferred' },
    transactionDate: `${year}-${month}-02`,
  });
  return corporationId;
}

// The focused element as the walk sees it: a number the page gives it for the walk's length,
// what it is and looks like, and its box in the view.
export interface Stop {
  id: number;
  tag: string;
  role: string;
  className: string;
  name: string;
  box: { left: number; top: number; width: number; height: number };
}

const FOCUSED_SCRIPT = `const element = document.activeElement;
  if (!element || element === document.body || element === document.documentElement) return null;
  window.__walkIds = window.__walkIds || new WeakMap();
  if (!window.__walkIds.has(element)) window.__walkIds.set(element, (window.__walkCount = (window.__walkCount || 0) + 1));
  const r = element.getBoundingClientRect();
  return {
    id: window.__walkIds.get(element),
    tag: element.tagName.toLowerCase() + (element.getAttribute('type') ? '[' + element.getAttribute('type') + ']' : ''),
    role: element.getAttribute('role') || '',
    className: element.getAttribute('class') || '',
    name: (element.getAttribute('aria-label') || element.textContent || element.getAttribute('placeholder') || '').trim().slice(0, 40),
    box: { left: r.left, top: r.top, width: r.width, height: r.height },
  };`;

export const focusedStop = (engine: Engine) => engine.evaluate<Stop | null>(FOCUSED_SCRIPT);

// The keys the page has taken (counted as they come down) and the focused element: a key's
// default action, the focus moved, is done by the time the count shows it. A modifier held
// with the key (Shift of Shift+Tab) comes down first and is not counted: the focus has not
// moved yet when it shows.
const KEYS_SCRIPT = `if (!window.__walkKeys) {
    window.__walkKeys = { count: 0 };
    window.addEventListener('keydown', (event) => {
      if (!['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) window.__walkKeys.count++;
    }, true);
  }
  return window.__walkKeys.count;`;
const STEP_SCRIPT = `return { keys: window.__walkKeys ? window.__walkKeys.count : 0, stop: (() => {${FOCUSED_SCRIPT}})() };`;

export interface Step {
  keys: number;
  stop: Stop | null;
}

// Presses a key and answers the focused element once the page has taken the key (more than
// `keys`, the count before it; read when not given) or the focus has come into the page from
// outside it (a Tab that leaves the page reaches no page).
export async function stepByKey(engine: Engine, key: () => Promise<void>, last?: number, keys?: number): Promise<Step> {
  const before = keys ?? (await engine.evaluate<number>(KEYS_SCRIPT));
  await key();
  const read = () => engine.evaluate<Step>(STEP_SCRIPT);
  return poll(read, (found) => found.keys > before || (found.stop?.id ?? 0) !== (last ?? 0), 10_000).catch(read);
}

// Presses Tab until the focus comes back to a control it has been on (a dialog's wrap, or the
// page's after it has left the page once); `visit` sees each control on the way. Answers them
// in their order.
export async function walkByTab(
  engine: Engine,
  tab: () => Promise<void>,
  visit: (stop: Stop) => Promise<void>,
  limit = 120,
): Promise<Stop[]> {
  const stops: Stop[] = [];
  const seen = new Set<number>();
  let outside = 0;
  let last: number | undefined;
  let keys = await engine.evaluate<number>(KEYS_SCRIPT);
  for (let press = 0; press < limit; press++) {
    const step = await stepByKey(engine, tab, last, keys);
    const stop = step.stop;
    keys = step.keys;
    // A field of several parts (a date's day, month and year) keeps the focus through them.
    if (stop && stop.id === last) continue;
    last = stop?.id ?? 0;
    if (!stop) {
      if (++outside > 1) break;
      continue;
    }
    if (seen.has(stop.id)) break;
    seen.add(stop.id);
    stops.push(stop);
    await visit(stop);
    // The keys `visit` pressed, if any, are counted already.
    keys = await engine.evaluate<number>(KEYS_SCRIPT);
  }
  return stops;
}

// A state of the program to walk: how it is reached from the screen it starts on and left again.
export interface State {
  name: string;
  open: (engine: Engine) => Promise<void>;
  close?: (engine: Engine) => Promise<void>;
}

const seenNow = async (engine: Engine, xpath: string) => {
  await poll(
    () => engine.count(xpath),
    (n) => n > 0,
  );
};
const goneNow = async (engine: Engine, xpath: string) => {
  await poll(
    () => engine.count(xpath),
    (n) => n === 0,
  );
};
const ANY_DIALOG = '//*[@role="dialog"]';
const attribute = (name: string, value?: string) =>
  value === undefined ? `//*[@${name}]` : `//*[@${name}=${q(value)}]`;

// A screen chosen in the sidebar; on a narrow page the sidebar's menu opens first.
async function go(engine: Engine, view: string, screen: string): Promise<void> {
  if ((await engine.count(attribute('data-menu-button'))) > 0) await engine.click(attribute('data-menu-button'));
  await engine.click(nav(view));
  await seenNow(engine, attribute('data-screen', screen));
}
const screen = (name: string, view: string, screenName = view): State => ({
  name,
  open: (engine) => go(engine, view, screenName),
});
// A dialog opened by a click and closed with Escape. The page comes to rest after the close:
// the focus handed back to the opener (which may scroll it into view) comes after the dialog
// has left the page, and must not move the next state's control under the pointer.
const modal = (name: string, opener: string): State => ({
  name,
  open: async (engine) => {
    await engine.click(opener);
    await seenNow(engine, ANY_DIALOG);
  },
  close: async (engine) => {
    await engine.press('Escape');
    await goneNow(engine, ANY_DIALOG);
    await engine.evaluate(SETTLED_IN_PAGE);
  },
});

// The screens, each followed by the dialogs it opens, in an order that needs no way back.
export const SCREENS: State[] = [
  { name: 'dashboard', open: (engine) => go(engine, 'dashboard', 'dashboard') },
  {
    name: 'corporations',
    open: async (engine) => {
      await engine.click(attribute('data-corporations-button'));
      await seenNow(engine, '//*[@data-screen="corporations"]//*[@data-corporation-id]');
    },
  },
  modal('corporation form', button('Add')),
  screen('directors', 'directors'),
  modal('director form', button('Add Director')),
  screen('cap table', 'captable', 'cap-table'),
  {
    name: 'cap table form',
    open: (engine) => engine.click(button('Add Shareholder')).then(() => seenNow(engine, '//*[@id="holding-name"]')),
  },
  {
    name: 'share registry',
    open: (engine) => engine.click('//*[@role="tab"][normalize-space(.)="Registry"]'),
  },
  screen('meetings', 'minutes', 'meetings'),
  modal('meeting form', button('Record Meeting')),
  modal('meeting details', recordButton('View')),
  screen('resolutions', 'resolutions'),
  modal('resolution form', button('Add Resolution')),
  modal('resolution details', recordButton('View')),
  screen('compliance', 'compliance'),
  modal('compliance form', button('Add Item')),
  modal('compliance day', '//button[@data-day="15"]'),
  screen('templates', 'templates'),
  {
    name: 'template editor',
    open: (engine) =>
      engine.click(attribute('data-template')).then(() => seenNow(engine, attribute('data-template-editor'))),
  },
  screen('documents', 'documents'),
  modal('upload dialog', button('Upload File')),
  {
    name: 'document folder',
    open: (engine) =>
      engine.click(attribute('data-folder', 'Bylaws')).then(() => seenNow(engine, attribute('data-document'))),
  },
  {
    name: 'document view',
    open: (engine) =>
      engine.click(attribute('data-document')).then(() => seenNow(engine, attribute('data-verification'))),
  },
  modal('document delete question', button('Delete')),
  screen('settings', 'settings'),
  modal('fresh start dialog', button('Reset All Data')),
  modal('audit log dialog', '//*[@data-section="security"]//button[contains(normalize-space(.), "Audit Log")]'),
  {
    name: 'password dialog',
    open: async (engine) => {
      await engine.click(button('Enable'));
      await seenNow(engine, ANY_DIALOG);
    },
    // The password set, for the lock button and the lock screen.
    close: async (engine) => {
      await engine.fill(`(${ANY_DIALOG}//input[@type="password"])[1]`, PASSWORD);
      await engine.fill(`(${ANY_DIALOG}//input[@type="password"])[2]`, PASSWORD);
      await engine.click(button('Save Password'));
      await goneNow(engine, ANY_DIALOG);
      await seenNow(engine, attribute('data-lock-button'));
    },
  },
  { name: 'settings with a password', open: async () => {} },
  {
    name: 'corporation switcher',
    open: (engine) =>
      engine.click(attribute('data-switcher')).then(() => seenNow(engine, attribute('data-switcher-entry'))),
    // Escape on the switcher's button, where the walk may have left it.
    close: async (engine) => {
      await engine.evaluate(`document.querySelector('[data-switcher]').focus(); return null;`);
      await engine.press('Escape');
      await goneNow(engine, attribute('data-switcher-entry'));
    },
  },
  {
    name: 'lock screen',
    open: (engine) =>
      engine.click(attribute('data-lock-button')).then(() => seenNow(engine, '//input[@type="password"]')),
  },
];

// The welcome dialog of an empty data folder, walked by `walk`, and then the minute book
// created and the page loaded on it; then every screen and dialog walked in turn, or of them
// only those `walked` names (the others opened and closed on the way).
export async function walkEveryState(
  engine: Engine,
  walk: (state: string) => Promise<void>,
  walked?: ReadonlySet<string>,
): Promise<void> {
  await seenNow(engine, dialog('Welcome to QuillStack'));
  await walk('welcome dialog');
  await createFirstCorporation(engine, 'Aspen Holdings Inc.', 'BC1234567');
  const [first] = await callInPage<{ id: string }[]>(engine, 'list_corporations');
  await seedMinuteBook((command, args) => callInPage(engine, command, args), first.id);
  // The page loaded again on the book (a narrow page draws no sidebar until its menu opens).
  await expectReload(engine, '', [], { shown: '[data-activity]' });
  for (const state of SCREENS) {
    // A state that cannot be reached (its control missing or covered) ends the walk, named.
    await state.open(engine).catch((failure: unknown) => {
      throw new Error(`${state.name} could not be opened: ${String(failure).split('\n')[0]}`);
    });
    if (!walked || walked.has(state.name)) await walk(state.name);
    // What opens on the focus (the search's panel) closes as it leaves; a dialog takes its Escape.
    if (!state.close) await engine.evaluate(`document.activeElement?.blur(); return null;`);
    await state.close?.(engine);
  }
}
