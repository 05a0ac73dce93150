// Two drivers for one set of test steps: Debian's Chromium against `quillstack --serve`
// (playwright-core), and the program's own WebKitGTK window under Xvfb, driven through
// WebKitWebDriver and the window's automation mode. Elements are named by XPath, which both
// understand; the page's alert and confirm texts are collected in `dialogs`, every one answered
// yes, and files the page saves land in `saveDir`.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import WebDriver from 'webdriver';

import {
  answerConfirmation,
  binary,
  exited,
  removeTempDirs,
  SETTLED_IN_PAGE,
  startXvfb,
  tempDir,
  waitForLine,
  type LoopbackServer,
} from './support';

export { startXvfb };

export type EngineName = 'chromium' | 'webkitgtk';

export interface Engine {
  readonly name: EngineName;
  readonly saveDir: string;
  readonly dialogs: string[];
  // Chromium's page, for what only it can drive (its file chooser).
  readonly page?: Page;
  // Runs an async function body in the page with `args` bound; answers its JSON result.
  evaluate<T>(body: string, args?: unknown[]): Promise<T>;
  click(xpath: string): Promise<void>;
  // Types into an empty or cleared text field.
  fill(xpath: string, text: string): Promise<void>;
  // Chooses the option of a select element by its text.
  select(xpath: string, label: string): Promise<void>;
  upload(xpath: string, file: string): Promise<void>;
  // Presses one key (a name as KEYS lists them) on the focused element.
  press(key: keyof typeof KEYS): Promise<void>;
  // Types the text key by key into the focused element, as the user's keyboard does: in the
  // window through the X server (xdotool, which types the characters of any script).
  type(text: string): Promise<void>;
  // Types `text` into the field at `xpath` with the engine's real keyboard (page.keyboard in Chromium,
  // xdotool through the X server in the window), in place of what it holds, key by key.
  typeInto(xpath: string, text: string): Promise<void>;
  count(xpath: string): Promise<number>;
  // The element as the engine paints it, a PNG image.
  screenshot(xpath: string): Promise<Buffer>;
  // The part of the view in `clip` (the view's pixels) as painted now, a PNG image: cheaper
  // than the whole view's.
  viewShot(clip: ViewClip): Promise<Buffer>;
  // Loads the page again through the engine's driver, which answers once the new page has
  // loaded: the window's driver never answers a script sent while its page is being replaced.
  reload(): Promise<void>;
  // Ends the program (the window, or the server and the browser) and starts it again on the
  // same data, local storage included.
  restart(): Promise<void>;
  close(): Promise<void>;
}

export interface ViewClip {
  left: number;
  top: number;
  width: number;
  height: number;
}

// The keys tests press, with their WebDriver code points.
export const KEYS = {
  End: '\uE010',
  Enter: '\uE007',
  Home: '\uE011',
  ArrowDown: '\uE015',
  ArrowUp: '\uE013',
  Escape: '\uE00C',
  Tab: '\uE004',
  // Shift held for the rest of the keys sent.
  'Shift+Tab': '\uE008\uE004',
} as const;

// One command through the page's own call object, as a screen sends it.
export function callInPage<T>(engine: Engine, command: string, args: Record<string, unknown> = {}): Promise<T> {
  return engine.evaluate<T>(`const { invoke } = await import('/assets/bridge.js'); return invoke(args[0], args[1]);`, [
    command,
    args,
  ]);
}

// Answers yes to the confirmation a step asked: in Chromium the page's own dialog, by keys, its
// question then collected in `dialogs` as the window's are; the window's native box is answered
// by its automation mode already.
export async function confirmInPage(engine: Engine): Promise<void> {
  if (engine.page) engine.dialogs.push(await answerConfirmation(engine.page, true));
}

// XPath names of the page's parts, which both drivers take: an element by id, a button by its
// text or label (inside `within`), a dialog by its title, a screen's entry in the sidebar.
export const q = (text: string) => JSON.stringify(text);
export const byId = (id: string) => `//*[@id=${q(id)}]`;
export const button = (text: string, within = '') =>
  `${within}//button[normalize-space(.)=${q(text)} or @aria-label=${q(text)}]`;
