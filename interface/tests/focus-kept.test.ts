// Where the focus goes when the control that had it is disabled or leaves, in both engines with
// real keys (Playwright's keyboard in Chromium, xdotool through the X server in the window):
// an Export PDF pressed by Enter has it back once the report is saved; the welcome dialog's
// "Create & Start" and a Quick Access entry of the header's search chosen by Enter leave it on
// the new screen's first control, never on the page's body.
import { readdirSync } from 'node:fs';

import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  byId,
  callInPage,
  dialog,
  haveWebDriver,
  nav,
  poll,
  pressInWindow,
  restartOnDashboard,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary } from './support';

// A window on one busy core takes minutes to start and take in the records.
vi.setConfig({ testTimeout: 240_000, hookTimeout: 420_000 });

const display = windowDisplay();
const engines: EngineName[] = ['chromium', 'webkitgtk'];
const XDOTOOL_KEYS = { Enter: 'Return', ArrowDown: 'Down' } as const;

// Where the focus is: on the body, the main content, a control in it or elsewhere, and the
// control's text; `first`: whether it is the main content's first stop of the Tab order, or the
// main content itself on a screen without one.
const FOCUSED = `const element = document.activeElement;
  if (!element || element === document.body) return { where: 'body' };
  const main = document.querySelector('main');
  const stops = Array.from(main.querySelectorAll('a[href], button:not([disabled]), input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])'))
    .filter((stop) => stop.getClientRects().length > 0);
  if (element === main) return { where: 'main', first: stops.length === 0 };
  if (!main.contains(element)) return { where: 'elsewhere', text: (element.textContent ?? '').trim() };
  return { where: 'in main', first: stops[0] === element, text: (element.textContent ?? '').trim() };`;

interface Focused {
  where: 'body' | 'main' | 'in main' | 'elsewhere';
  first?: boolean;
  text?: string;
}

// The screens' Export PDF buttons, each reached from the sidebar (and the document's from its
// card), with the records they print.
const EXPORTS = [
  { screen: 'directors', within: 'directors', label: 'Export PDF' },
  { screen: 'captable', within: 'cap-table', label: 'Export PDF' },
  { screen: 'minutes', within: 'meetings', label: 'Export PDF' },
  { screen: 'resolutions', within: 'resolutions', label: 'Export PDF' },
  { screen: 'documents', within: 'documents', label: 'Export PDF', open: ['Contracts', 'Lease'] },
  { screen: 'settings', within: 'settings', label: 'Export Summary PDF' },
] as const;

describe.skipIf(!binary).each(engines)('the focus kept in %s', (name) => {
  let engine: Engine;
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const key = async (press: keyof typeof XDOTOOL_KEYS) => {
    if (name === 'chromium') await engine.page!.keyboard.press(press);
    else await pressInWindow(display(), XDOTOOL_KEYS[press]);
  };
  const focused = () => engine.evaluate<Focused>(FOCUSED);
  // The focus once it passes the check (or, should it never, where it is).
  const focusWhen = (check: (now: Focused) => boolean) => poll(focused, check, 10_000).catch(focused);
  const count = (xpath: string, check: (n: number) => boolean, timeout = 30_000) =>
    poll(() => engine.count(xpath), check, timeout);
  const focus = (xpath: string) =>
    engine.evaluate(
      `document.evaluate(args[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.focus();
       return null;`,
      [xpath],
    );
  const pdfs = () => readdirSync(engine.saveDir).filter((file) => file.endsWith('.pdf')).length;

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
  });
  afterAll(async () => {
    await engine?.close();
  });

  // The new corporation's dashboard has no control of its own: the main content takes the focus.
  it.skipIf(skip)(`"Create & Start" leaves the focus on the dashboard`, async () => {
    const welcome = dialog('Welcome to QuillStack');
    await count(welcome, (n) => n > 0, 120_000);
    await engine.typeInto(byId('welcome-name'), 'Alder Kept Ltd.');
    await engine.typeInto(byId('welcome-registration'), 'KP-1');
    await engine.select(byId('welcome-jurisdiction'), 'Ontario');
    await focus(`${welcome}//button[normalize-space(.)="Create & Start"]`);
    await key('Enter');
    await count(welcome, (n) => n === 0);
    await count('//*[@data-screen="dashboard"]', (n) => n > 0);
    expect(await focusWhen((now) => now.first === true)).toEqual({ where: 'main', first: true });
  });

  describe('with a record of each kind', () => {
    beforeAll(async () => {
      if (skip) return;
      const [corporation] = await callInPage<{ id: string }[]>(engine, 'list_corporations');
      const corporationId = corporation.id;
      await callInPage(engine, 'create_director', {
        input: {
          corporationId,
          name: 'Ada Byron',
          position: 'Director',
          appointmentDate: '2021-01-15',
          status: 'Active',
        },
      });
      await callInPage(engine, 'create_shareholding_with_ledger', {
        input: { corporationId, shareholderName: 'Ada Byron', shares: 10, shareType: 'Common' },
        transactionDate: '2024-03-01',
      });
      await callInPage(engine, 'create_meeting', {
        input: { corporationId, date: '2024-05-02', attendees: 'Ada Byron', summary: 'Annual meeting' },
      });
      await callInPage(engine, 'create_resolution', {
        input: { corporationId, date: '2024-07-01', title: 'Dividend', description: 'Approved.', status: 'Approved' },
      });
      await callInPage(engine, 'create_document', {
        input: { corporationId, name: 'Lease', content: 'Lease of the corporation.', category: 'Contracts' },
      });
      await restartOnDashboard(engine);
    });

    it.skipIf(skip).each(EXPORTS)(
      '$screen: Export PDF pressed by Enter has the focus back once the report is saved',
      async ({ screen, within, label, ...rest }) => {
        await engine.click(nav(screen));
        await count(`//*[@data-screen="${within}"]`, (n) => n > 0);
        if ('open' in rest) {
          await engine.click(`//button[@data-folder="${rest.open[0]}"]`);
          await engine.click(`//button[@data-document="${rest.open[1]}"]`);
        }
        const exportButton = `(//*[@data-screen="${within}"]//button[normalize-space(.)="${label}"])[1]`;
        await count(exportButton, (n) => n > 0);
        const before = pdfs();
        await focus(exportButton);
        await key('Enter');
        await poll(pdfs, (n) => n > before, 60_000);
        expect(await focusWhen((now) => now.text === label)).toMatchObject({ where: 'in main', text: label });
      },
    );

    it.skipIf(skip)(
      "a Quick Access entry chosen by Enter leaves the focus on the new screen's first control",
      async () => {
        await engine.click(nav('dashboard'));
        await focus('//input[@data-global-search]');
        await count('//*[@id="global-search-results"]//button[@data-search-result]', (n) => n > 0);
        await key('ArrowDown');
        await focusWhen((now) => now.text === 'Meetings');
        await key('Enter');
        await count('//*[@data-screen="meetings"]', (n) => n > 0);
        expect(await focusWhen((now) => now.where === 'in main')).toMatchObject({ where: 'in main', first: true });
      },
    );
  });
});
