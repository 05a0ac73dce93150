// Tab and Shift+Tab pressed in the dialogs of both engines with real key presses: Playwright's
// keyboard in Chromium, and in the window xdotool through the X server, where Shift+Tab is a key
// of its own (ISO_Left_Tab) that WebKitGTK names "Unidentified", so a dialog that reads only the
// key's name lets the focus out to the page behind. At both ends of each form the focus must wrap
// inside the dialog; Escape closes it and gives the focus back to the control that opened it.
// Every control a dialog shows is reached (the audit log's hash lines), a confirmation of a
// deletion opens on a control that keeps the record, a control that leaves an open dialog hands
// the focus to the one in its place, and the Documents screen's views take the focus as they open.
import type { FileChooser } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  button,
  callInPage,
  closeDialogs,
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
  recordButton,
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
const XDOTOOL_KEYS = { Tab: 'Tab', 'Shift+Tab': 'shift+Tab', Escape: 'Escape', Enter: 'Return' } as const;

// A PDF file small enough to read at a glance; the core checks only its signature.
const PDF = Buffer.from('%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n');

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

  // The value of the attribute on the focused element or the nearest element around it.
  const focusedIn = (attribute: string) =>
    engine.evaluate<string | null>(`return document.activeElement?.closest(args[0])?.getAttribute(args[1]) ?? null;`, [
      `[${attribute}]`,
      attribute,
    ]);
  // Tab, and the focus once it has moved (the window takes the key through the X server, later).
  const tab = async () => {
    await engine.evaluate(`window.beforeTab = document.activeElement;`);
    await key('Tab');
    await poll(
      () => engine.evaluate<boolean>(`return document.activeElement !== window.beforeTab;`),
      (moved) => moved,
      10_000,
    ).catch(() => false);
    return focused();
  };
  // Tab on until the control of the dialog is reached, as a keyboard user goes; where it is.
  const tabTo = async (dialogTitle: string, control: string) => {
    let now = await focused();
    for (let tries = 0; tries < 8 && !(now.dialog === dialogTitle && now.control === control); tries++)
      now = await tab();
    return now;
  };
  const focus = (xpath: string) =>
    engine.evaluate(`document.evaluate(args[0], document, null, 9, null).singleNodeValue.focus();`, [xpath]);
  // Two frames on, an opened dialog has taken the focus and listens to the keys.
  const settle = () =>
    engine.evaluate(`await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));`);
  const shown = (xpath: string) =>
    poll(
      () => engine.count(xpath),
      (n) => n > 0,
    );
  const documentNames = async () =>
    (await callInPage<{ name: string }[]>(engine, 'list_documents', { corporationId })).map((entry) => entry.name);
  // The Documents screen as it opens, on its folders.
  const openDocuments = async () => {
    await engine.click(nav('dashboard'));
    await engine.click(nav('documents'));
    await shown('//*[@data-screen="documents"]//button[@data-folder]');
  };
  let corporationId = '';

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    await createFirstCorporation(engine, 'Dialog Keys Ltd.', 'DK-1');
    const corporations = await callInPage<{ id: string }[]>(engine, 'list_corporations');
    expect(corporations).toHaveLength(1);
    corporationId = corporations[0].id;
    for (const document of ['Lease', 'Supply agreement']) {
      await callInPage(engine, 'create_document', {
        input: { corporationId, name: document, content: `${document} of the corporation.`, category: 'Contracts' },
      });
    }
    // The lists are read afresh at the start.
    await engine.restart();
    await shown('//*[@data-screen="dashboard"]');
  });
  afterAll(async () => {
    await engine?.close();
  });
  // Each case starts with no dialog open, however the one before ended.
  afterEach(async () => {
    if (!skip) await closeDialogs(engine);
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
      open: 'Edit Dialog Keys Ltd.',
      opener: recordButton('Edit'),
      title: 'Edit Corporation',
      first: 'Close corporation form',
      last: 'Save Changes',
    },
  ])('$form: Shift+Tab on the first control goes to the last, Tab on the last to the first', async (entry) => {
    const title = entry.title ?? entry.open;
    await engine.click(entry.view);
    await engine.click(`(${entry.opener ?? button(entry.open)})[1]`);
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

  // Chromium's file chooser answers the picker opened with Enter; the window's is the desktop's.
  it.skipIf(skip || name !== 'chromium')(
    'Upload: the file chosen by keyboard leaves the focus in the dialog on the control in the picker’s place',
    async () => {
      // Listened for before the dialog opens: the browser takes a while to hand its choosers
      // over, and one opened before that is lost.
      const chooserShown = new Promise<FileChooser>((resolve) => engine.page!.once('filechooser', resolve));
      await openDocuments();
      await engine.click(button('Upload File'));
      const upload = dialog('Upload File');
      await shown(upload);
      // The picker has the first focus.
      await poll(focused, (now) => now.control.startsWith('Click to select a file'));
      await key('Enter');
      const chooser = await chooserShown;
      await chooser.setFiles({ name: 'charter.pdf', mimeType: 'application/pdf', buffer: PDF });
      expect(await focusOn('Upload File', 'Remove file')).toEqual({ dialog: 'Upload File', control: 'Remove file' });

      // On by keyboard to Upload, past the name the file gave, and Enter stores the document.
      // Upload takes the focus once the file is read: on a busy machine that is a while after
      // the picker has closed, and a walk before it would go round without Upload.
      await shown(`${button('Upload', upload)}[not(@disabled)]`);
      expect(await tabTo('Upload File', 'Upload')).toEqual({ dialog: 'Upload File', control: 'Upload' });
      await key('Enter');
      await waitGone(upload);
      expect(await documentNames()).toContain('charter');
    },
  );

  it.skipIf(skip)('Upload: the dialog opens on the picker, and Tab and Shift+Tab go in the order drawn', async () => {
    await openDocuments();
    await engine.click(button('Upload File'));
    const upload = dialog('Upload File');
    await shown(upload);
    // The picker, named by its text as FOCUSED names it.
    const picker = await engine.evaluate<string>(
      `return document.evaluate(args[0], document, null, 9, null).singleNodeValue.textContent.trim();`,
      [`${upload}//button[starts-with(normalize-space(.), "Click to select a file")]`],
    );
    expect(await focusOn('Upload File', picker)).toEqual({ dialog: 'Upload File', control: picker });
    // Upload waits for a file: it is no stop yet.
    const drawn = ['upload-document-name', 'upload-document-category', 'Cancel', 'Close upload dialog', picker];
    const forward: string[] = [];
    for (const control of drawn) {
      await key('Tab');
      forward.push((await focusOn('Upload File', control)).control);
    }
    expect(forward).toEqual(drawn);
    const backward: string[] = [];
    for (const control of [...drawn].reverse().slice(1)) {
      await key('Shift+Tab');
      backward.push((await focusOn('Upload File', control)).control);
    }
    expect(backward).toEqual([...drawn].reverse().slice(1));
  });

  it.skipIf(skip)('Audit Log: Tab reaches the hash line of every entry, and Enter opens it', async () => {
    await engine.click(nav('settings'));
    await engine.click('//button[contains(normalize-space(.), "View and export all changes")]');
    const audit = dialog('Audit Log');
    await shown(`${audit}//summary`);
    await settle();
    const lines = await engine.evaluate<string[]>(
      `return Array.from(document.querySelectorAll('[data-audit-entry] summary'), (line) =>
         line.closest('[data-audit-entry]').getAttribute('data-audit-entry'));`,
    );
    expect(lines.length).toBeGreaterThan(1);

    // Once round the dialog from its close button: every hash line is a stop on the way.
    await focus(button('Close audit log', audit));
    const reached: string[] = [];
    for (let step = 0; step < lines.length + 5; step++) {
      await tab();
      const now = await engine.evaluate<{ line: string | null; control: string | null }>(
        `const element = document.activeElement;
         return {
           line: element.matches('summary') ? element.closest('[data-audit-entry]').getAttribute('data-audit-entry') : null,
           control: element.getAttribute('aria-label'),
         };`,
      );
      if (now.control === 'Close audit log') break;
      if (now.line !== null) reached.push(now.line);
    }
    expect(reached).toEqual(lines);

    const last = `(${audit}//summary)[last()]`;
    await focus(last);
    await key('Enter');
    expect(
      await poll(
        () =>
          engine.evaluate<boolean>(
            `return document.evaluate(args[0], document, null, 9, null).singleNodeValue.parentElement.open;`,
            [last],
          ),
        (open) => open,
        10_000,
      ).catch(() => false),
    ).toBe(true);
  });

  it.skipIf(skip)(
    'Delete Document: the confirmation opens on a control that keeps the document; Enter twice deletes nothing',
    async () => {
      await openDocuments();
      await engine.click('//button[@data-folder="Contracts"]');
      await engine.click('//button[@data-document="Lease"]');
      const remove = '//*[@data-screen="documents"]//footer//button[normalize-space(.)="Delete"]';
      await focus(remove);
      await key('Enter');
      const confirm = dialog('Delete Document');
      await shown(confirm);
      expect(await focusOn('Delete Document', 'Close dialog')).toEqual({
        dialog: 'Delete Document',
        control: 'Close dialog',
      });
      await key('Enter');
      await waitGone(confirm);
      expect(await focusOn('', 'Delete')).toEqual({ dialog: '', control: 'Delete' });
      expect(await documentNames()).toContain('Lease');
    },
  );

  it.skipIf(skip)(
    'Documents: a folder or a document opened, and Back, focus the view opened; a confirmed delete focuses the list',
    async () => {
      await openDocuments();
      await focus('//button[@data-folder="Contracts"]');
      await key('Enter');
      expect(await focusOn('', 'Back to Folders')).toEqual({ dialog: '', control: 'Back to Folders' });
      const openFirstCard = async () => {
        await key('Tab');
        const card = await poll(
          () => focusedIn('data-document'),
          (found) => found !== null,
        );
        await key('Enter');
        expect(await focusOn('', 'Back')).toEqual({ dialog: '', control: 'Back' });
        return card;
      };
      await openFirstCard();
      await key('Enter');
      expect(await focusOn('', 'Back to Folders')).toEqual({ dialog: '', control: 'Back to Folders' });

      // Deleted from its own view, the document leaves the focus on the list it was in.
      const deleted = await openFirstCard();
      const before = await documentNames();
      await focus('//*[@data-screen="documents"]//footer//button[normalize-space(.)="Delete"]');
      await key('Enter');
      const confirm = dialog('Delete Document');
      await shown(confirm);
      await focusOn('Delete Document', 'Close dialog');
      expect(await tabTo('Delete Document', 'Delete')).toEqual({ dialog: 'Delete Document', control: 'Delete' });
      await key('Enter');
      await waitGone(confirm);
      const left = before.filter((entry) => entry !== deleted);
      expect(await poll(documentNames, (names) => names.length === left.length)).toEqual(left);
      const now = await poll(
        () => focusedIn('data-document'),
        (found) => found !== null,
        10_000,
      ).catch(() => null);
      expect(now).not.toBeNull();
      expect(left).toContain(now);
    },
  );
});