export const dialog = (title: string) =>
  `//*[@role="dialog"][@aria-labelledby = //*[normalize-space(.)=${q(title)}]/@id]`;
export const nav = (view: string) => `//button[@data-nav=${q(view)}]`;
// A record's button by its action ("Edit"): it is named with its record, "Edit Jane Roe".
export const recordButton = (action: string, within = '') =>
  `${within}//button[starts-with(@aria-label, ${q(`${action} `)})]`;

// Creates the first corporation through the welcome dialog of an empty data folder.
export async function createFirstCorporation(engine: Engine, name: string, registration: string): Promise<void> {
  const welcome = dialog('Welcome to QuillStack');
  // The first load of a window started on one busy core can take longer than a later screen.
  await poll(
    () => engine.count(welcome),
    (n) => n > 0,
    120_000,
  );
  await engine.fill(byId('welcome-name'), name);
  await engine.fill(byId('welcome-registration'), registration);
  await engine.select(byId('welcome-jurisdiction'), 'Ontario');
  await engine.click(button('Create & Start', welcome));
  await poll(
    () => engine.count(welcome),
    (n) => n === 0,
  );
}

// Loads the page again once `prepare` (a function body, run in the page with `args` bound) has
// stored what the new page is to read, and waits until the interface is back: until it shows
// `shown` (by default the sidebar, which a narrow page folds away). The page comes to rest
// first: the window's page loaded again while it is still starting now and then never finishes
// the new load, its web process busy in the page's timers.
export async function expectReload(
  engine: Engine,
  prepare = '',
  args: unknown[] = [],
  { timeout = 120_000, shown = '[data-nav]' } = {},
): Promise<void> {
  await engine.evaluate(SETTLED_IN_PAGE);
  await engine.evaluate(`window.__beforeReload = true; ${prepare}`, args);
  await engine.reload();
  await poll(
    () =>
      engine.evaluate<boolean>(`return window.__beforeReload !== true && !!document.querySelector(args[0]);`, [shown]),
    (back) => back,
    timeout,
  );
}

// Runs an action after which the page loads itself again (a restore does), and waits until the
// interface is back, showing `shown`. A call that meets the page between two loads counts as
// not back yet; in the window it may go unanswered until the driver's request times out.
export async function expectReloadBy(
  engine: Engine,
  action: () => Promise<unknown>,
  { timeout = 120_000, shown = '[data-nav]' } = {},
): Promise<void> {
  await engine.evaluate(`window.__beforeReload = true;`);
  await action();
  await poll(
    () =>
      engine
        .evaluate<boolean>(`return window.__beforeReload !== true && !!document.querySelector(args[0]);`, [shown])
        .catch(() => false),
    (back) => back,
    timeout,
  );
}

// Reads until the check passes, or fails after `timeout` milliseconds with the last value read.
// Most of what a step waits for holds a frame or two after it: read again soon at first, then
// less and less often, down to every 150 ms, so that a long wait does not keep the cores busy.
export async function poll<T>(read: () => Promise<T> | T, check: (value: T) => boolean, timeout = 30_000): Promise<T> {
  const deadline = Date.now() + timeout;
  const pause = pauses();
  let value = await read();
  while (!check(value)) {
    if (Date.now() > deadline) throw new Error(`gave up waiting; last value ${JSON.stringify(value)}`);
    await pause();
    value = await read();
  }
  return value;
}

// The pauses between the reads of one wait: 10 ms, then twice as long each time up to 150 ms.
function pauses(): () => Promise<void> {
  let next = 10;
  return async () => {
    await new Promise((resolve) => setTimeout(resolve, next));
    next = Math.min(next * 2, 150);
  };
}

