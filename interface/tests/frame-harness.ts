// Helpers of the frame's browser tests: a fresh `quillstack --serve` with its own data folder,
// commands sent to it directly, and Debian's Chromium driven by playwright-core.
import { spawn, type ChildProcess } from 'node:child_process';
import { pbkdf2Sync } from 'node:crypto';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { chromium, type Browser, type Page } from 'playwright-core';

export const binary = process.env.QUILLSTACK_BIN ?? '';
const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';

export interface Served {
  child: ChildProcess;
  home: string;
  url: string;
  call: <T = unknown>(command: string, args?: Record<string, unknown>) => Promise<T>;
  stop: () => void;
}

// A server on a new data folder, or on the given one (as a restart of the program would find it).
export async function serve(home = mkdtempSync(join(tmpdir(), 'quillstack-frame-'))): Promise<Served> {
  const child = spawn(binary, ['--serve', '--save-dir', join(home, 'saved')], {
    env: { ...process.env, XDG_DATA_HOME: join(home, 'data') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the server printed no address')), 30_000);
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = /^QuillStack serving at (\S+)$/.exec(line);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  const origin = url.split('/#')[0];
  const token = url.split('token=')[1];
  const call = async <T>(command: string, args: Record<string, unknown> = {}) => {
    const response = await fetch(`${origin}/invoke/${command}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-QuillStack-Token': token },
      body: JSON.stringify(args),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${command}: ${text}`);
    return (text === '' ? null : JSON.parse(text)) as T;
  };
  return { child, home, url, call, stop: () => child.kill('SIGTERM') };
}

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync'],
  });
}

// A page on a fresh origin (each server has its own port), so local storage starts empty.
export async function openPage(
  browser: Browser,
  served: Served,
  before?: (page: Page) => Promise<void>,
): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  await page.goto(served.url);
  if (before) {
    await before(page);
    await page.reload();
  }
  return page;
}

export function createCorporation(served: Served, name: string, registrationNumber: string) {
  return served.call<{ id: string }>('create_corporation', {
    input: { name, registrationNumber, incorporationDate: '2020-01-15', jurisdiction: 'Ontario, Canada' },
  });
}

// A lock-screen password hash in the current form, with a fixed salt.
export function currentFormHash(password: string, iterations: number): string {
  const salt = Buffer.alloc(16, 3);
  const derived = pbkdf2Sync(password, salt, iterations, 32, 'sha256');
  return ['pbkdf2-sha256', String(iterations), salt.toString('base64'), derived.toString('base64')].join('$');
}
