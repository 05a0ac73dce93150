// Shared helpers of the browser and window tests: the program under test, temporary folders
// and the loopback server.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import type { Page } from 'playwright-core';

export const binary = process.env.QUILLSTACK_BIN ?? '';

const madeDirs: string[] = [];

export function tempDir(name: string): string {
  const dir = mkdtempSync(join(tmpdir(), `quillstack-${name}-`));
  madeDirs.push(dir);
  return dir;
}

export function removeTempDirs(): void {
  for (const dir of madeDirs.splice(0)) rmSync(dir, { recursive: true, force: true });
}

export function pageScript(name: string): string {
  return readFileSync(new URL(`page/${name}`, import.meta.url), 'utf8');
}

// The expected round-trip answer of page/round-trip.js, wherever the page runs.
export const roundTripAnswer = {
  value: { a: [true, null, 'é'], b: 1 },
  missing: null,
  rejections: [
    {
      text: 'invalid args `value` for command `set_setting`: command set_setting missing required key value',
      type: 'string',
      isError: false,
    },
    { text: 'Command list_directorz not found', type: 'string', isError: false },
  ],
};

// Resolves with the first line of the child's standard output that matches, or rejects when
// the child ends first or the time runs out.
export function waitForLine(child: ChildProcess, pattern: RegExp, timeoutMs = 30_000): Promise<string> {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    let stderr = '';
    child.stderr?.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => reject(new Error(`no line ${pattern} in time; stderr: ${stderr}`)), timeoutMs);
    lines.on('line', (line) => {
      if (pattern.test(line)) {
        clearTimeout(timer);
        resolve(line);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`exited with ${code} before ${pattern}; stderr: ${stderr}`));
    });
  });
}

export function exited(child: ChildProcess): Promise<number | null> {
  if (child.exitCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolve) => child.on('exit', (code) => resolve(code)));
}

// Starts Xvfb on a free display number; answers the display name. -noreset: otherwise the
// server resets when its last client leaves and drops a client that is still connecting, so a
// window started again while the old one closes finds no display (likely on one core).
export async function startXvfb(): Promise<{ xvfb: ChildProcess; display: string }> {
  const args = ['-displayfd', '1', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', '-noreset'];
  const xvfb = spawn('/usr/bin/Xvfb', args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const line = await waitForLine(xvfb, /^\d+$/, 20_000);
  return { xvfb, display: `:${line.trim()}` };
}

// The environment of a window started under Xvfb.
export function windowEnv(display: string, dataHome: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: dataHome,
    NO_AT_BRIDGE: '1',
    GSETTINGS_BACKEND: 'memory',
  };
}

// A stored lock record with a password set (whose hash no password typed matches), its last
// activity now: the page opens unlocked, or, `manuallyLocked`, on the lock screen.
export function passwordLockRecord(manuallyLocked = false) {
  return {
    passwordHash: 'pbkdf2-sha256$600000$c2FsdA==$aGFzaA==',
    autoLockMinutes: 60,
    lastActivity: Date.now(),
    manuallyLocked,
  };
}

export interface LoopbackServer {
  child: ChildProcess;
  origin: string;
  url: string;
  token: string;
  saveDir: string;
}

// `program` and `env` default to the program under test and no additions; `port` to a free
// one the server picks, `home` (its data and save folders) to a new folder.
export async function startLoopback(
  options: { program?: string; env?: Record<string, string>; port?: number; home?: string } = {},
): Promise<LoopbackServer> {
  const home = options.home ?? tempDir('serve');
  const saveDir = join(home, 'saved');
  const port = options.port === undefined ? [] : ['--port', String(options.port)];
  const child = spawn(options.program ?? binary, ['--serve', ...port, '--save-dir', saveDir], {
    env: { ...process.env, XDG_DATA_HOME: join(home, 'data'), ...options.env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const line = await waitForLine(child, /^QuillStack serving at /);
  const match = /^QuillStack serving at (http:\/\/127\.0\.0\.1:\d+)\/#token=([0-9a-f]{64})$/.exec(line);
  if (!match) throw new Error(`unexpected line: ${line}`);
  return { child, origin: match[1], url: `${match[1]}/#token=${match[2]}`, token: match[2], saveDir };
}

// One command sent to the server directly, as the page's call object would send it.
export async function callCommand<T = unknown>(
  server: LoopbackServer,
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const response = await fetch(`${server.origin}/invoke/${command}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-QuillStack-Token': server.token },
    body: JSON.stringify(args),
  });
  const body = await response.text();
  if (!response.ok) throw new Error(`${command}: ${body}`);
  return (body === '' ? null : JSON.parse(body)) as T;
}

// A director and a document that a search is to find, each last of thirty others on its screen
// (cards by name; a category's cards newest first, by name at equal times), so that showing it
// takes a scroll; answers their ids.
export async function lastOfManyCards(
  call: <T>(command: string, args: Record<string, unknown>) => Promise<T>,
  corporationId: string,
): Promise<{ directors: string; documents: string }> {
  const director = (name: string) =>
    call<{ id: string }>('create_director', {
      input: { corporationId, name, position: 'Director', appointmentDate: '2021-01-15', status: 'Active' },
    });
  const document = (name: string) =>
    call<{ id: string }>('create_document', {
      input: { corporationId, name, content: 'Minutes.', category: 'Records' },
    });
  for (let n = 10; n < 40; n += 1) await director(`Director ${n}`);
  const directors = (await director('Zoe Quill')).id;
  const documents = (await document('Zeta founding charter')).id;
  for (let n = 10; n < 40; n += 1) await document(`Record ${n}`);
  return { directors, documents };
}

// The page's own confirmation, which a browser shows in place of its box: once it has taken the
// focus (on Cancel), it is answered with keys as a keyboard user does: Enter on Cancel, or Tab
// to the button that goes ahead and Enter. Answers the question it asked.
// The files saves have finished in `folder`: a save under way writes a hidden temporary file
// beside them, which gets the file's name only once it is whole.
export function finishedFiles(folder: string): string[] {
  return existsSync(folder) ? readdirSync(folder).filter((name) => !name.startsWith('.')) : [];
}

export async function answerConfirmation(page: Page, yes: boolean): Promise<string> {
  await page.waitForFunction(() => document.activeElement?.closest('[data-confirmation]') != null);
  const question = await page.evaluate(() => {
    const box = document.querySelector('[data-confirmation]');
    return document.getElementById(box?.getAttribute('aria-labelledby') ?? '')?.textContent ?? '';
  });
  if (yes) await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.locator('[data-confirmation]').waitFor({ state: 'detached' });
  return question;
}

// An async function's body for the page: two frames drawn, a harmless read through the page's
// own call object answered, two frames again, and an idle moment where the engine has them.
// What the page began in answer to anything before it (a request, a save, a render, a move of
// the focus, work put off until idle) has begun by then, so a test checks that such a thing did
// not happen after this round trip, not after a fixed time.
export const SETTLED_IN_PAGE = `const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  await frame();
  await frame();
  const { invoke } = await import('/assets/bridge.js');
  await invoke('get_setting', { key: 'settled' });
  await frame();
  await frame();
  if (typeof requestIdleCallback === 'function') await new Promise((resolve) => requestIdleCallback(() => resolve()));
  return null;`;

export async function pageSettled(page: Page): Promise<void> {
  await page.evaluate(`(async () => { ${SETTLED_IN_PAGE} })()`);
}

// Counts the calls of `command` the page sends from now on, as they leave it.
export function callsSent(page: Page, command: string): () => number {
  let sent = 0;
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === `/invoke/${command}`) sent += 1;
  });
  return () => sent;
}