// Starts the program again on the same data and waits for its dashboard, as long as a window
// on one busy core takes to show it.
export async function restartOnDashboard(engine: Engine): Promise<void> {
  await engine.restart();
  await poll(
    () => engine.count('//*[@data-screen="dashboard"]'),
    (n) => n > 0,
    120_000,
  );
}

// Closes the dialogs left open (a case that ended inside one), with Escape, and waits until
// none is left: each case then starts on the screen alone.
export async function closeDialogs(engine: Engine): Promise<void> {
  const open = '//*[@role="dialog"]';
  for (let tries = 0; tries < 5 && (await engine.count(open)) > 0; tries++) await engine.press('Escape');
  await poll(
    () => engine.count(open),
    (n) => n === 0,
  );
}

// The element's screenshot once `painted` holds of it. The window paints a change some frames
// after the page has made it, later still when its web process shares a core with the rest, and
// the view's screenshot shows the frame last painted. Should it not hold within `timeout`
// milliseconds, a last screenshot is answered as it is, for the test's own check to say what
// was drawn.
export async function paintedScreenshot(
  engine: Engine,
  xpath: string,
  painted: (png: Buffer) => boolean,
  timeout = 30_000,
): Promise<Buffer> {
  const take = () => engine.screenshot(xpath);
  return poll(take, painted, timeout).catch(take);
}

// The element an XPath names, as a script expression.
const elementAt = (xpath: string) => `document.evaluate(${q(xpath)}, document, null, 9, null).singleNodeValue`;

// Waits until the field holds what was typed into it; `read` runs a script expression. A busy
// engine takes in a long text's keys at its own pace: the wait ends only when the field has
// stopped changing for 30 seconds without holding the text.
async function typed(xpath: string, text: string, read: (script: string) => Promise<string>): Promise<void> {
  let last: string | undefined;
  for (;;) {
    try {
      last = await poll(
        () => read(`${elementAt(xpath)}?.value`),
        (value) => value === text || value !== last,
      );
    } catch {
      throw new Error(`the field ${xpath} holds ${JSON.stringify(last)}, not ${JSON.stringify(text)}`);
    }
    if (last === text) return;
  }
}

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';
export const webDriverPath = '/usr/bin/WebKitWebDriver';
export const haveWebDriver = existsSync(webDriverPath) && existsSync('/usr/bin/Xvfb');

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

// ---- Chromium against the loopback server ----

