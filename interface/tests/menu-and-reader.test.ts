// In Chromium against `quillstack --serve`, with its keyboard: the folded sidebar of a narrow
// page opens on the current screen's entry, Shift+Tab out of it closes it, and a screen chosen
// in it takes the focus; and what a screen reader is told: dialogs carry their explanation as
// description, a refused field (the welcome dialog's, the lock screen's password) is marked
// invalid and described by its error, the template editor's name is read by its label alone and
// required, and the search's results are named beyond their date, in groups named by title.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { byId, callInPage, dialog, nav, poll, restartOnDashboard, startChromium, type Engine } from './engines';
import { binary, passwordLockRecord } from './support';

vi.setConfig({ testTimeout: 120_000, hookTimeout: 180_000 });

// Where the focus is: the control's data-nav or data-menu-button, whether it is in the main
// content and the main content's first stop of the Tab order.
const FOCUSED = `const element = document.activeElement;
  const main = document.querySelector('main');
  const stops = Array.from(main.querySelectorAll('a[href], button:not([disabled]), input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])'))
    .filter((stop) => stop.getClientRects().length > 0);
  return {
    nav: element?.getAttribute('data-nav') ?? null,
    menuButton: !!element?.hasAttribute('data-menu-button'),
    firstInMain: element !== main && main.contains(element) && stops[0] === element,
    at: element === document.body ? 'body' : element === main ? 'main' : (element?.textContent ?? '').trim().slice(0, 30),
  };`;

// The element's ARIA state and the text of what describes it.
const TOLD = `const element = document.evaluate(args[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
  const described = (element.getAttribute('aria-describedby') ?? '').split(' ').filter(Boolean)
    .map((id) => document.getElementById(id)?.textContent?.trim() ?? '(missing)').join(' ');
  return { invalid: element.getAttribute('aria-invalid'), required: element.getAttribute('aria-required'), described };`;

interface Focused {
  nav: string | null;
  menuButton: boolean;
  firstInMain: boolean;
  at: string;
}

describe.skipIf(!binary)('the folded sidebar of a narrow page', () => {
  let engine: Engine;
  const focused = () => engine.evaluate<Focused>(FOCUSED);
  const focusWhen = (check: (now: Focused) => boolean) => poll(focused, check, 10_000).catch(focused);
  const menuOpen = () => engine.count('//aside[@id="sidebar"]');
  const openMenu = async () => {
    await engine.evaluate(`document.querySelector('[data-menu-button]').focus(); return null;`);
    await engine.press('Enter');
    await poll(menuOpen, (n) => n === 1);
  };
  const choose = async (view: string) => {
    await openMenu();
    await engine.evaluate(`document.querySelector(args[0]).focus(); return null;`, [`[data-nav="${view}"]`]);
    await engine.press('Enter');
    await poll(menuOpen, (n) => n === 0);
  };

  beforeAll(async () => {
    engine = await startChromium({ width: 640, height: 450 });
    await callInPage(engine, 'create_corporation', {
      input: { name: 'Narrow Menu Ltd.', registrationNumber: 'NM-1', incorporationDate: '', jurisdiction: '' },
    });
    await restartOnDashboard(engine);
  });
  afterAll(async () => {
    await engine?.close();
  });

  it('a screen chosen by Enter takes the focus on its first control', async () => {
    await choose('directors');
    await poll(
      () => engine.count('//*[@data-screen="directors"]'),
      (n) => n > 0,
    );
    expect(await focusWhen((now) => now.firstInMain)).toMatchObject({ firstInMain: true });
  });

  it.each(['settings', 'captable'])('opens with the focus on the current screen (%s)', async (view) => {
    await choose(view);
    await openMenu();
    expect(await focusWhen((now) => now.nav === view)).toMatchObject({ nav: view });
    await engine.press('Escape');
    await poll(menuOpen, (n) => n === 0);
  });

  it('Shift+Tab out of its first entry closes it, back on the menu button', async () => {
    await choose('dashboard');
    await openMenu();
    expect(await focusWhen((now) => now.nav === 'dashboard')).toMatchObject({ nav: 'dashboard' });
    await engine.press('Shift+Tab');
    expect(await poll(menuOpen, (n) => n === 0).catch(menuOpen)).toBe(0);
    expect(await focusWhen((now) => now.menuButton)).toMatchObject({ menuButton: true });
  });
});

