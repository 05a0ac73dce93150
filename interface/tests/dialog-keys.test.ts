// Tab and Shift+Tab pressed in the dialogs of both engines with real key presses: Playwright's
// keyboard in Chromium, and in the window xdotool through the X server, where Shift+Tab is a key
// of its own (ISO_Left_Tab) that WebKitGTK names "Unidentified", so a dialog that reads only the
// key's name lets the focus out to the page behind. At both ends of each form the focus must wrap
// inside the dialog; Escape closes it and gives the focus back to the control that opened it.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  button,
  callInPage,
  createFirstCorporation,
  dialog,
  haveWebDriver,
  nav,
  poll,
  pressInWindow,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

// The focused control, named by its id, else its label, else its text, with the title of the
// dialog it is in ('' outside every dialog).
const FOCUSED = `const element = document.activeElement;
  if (!element || element === document.body) return { dialog: '', control: 'body' };
  const box = element.closest('[role="dialog"]');
  const title = box ? document.getElementById(box.getAttribute('aria-labelledby'))?.textContent ?? '' : '';
  return {
    dialog: title.trim(),
    control: element.id || element.getAttribute('aria-label') || (element.textContent ?? '').trim(),
  };`;

// The keys pressed, as xdotool names them.
const XDOTOOL_KEYS = { Tab: 'Tab', 'Shift+Tab': 'shift+Tab', Escape: 'Escape' } as const;

const display = windowDisplay();

const engines: EngineName[] = ['chromium', 'webkitgtk'];

describe.skipIf(!binary).each(engines)('the dialogs in %s keep Tab and Shift+Tab inside', (name) => {
  let engine: Engine;
  const skip = name === 'webkitgtk' && !haveWebDriver;

  // A real key press, as the user's keyboard sends it; in the window through the X server.
  const key = async (press: keyof typeof XDOTOOL_KEYS) => {
    if (name === 'chromium') await engine.press(press);
    else await pressInWindow(display(), XDOTOOL_KEYS[press]);
  };
  const focused = () => engine.evaluate<{ dialog: string; control: string }>(FOCUSED);
  // Where the focus is once it is where expected (or, should it never get there, where it is).
  const focusOn = (dialogTitle: string, control: string) =>
    poll(focused, (now) => now.dialog === dialogTitle && now.control === control, 10_000).catch(focused);
  const waitGone = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n === 0,
    );

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    await createFirstCorporation(engine, 'Dialog Keys Ltd.', 'DK-1');
    expect(await callInPage(engine, 'list_corporations')).toHaveLength(1);
  });
  afterAll(async () => {
    await engine?.close();
  });
  // Each case starts with no dialog open, however the one before ended.
  afterEach(async () => {
    if (skip) return;
    for (let tries = 0; tries < 5 && (await engine.count('//*[@role="dialog"]')) > 0; tries++) {
      await engine.press('Escape');
    }
    await waitGone('//*[@role="dialog"]');
  });

  // Each form, opened from its screen's button, with its first and last control: the close
  // button of its header, and the submit button of its footer.
  it.skipIf(skip).each([
    {
      form: 'Director',
      view: nav('directors'),
      open: 'Add Director',
      first: 'Close director form',
      last: 'Add Director',
    },
    {
      form: 'Meeting',
      view: nav('minutes'),
      open: 'Record Meeting',
      first: 'Close meeting form',
      last: 'Record Meeting',
    },
    {
      form: 'Resolution',
      view: nav('resolutions'),
      open: 'Add Resolution',
      first: 'Close resolution form',
      last: 'Add Resolution',
    },
    { form: 'Compliance', view: nav('compliance'), open: 'Add Item', first: 'Close compliance form', last: 'Add Item' },
    {
      form: 'Corporation',
      view: '//button[@data-corporations-button]',
      open: 'Edit',
      title: 'Edit Corporation',
      first: 'Close corporation form',
      last: 'Save Changes',
    },
  ])('$form: Shift+Tab on the first control goes to the last, Tab on the last to the first', async (entry) => {
    const title = entry.title ?? entry.open;
    await engine.click(entry.view);
    await engine.click(`(${button(entry.open)})[1]`);
    const form = dialog(title);
    await poll(
      () => engine.count(form),
      (n) => n > 0,
    );
    // Two frames on, the form has taken the focus (its first field, where that can take it) and
    // listens to the keys.
    await engine.evaluate(`await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));`);
    const at = (control: string) => ({ dialog: title, control });

    await engine.evaluate(`document.evaluate(args[0], document, null, 9, null).singleNodeValue.focus();`, [
      button(entry.first, form),
    ]);
    expect(await focusOn(title, entry.first)).toEqual(at(entry.first));
    await key('Shift+Tab');
    expect(await focusOn(title, entry.last)).toEqual(at(entry.last));
    await key('Tab');
    expect(await focusOn(title, entry.first)).toEqual(at(entry.first));

    // With the focus on the page outside the dialog, either key brings it back in.
    await engine.evaluate(`document.activeElement.blur();`);
    await key('Shift+Tab');
    expect(await focusOn(title, entry.last)).toEqual(at(entry.last));
    await engine.evaluate(`document.activeElement.blur();`);
    await key('Tab');
    expect(await focusOn(title, entry.first)).toEqual(at(entry.first));

    // Escape closes the dialog and gives the focus back to the control that opened it.
    await key('Escape');
    await waitGone(form);
    expect(await focusOn('', entry.open)).toEqual({ dialog: '', control: entry.open });
  });
});