async function startServer(home: string, port: number): Promise<LoopbackServer> {
  const saveDir = join(home, 'saved');
  const child = spawn(binary, ['--serve', '--port', String(port), '--save-dir', saveDir], {
    env: { ...process.env, XDG_DATA_HOME: join(home, 'data') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const line = await waitForLine(child, /^QuillStack serving at /);
  const match = /^QuillStack serving at (http:\/\/127\.0\.0\.1:\d+)\/#token=([0-9a-f]{64})$/.exec(line);
  if (!match) throw new Error(`unexpected line: ${line}`);
  return { child, origin: match[1], url: `${match[1]}/#token=${match[2]}`, token: match[2], saveDir };
}

// The page's size defaults to the window's; a smaller one shows the narrow layout.
export async function startChromium(viewport = { width: 1400, height: 900 }): Promise<Engine> {
  const home = tempDir('engine-chromium');
  const port = await freePort();
  const profile = join(home, 'profile');
  const dialogs: string[] = [];
  let server: LoopbackServer;
  let context: BrowserContext;
  let page: Page;

  const open = async () => {
    server = await startServer(home, port);
    mkdirSync(server.saveDir, { recursive: true });
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      viewport,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    page = context.pages()[0] ?? (await context.newPage());
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.accept();
    });
    await page.goto(server.url);
  };
  const shut = async () => {
    await context?.close();
    server?.child.kill('SIGTERM');
    if (server) await exited(server.child);
  };
  await open();

  const locate = (xpath: string) => page.locator(`xpath=${xpath}`).first();
  return {
    name: 'chromium',
    saveDir: join(home, 'saved'),
    dialogs,
    get page() {
      return page;
    },
    // An expression text, which the page's policy (no eval) does not govern.
    evaluate: <T>(body: string, args: unknown[] = []) =>
      page.evaluate<T>(`(async (args) => {${body}})(${JSON.stringify(args)})`),
    click: (xpath) => locate(xpath).click(),
    fill: (xpath, text) => locate(xpath).fill(text),
    select: async (xpath, label) => {
      await locate(xpath).selectOption({ label });
    },
    upload: (xpath, file) => locate(xpath).setInputFiles(file),
    press: (key) => page.keyboard.press(key),
    type: (text) => page.keyboard.type(text),
    typeInto: async (xpath, text) => {
      await locate(xpath).click();
      await page.keyboard.press('Control+A');
      await page.keyboard.press('Backspace');
      await page.keyboard.type(text);
      await typed(xpath, text, (script) => page.evaluate<string>(script));
    },
    count: (xpath) => page.locator(`xpath=${xpath}`).count(),
    screenshot: (xpath) => locate(xpath).screenshot({ animations: 'disabled', caret: 'hide' }),
    viewShot: ({ left, top, width, height }) =>
      page.screenshot({ clip: { x: left, y: top, width, height }, animations: 'disabled', caret: 'hide' }),
    reload: async () => {
      await page.reload();
    },
    restart: async () => {
      await shut();
      await open();
    },
    close: shut,
  };
}

// ---- The window through WebKitWebDriver ----

export interface DriverProcess {
  child: ChildProcess;
  port: number;
  lines: string[];
}

// WebKitWebDriver on a free port under `display`; the programs it starts inherit its output,
// so the window's DIALOG lines arrive here.
export async function startWebDriver(display: string, home: string): Promise<DriverProcess> {
  const port = await freePort();
  const child = spawn(webDriverPath, [`--port=${port}`], {
    env: {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: join(home, 'data'),
      NO_AT_BRIDGE: '1',
      GSETTINGS_BACKEND: 'memory',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const lines: string[] = [];
  createInterface({ input: child.stdout }).on('line', (line) => lines.push(line));
  // The window's own word that its web process ended is passed on: it explains the failure
  // that follows.
  createInterface({ input: child.stderr }).on('line', (line) => {
    if (line.startsWith("The window's web process ended")) console.error(line);
  });
  // The driver answers its status once it listens.
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) return { child, port, lines };
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  child.kill('SIGTERM');
  throw new Error('WebKitWebDriver did not start');
}

export function windowSession(driver: DriverProcess, args: string[], connectionRetryTimeout = 60_000) {
  return WebDriver.newSession({
    hostname: '127.0.0.1',
    port: driver.port,
    logLevel: 'warn',
    connectionRetryTimeout,
    connectionRetryCount: 0,
    capabilities: {
      'webkitgtk:browserOptions': { binary, args },
    } as WebdriverIO.Capabilities,
  });
}

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// Sets a field's value through the input element's own setter, which the page's renderer
// watches, and sends the events a user's entry sends; used only to empty a field. The field
// takes the focus first, as it does when a user empties it (and as Chromium's fill does): a
// field emptied from afar would leave open what opens on its entry, the header's search panel,
// with no focus inside to close it when the focus moves on.
const setValueScript = `const [field, value] = arguments;
  if (document.activeElement !== field) field.focus({ preventScroll: true });
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, value);
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new Event('change', { bubbles: true }));`;

// The element drawn at the middle of the one given, as a short tag with its classes and text.
const COVERING_SCRIPT = `const r = arguments[0].getBoundingClientRect();
  const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  if (!top) return 'nothing';
  const text = (top.textContent || '').trim().slice(0, 60);
  return '<' + top.tagName.toLowerCase() + ' class="' + (top.getAttribute('class') || '') + '"> ' + JSON.stringify(text);`;

// `keyDelay`: the milliseconds between the keys xdotool types; a file that types long texts
// may ask for fewer than the 40 that suit a window sharing one core with the rest.
export async function startWindow(display: string, options: { keyDelay?: number } = {}): Promise<Engine> {
  const keyDelay = String(options.keyDelay ?? 40);
  const home = tempDir('engine-window');
  const saveDir = join(home, 'saved');
  mkdirSync(saveDir, { recursive: true });
  const driver = await startWebDriver(display, home);
  const dialogs: string[] = [];
  let seen = 0;
  const collect = () => {
    for (; seen < driver.lines.length; seen++) {
      const line = driver.lines[seen];
      if (line.startsWith('DIALOG ')) dialogs.push(JSON.parse(line.slice('DIALOG '.length)) as string);
    }
  };
  const openSession = async () => {
    const session = await windowSession(driver, ['--automation', '--save-dir', saveDir]);
    await session.setTimeouts(0, 300_000, 300_000);
    return session;
  };
  let session = await openSession();
  // The window's X id, found at its first screenshot (a restart opens another window).
  let window: string | undefined;

  // Retries what a re-rendering page can briefly refuse, as the Chromium driver's locators do:
  // an element replaced while it was found, or one still covered by a closing dialog.
  const retry = async <T>(action: () => Promise<T>): Promise<T> => {
    const deadline = Date.now() + 30_000;
    const pause = pauses();
    for (;;) {
      try {
        return await action();
      } catch (error) {
        // The client names the protocol's error code ("stale element reference") as the error's
        // name, and its message may only say the node "was not found".
        const text = error instanceof Error ? `${error.name} ${error.message}` : String(error);
        if (Date.now() > deadline || !/stale element|click intercepted|not interactable/i.test(text)) throw error;
        await pause();
      }
    }
  };
  const findAll = (xpath: string) =>
    retry(async () => (await session.findElements('xpath', xpath)) as unknown as Record<string, string>[]);
  // The element an XPath names, waited for.
  const find = async (xpath: string): Promise<string> => {
    const deadline = Date.now() + 30_000;
    const pause = pauses();
    for (;;) {
      const found = await findAll(xpath);
      if (found.length > 0) return found[0][ELEMENT];
      if (Date.now() > deadline) throw new Error(`no element ${xpath}`);
      await pause();
    }
  };

  const engine: Engine = {
    name: 'webkitgtk',
    saveDir,
    dialogs,
    evaluate: async <T>(body: string, args: unknown[] = []) => {
      const answer = (await session.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const args = Array.prototype.slice.call(arguments, 0, -1);
         (async () => {${body}})().then((value) => done({ value }), (failure) => done({ failure: String(failure) }));`,
        args as (string | number | boolean | object | null)[],
      )) as { value?: T; failure?: string };
      collect();
      // Not named "error": the client would take the answer for a protocol failure.
      if (answer && 'failure' in answer) throw new Error(answer.failure);
      return answer.value as T;
    },
    // As Chromium's locators do, a click waits for the control to take it: the driver clicks a
    // disabled button without a word, and a screen still reading its list disables its own.
    click: async (xpath) => {
      await retry(async () => {
        const element = await find(xpath);
        // An element replaced meanwhile fails here as stale, and the retry finds it again.
        const deadline = Date.now() + 30_000;
        const pause = pauses();
        while (!(await session.isElementEnabled(element))) {
          if (Date.now() > deadline) throw new Error(`the control ${xpath} stays disabled`);
          await pause();
        }
        await session.elementClick(element).catch(async (error: unknown) => {
          if (!/click intercepted/i.test(String(error))) throw error;
          // Names what lies over the control, for the failure to say what stays in the way.
          const over: unknown = await session
            .executeScript(COVERING_SCRIPT, [{ [ELEMENT]: element }])
            .catch(() => 'unknown');
          throw new Error(`${String(error)}; on top of it: ${String(over)}`, { cause: error });
        });
      });
      collect();
    },
    // Typed keys go to the focused element; should a re-render move the focus meanwhile, the
    // field is typed again. The field is emptied first through the input element's setter: the
    // driver's own clear is not seen by the page's renderer, which then puts the old text back.
    // The window's date fields are text fields, typed like any other.
    fill: (xpath, text) =>
      retry(async () => {
        for (let attempt = 0; ; attempt++) {
          const element = await find(xpath);
          await session.executeScript(setValueScript, [{ [ELEMENT]: element }, '']);
          // The driver refuses to type nothing: an empty text is the field emptied.
          if (text !== '') await session.elementSendKeys(element, text);
          const value = await session.getElementProperty(element, 'value');
          if (value === text) return;
          if (attempt === 2)
            throw new Error(`the field ${xpath} holds ${JSON.stringify(value)}, not ${JSON.stringify(text)}`);
        }
      }),
    select: async (xpath, label) => {
      const option = `${xpath}//option[normalize-space(.)=${JSON.stringify(label)}]`;
      await retry(async () => session.elementClick(await find(option)));
    },
    upload: async (xpath, file) => {
      await session.elementSendKeys(await find(xpath), file);
    },
    press: async (key) => {
      const focused = (await session.getActiveElement()) as unknown as Record<string, string>;
      await session.elementSendKeys(focused[ELEMENT], KEYS[key]);
    },
    type: async (text) => {
      keysFor(display, text);
      await focusWindow(display);
      xdotool(display, ['type', '--delay', keyDelay, text]);
    },
    typeInto: async (xpath, text) => {
      await engine.click(xpath);
      await poll(
        () => session.executeScript(`return document.activeElement === ${elementAt(xpath)};`, []),
        (focused) => focused === true,
      );
      await focusWindow(display);
      xdotool(display, ['key', '--clearmodifiers', 'ctrl+a', 'BackSpace']);
      await engine.type(text);
      await typed(xpath, text, (script) => session.executeScript(`return ${script};`, []) as Promise<string>);
    },
    count: async (xpath) => {
      collect();
      return (await findAll(xpath)).length;
    },
    // WebKitWebDriver's element screenshots come out blank under Xvfb: the view's screenshot,
    // cut to the element's box.
    screenshot: async (xpath) => {
      const element = await find(xpath);
      const box = (await session.executeScript(
        `const r = arguments[0].getBoundingClientRect();
         return [Math.round(r.width), Math.round(r.height), Math.round(r.left), Math.round(r.top)];`,
        [{ [ELEMENT]: element }],
      )) as number[];
      const view = Buffer.from(await session.takeScreenshot(), 'base64');
      const [width, height, left, top] = box;
      const cut = spawnSync('convert', ['png:-', '-crop', `${width}x${height}+${left}+${top}`, '+repage', 'png:-'], {
        input: view,
      });
      if (cut.status !== 0) throw new Error(String(cut.stderr));
      return cut.stdout;
    },
    // Read from the X server, where the view fills the window: the driver's screenshot is the
    // whole view's, several times slower.
    viewShot: async ({ left, top, width, height }) => {
      window ??= await findWindow(display, () => true);
      const shot = spawnSync(
        'import',
        ['-display', display, '-window', window, '-crop', `${width}x${height}+${left}+${top}`, '+repage', 'png:-'],
        {
          maxBuffer: 1 << 26,
        },
      );
      if (shot.status !== 0) throw new Error(String(shot.stderr));
      return shot.stdout;
    },
    reload: async () => {
      await session.refresh();
      collect();
    },
    restart: async () => {
      await session.deleteSession();
      session = await openSession();
      window = undefined;
    },
    // Ended once its window has left the X server: the next window of the file, on the same
    // display, is then the only one that keys, searches and pictures can find.
    close: async () => {
      await session.deleteSession().catch(() => {});
      driver.child.kill('SIGTERM');
      await exited(driver.child);
      await poll(
        () => runXdotool(display, ['search', '--name', `^${WINDOW_TITLE}$`]).stdout.trim(),
        (windows) => windows === '',
      ).catch(() => {});
    },
  };
  return engine;
}

// The window's title, by which xdotool finds it.
export const WINDOW_TITLE = 'QuillStack - Corporate Records Management';

const runXdotool = (display: string, args: string[]) =>
  spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });

// The window's X id, found by its title; `use` is tried on each window found until it takes it.
// A tooltip's window that comes and goes meanwhile can fail the search, so it is tried again.
async function findWindow(display: string, use: (window: string) => boolean): Promise<string> {
  for (let attempt = 0; ; attempt++) {
    const found = runXdotool(display, ['search', '--onlyvisible', '--name', `^${WINDOW_TITLE}$`]);
    const window = found.stdout.trim().split('\n').filter(Boolean).find(use);
    if (window) return window;
    if (attempt === 9) throw new Error(`no window found or none took it: ${found.stderr}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Gives the window the keyboard through the X server, as the user's click on it does.
export async function focusWindow(display: string): Promise<void> {
  await findWindow(display, (window) => runXdotool(display, ['windowfocus', '--sync', window]).status === 0);
}

// Presses a key (as xdotool names it: "Tab", "shift+Tab") in the window through the X server,
// as the user's keyboard does: the window takes the input focus first.
export async function pressInWindow(display: string, key: string): Promise<void> {
  await focusWindow(display);
  xdotool(display, ['key', '--clearmodifiers', key]);
}

// Xvfb for a test file's window engines, started before its tests when the window can be
// driven and ended after them with the file's temporary folders; answers the display's name.
export function windowDisplay(): () => string {
  let xvfb: ChildProcess | undefined;
  let display = '';
  beforeAll(async () => {
    if (haveWebDriver) ({ xvfb, display } = await startXvfb());
  });
  afterAll(() => {
    xvfb?.kill('SIGTERM');
    removeTempDirs();
  });
  return () => display;
}

// The characters beyond ASCII given keys of their own on the display, as a keyboard of their
// script has them. xdotool types a character that no key carries by binding a spare key to it
// and freeing that key once released; a window that reads the keyboard map only after that
// gets no character, and a web process sharing its core with the rest is often that late.
const boundKeys = new Map<string, Set<string>>();
function keysFor(display: string, text: string): void {
  const bound = boundKeys.get(display) ?? new Set<string>();
  boundKeys.set(display, bound);
  const wanted = [...new Set(text)].filter((character) => character.codePointAt(0)! > 0x7e && !bound.has(character));
  if (wanted.length === 0) return;
  const dump = spawnSync('xkbcomp', ['-xkb', display, '-'], { encoding: 'utf8' });
  if (dump.status !== 0) throw new Error(`xkbcomp: ${dump.stderr}`);
  const keymap = dump.stdout;
  const symbolsAt = keymap.indexOf('xkb_symbols');
  const named = keymap.slice(0, keymap.indexOf('\n};', keymap.indexOf('xkb_keycodes')));
  const used = new Set([...keymap.slice(symbolsAt).matchAll(/key\s+<(\w+)>/g)].map((match) => match[1]));
  const spare = [...named.matchAll(/<(\w+)>\s*=\s*\d+;/g)].map((match) => match[1]).filter((key) => !used.has(key));
  if (spare.length < wanted.length) throw new Error(`no spare keys for ${wanted.join('')}`);
  const keys = wanted.map((character, index) => {
    bound.add(character);
    const code = character.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0');
    return `    key <${spare[index]}> { [ U${code} ] };\n`;
  });
  const end = keymap.indexOf('\n};', symbolsAt) + 1;
  const load = spawnSync('xkbcomp', ['-w', '0', '-', display], {
    input: keymap.slice(0, end) + keys.join('') + keymap.slice(end),
    encoding: 'utf8',
  });
  if (load.status !== 0) throw new Error(`xkbcomp: ${load.stderr}`);
}

// Runs xdotool on the display (real key presses through the X server); answers what it printed.
export function xdotool(display: string, args: string[]): string {
  const run = spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${run.stderr}`);
  return run.stdout.trim();
}