describe.skipIf(!binary)('what a screen reader is told', () => {
  let engine: Engine;
  const told = (xpath: string) =>
    engine.evaluate<{ invalid: string | null; required: string | null; described: string }>(TOLD, [xpath]);
  const shown = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n > 0,
    );

  beforeAll(async () => {
    engine = await startChromium();
  });
  afterAll(async () => {
    await engine?.close();
  });

  it('the welcome dialog is described, and its refusal is tied to the field', async () => {
    const welcome = dialog('Welcome to QuillStack');
    await poll(
      () => engine.count(welcome),
      (n) => n > 0,
      60_000,
    );
    const description = (await told(welcome)).described;
    await engine.evaluate(`document.getElementById('welcome-name').focus(); return null;`);
    await engine.press('Enter');
    await poll(
      () => told(byId('welcome-name')),
      (now) => now.invalid === 'true',
    ).catch(() => null);
    expect(await told(byId('welcome-name'))).toEqual({
      invalid: 'true',
      required: 'true',
      described: 'Please enter a corporation name',
    });
    expect(description).toBe('Your corporate minute book, simplified.');
  });

  describe('with records', () => {
    beforeAll(async () => {
      await callInPage(engine, 'create_corporation', {
        input: { name: 'Reader Ltd.', registrationNumber: 'RD-1', incorporationDate: '', jurisdiction: '' },
      });
      const [{ id: corporationId }] = await callInPage<{ id: string }[]>(engine, 'list_corporations');
      await callInPage(engine, 'create_meeting', {
        input: { corporationId, date: '2024-05-02', attendees: 'Ada Byron', summary: 'Annual meeting of members' },
      });
      await callInPage(engine, 'create_document', {
        input: { corporationId, name: 'Lease', content: 'Lease of the corporation.', category: 'Contracts' },
      });
      await callInPage(engine, 'set_setting', { key: 'onboarding_completed', value: true });
      await restartOnDashboard(engine);
    });

    it('a message dialog is described by its explanation', async () => {
      await engine.click(nav('documents'));
      await engine.click('//button[@data-folder="Contracts"]');
      await engine.click('//button[@data-document="Lease"]');
      const remove = '//*[@data-screen="documents"]//footer//button[normalize-space(.)="Delete"]';
      await engine.evaluate(
        `document.evaluate(args[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.focus(); return null;`,
        [remove],
      );
      await engine.press('Enter');
      const confirm = dialog('Delete Document');
      await shown(confirm);
      const described = (await told(confirm)).described;
      await engine.press('Escape');
      await poll(
        () => engine.count(confirm),
        (n) => n === 0,
      );
      expect(described).toMatch(/Lease/);
    });

    it('the template editor names its field by its label alone, required', async () => {
      await engine.click(nav('templates'));
      await engine.click('(//button[@data-template])[1]');
      await shown('//*[@data-template-editor]');
      const page = engine.page!;
      expect(await page.getByRole('textbox', { name: 'Document Name', exact: true }).count()).toBe(1);
      expect((await told(byId('template-document-name'))).required).toBe('true');
    });

    it("a meeting's search result is named beyond its date, in a group named by its title", async () => {
      await engine.click(nav('dashboard'));
      await engine.typeInto('//input[@data-global-search]', 'Annual');
      const page = engine.page!;
      const group = page.getByRole('group', { name: 'Meetings', exact: true });
      await poll(
        () => group.count(),
        (n) => n > 0,
      ).catch(() => 0);
      expect(await group.count()).toBe(1);
      expect(await group.getByRole('option', { name: /Annual meeting of members/ }).count()).toBe(1);
      await engine.press('Escape');
    });

    // Last: the page stays locked.
    it('a wrong password marks the lock screen field invalid, described by the error', async () => {
      await callInPage(engine, 'set_setting', {
        key: 'lock_settings',
        value: passwordLockRecord(true),
      });
      await engine.restart();
      await shown(byId('lock-password'));
      await engine.typeInto(byId('lock-password'), 'not the password');
      await engine.press('Enter');
      await poll(
        () => told(byId('lock-password')),
        (now) => now.invalid === 'true',
        60_000,
      ).catch(() => null);
      expect(await told(byId('lock-password'))).toEqual({
        invalid: 'true',
        required: null,
        described: 'Incorrect password',
      });
    });
  });
});
