// Updates end to end: the program as the tests build it (update endpoint, key and trust
// anchors from the environment) against an HTTPS release server of this test's own, with key
// pairs made by minisign. In Chromium against `--serve`: the check, the download's progress on
// the page while the download runs, the install, and the refusals; in the window under Xvfb:
// the install and the relaunch into the new program.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';

import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { exited, removeTempDirs, startLoopback, startXvfb, tempDir, waitForLine, windowEnv } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';
const testingBinary = process.env.QUILLSTACK_TESTING_BIN ?? '';
const stub = process.env.QUILLSTACK_UPDATE_STUB ?? '';
const haveTools = ['/usr/bin/minisign', '/usr/bin/openssl'].every(existsSync);
const platform = { x64: 'linux-x86_64', arm64: 'linux-aarch64' }[process.arch as string] ?? 'unknown';

const PIECE = 64 * 1024;
const STATUS = '[data-testid="update-status"]';

interface Key {
  publicKey: string; // as the configuration carries it: Base64 of the .pub file
  // Base64 of the .minisig file, its trusted comment naming the release as a release is signed
  // (version and platform entry); `version` null keeps minisign's own comment.
  sign(file: string, version: string | null, entry?: string): string;
}

// A key pair made by minisign, without a password.
function minisignKey(dir: string, name: string): Key {
  const pub = join(dir, `${name}.pub`);
  const sec = join(dir, `${name}.key`);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
  return {
    publicKey: readFileSync(pub).toString('base64'),
    sign(file, version, entry = platform) {
      const comment = version === null ? [] : ['-t', `version:${version} platform:${entry}`];
      execFileSync('minisign', ['-S', '-s', sec, '-m', file, '-x', `${file}.minisig`, ...comment], { stdio: 'ignore' });
      return readFileSync(`${file}.minisig`).toString('base64');
    },
  };
}

// What the release server offers, changed by the tests between steps.
interface Offer {
  version: string;
  payload: Buffer; // the bytes served as the new program
  signature: string;
  delayMs: number; // between pieces of the download
  holdAfter: number; // bytes after which the download waits for `resume` (-1: never)
  packageUrl?: string; // the Debian package's entry, for copies that dpkg installed
  packageSignature?: string; // that entry's signature
}

class ReleaseServer {
  offer!: Offer;
  base = '';
  readonly cert: string;
  private server!: Server;
  private resumeHeld: (() => void) | null = null;
  private heldReached: (() => void) | null = null;
  held: Promise<void> = Promise.resolve();

  constructor(private readonly dir: string) {
    this.cert = join(dir, 'cert.pem');
  }

  async start() {
    const key = join(this.dir, 'key.pem');
    execFileSync(
      'openssl',
      ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', key].concat([
        '-out',
        this.cert,
        '-days',
        '1',
        '-subj',
        '/CN=127.0.0.1',
        '-addext',
        'subjectAltName=IP:127.0.0.1',
      ]),
      { stdio: 'ignore' },
    );
    this.server = createServer({ key: readFileSync(key), cert: readFileSync(this.cert) }, (req, res) => {
      void (async () => {
        if (req.url === '/latest.json') {
          const description = {
            version: this.offer.version,
            notes: 'Faster reports',
            pub_date: '2025-03-01T10:00:00Z',
            platforms: {
              [platform]: { url: `${this.base}/quillstack`, signature: this.offer.signature },
              ...(this.offer.packageUrl
                ? { [`${platform}-deb`]: { url: this.offer.packageUrl, signature: this.offer.packageSignature } }
                : {}),
            },
          };
          res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(description));
          return;
        }
        if (req.url !== '/quillstack') {
          res.writeHead(404).end();
          return;
        }
        const { payload, delayMs, holdAfter } = this.offer;
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': payload.length });
        for (let sent = 0; sent < payload.length;) {
          const end = Math.min(sent + PIECE, payload.length);
          await new Promise((resolve) => res.write(payload.subarray(sent, end), resolve));
          sent = end;
          if (sent === holdAfter) {
            await new Promise<void>((resolve) => {
              this.resumeHeld = resolve;
              this.heldReached?.();
            });
          } else if (delayMs > 0) {
            await new Promise((resolve) => setTimeout(resolve, delayMs));
          }
        }
        res.end();
      })();
    });
    await new Promise<void>((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.base = `https://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  // The next download stops after `bytes` until `resume`; `held` resolves when it got there.
  holdAfter(bytes: number) {
    this.offer.holdAfter = bytes;
    this.held = new Promise((resolve) => (this.heldReached = resolve));
  }

  resume() {
    this.resumeHeld?.();
    this.resumeHeld = null;
  }

  stop() {
    this.resume();
    this.server?.closeAllConnections();
    this.server?.close();
  }

  // The environment that points the program at this server, with its key and certificate.
  env(key: Key): Record<string, string> {
    return {
      QUILLSTACK_TEST_UPDATE_ENDPOINT: `${this.base}/latest.json`,
      QUILLSTACK_TEST_UPDATE_PUBKEY: key.publicKey,
      QUILLSTACK_TEST_UPDATE_CA_FILE: this.cert,
    };
  }
}

describe.skipIf(!testingBinary || !stub || !haveTools)('updates from a release server', () => {
  const dir = tempDir('update');
  const releaseServer = new ReleaseServer(dir);
  let key: Key;
  let strangerKey: Key;
  // The new program: the stand-in release, padded so that its download takes many pieces (the
  // padding after its end does not change what it runs).
  const newProgram = join(dir, 'release', 'quillstack');
  const tampered = join(dir, 'release', 'tampered');
  let payload: Buffer;
  let installs = 0;

  // A copy of the program in a folder of its own, as an unpacked archive or a per-user install.
  function installedCopy(): { program: string; folder: string; bytes: Buffer } {
    const folder = join(dir, `install-${++installs}`);
    mkdirSync(folder);
    const program = join(folder, 'quillstack');
    copyFileSync(testingBinary, program);
    chmodSync(program, 0o755);
    return { program, folder, bytes: readFileSync(program) };
  }

  beforeAll(async () => {
    mkdirSync(join(dir, 'release'));
    payload = Buffer.concat([readFileSync(stub), Buffer.alloc(20 * PIECE)]);
    writeFileSync(newProgram, payload);
    const bad = Buffer.from(payload);
    bad[bad.length - 1] ^= 1;
    writeFileSync(tampered, bad);
    key = minisignKey(dir, 'release');
    strangerKey = minisignKey(dir, 'stranger');
    await releaseServer.start();
  });

  afterAll(() => {
    releaseServer.stop();
    removeTempDirs();
  });

  describe('in Chromium against --serve', () => {
    let browser: BrowserContext;
    let page: Page;
    const consoleLines: string[] = [];

    beforeAll(async () => {
      browser = await chromium.launchPersistentContext(tempDir('chromium'), {
        executablePath: chromiumPath,
        headless: true,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
      });
      page = await browser.newPage();
      page.on('console', (message) => consoleLines.push(message.text()));
    });
    afterAll(async () => {
      await browser?.close();
    });

    // Serves a fresh copy of the program and opens its settings screen, recording every text
    // of the update status line in order.
    async function openSettings(env: Record<string, string> = {}, copy = installedCopy()) {
      const server = await startLoopback({ program: copy.program, env: { ...releaseServer.env(key), ...env } });
      await page.goto(server.url);
      await page.evaluate(`(async () => {
        const { invoke } = await import('/assets/bridge.js');
        await invoke('set_setting', { key: 'onboarding_dismissed', value: true });
      })()`);
      await page.reload();
      await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
      await page.locator(STATUS).waitFor();
      await page.evaluate((selector) => {
        const seen: string[] = [];
        (window as unknown as { updateStatuses: string[] }).updateStatuses = seen;
        const record = () => {
          const text = document.querySelector(selector)?.textContent ?? '';
          if (seen[seen.length - 1] !== text) seen.push(text);
        };
        record();
        new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
      }, STATUS);
      return { ...copy, server };
    }

    const statusText = () => page.locator(STATUS).textContent();
    const statuses = () => page.evaluate(() => (window as unknown as { updateStatuses: string[] }).updateStatuses);
    const filesIn = (folder: string) => readdirSync(folder).sort();

    it('offers the newer version, shows the download moving as it runs, and installs it', async () => {
      releaseServer.offer = {
        version: '1.0.3',
        payload,
        signature: key.sign(newProgram, '1.0.3'),
        delayMs: 20,
        holdAfter: -1,
      };
      const { program, folder, bytes, server } = await openSettings();
      try {
        await page.getByRole('button', { name: 'Check for Updates' }).click();
        await expect.poll(statusText).toBe('Version 1.0.3 is available');

        // The server stops half-way: what the page shows then comes from events of a download
        // that is still running, and is exactly the share received so far.
        const half = 10 * PIECE;
        releaseServer.holdAfter(half);
        await page.getByRole('button', { name: 'Install Update' }).click();
        await releaseServer.held;
        const expected = Math.round((half / payload.length) * 100);
        expect(expected).toBeGreaterThan(0);
        expect(expected).toBeLessThan(100);
        await expect.poll(statusText).toBe(`Downloading update... ${expected}%`);
        const barWidth = await page
          .locator(`${STATUS} + div > div`)
          .evaluate((bar) => parseFloat((bar as HTMLElement).style.width));
        expect(barWidth).toBeCloseTo((half / payload.length) * 100, 2);
        // Nothing is written before the whole download has been verified.
        expect(readFileSync(program).equals(bytes)).toBe(true);
        expect(filesIn(folder)).toEqual(['quillstack']);

        releaseServer.resume();
        await expect.poll(statusText).toBe('Update installed! Restarting...');
        expect(readFileSync(program).equals(payload)).toBe(true);
        expect(filesIn(folder)).toEqual(['quillstack']);
        execFileSync(program); // still executable, and the new program

        const seen = await statuses();
        const percents = seen.flatMap((text) => {
          const match = /^Downloading update\.\.\. (\d+)%$/.exec(text);
          return match ? [Number(match[1])] : [];
        });
        expect(percents[0]).toBe(0);
        expect(percents).toContain(expected);
        expect(percents).toEqual([...percents].sort((a, b) => a - b));
        expect(seen.slice(-1)).toEqual(['Update installed! Restarting...']);
      } finally {
        releaseServer.resume();
        server.child.kill('SIGTERM');
      }
    });

    it('refuses a tampered download, a wrong key, a signature for another release and an older version, replacing nothing', async () => {
      const { program, folder, bytes, server } = await openSettings();
      // The shell's failures are plain texts: the page shows the fallback, the console the text.
      const expectRefusal = async (offer: Offer, reason: string, refusedBy: 'check' | 'install') => {
        releaseServer.offer = offer;
        consoleLines.length = 0;
        await page.evaluate(() => (window as unknown as { updateStatuses: string[] }).updateStatuses.splice(0));
        await page.getByRole('button', { name: 'Check for Updates' }).click();
        if (refusedBy === 'check') {
          await expect.poll(statusText).toBe('Failed to check for updates');
          expect(await statuses()).not.toContain(`Version ${offer.version} is available`);
        } else {
          await expect.poll(statusText).toBe(`Version ${offer.version} is available`);
          await page.getByRole('button', { name: 'Install Update' }).click();
          await expect.poll(statusText).toBe('Failed to install update');
        }
        expect(consoleLines.join('\n')).toContain(reason);
        expect(readFileSync(program).equals(bytes)).toBe(true);
        expect(filesIn(folder)).toEqual(['quillstack']);
      };
      try {
        // Only the download shows bytes that do not match their signature.
        const signature = key.sign(newProgram, '1.0.3');
        await expectRefusal(
          { version: '1.0.3', payload: readFileSync(tampered), signature, delayMs: 0, holdAfter: -1 },
          "The update's signature does not match the downloaded file",
          'install',
        );
        // What the signature shows before the download is refused by the check, never offered:
        // another key, and a correct signature for another release than the one on offer (a
        // rollback offered as a newer version, another platform's build, no release named).
        await expectRefusal(
          { version: '1.0.3', payload, signature: strangerKey.sign(newProgram, '1.0.3'), delayMs: 0, holdAfter: -1 },
          'Update check failed: The update is signed with another key',
          'check',
        );
        await expectRefusal(
          { version: '1.0.9', payload, signature, delayMs: 0, holdAfter: -1 },
          'Update check failed: The update signature is for version 1.0.3, but version 1.0.9 is offered',
          'check',
        );
        const otherPlatform = platform === 'linux-aarch64' ? 'linux-x86_64' : 'linux-aarch64';
        await expectRefusal(
          {
            version: '1.0.3',
            payload,
            signature: key.sign(newProgram, '1.0.3', otherPlatform),
            delayMs: 0,
            holdAfter: -1,
          },
          `Update check failed: The update signature is for ${otherPlatform}, but the download is offered for ${platform}`,
          'check',
        );
        await expectRefusal(
          { version: '1.0.3', payload, signature: key.sign(newProgram, null), delayMs: 0, holdAfter: -1 },
          'Update check failed: The update signature does not name the version and platform it was released for',
          'check',
        );

        // An older version is not offered, and not installed when asked for all the same.
        releaseServer.offer = { version: '1.0.1', payload, signature, delayMs: 0, holdAfter: -1 };
        await page.getByRole('button', { name: 'Check for Updates' }).click();
        await expect.poll(statusText).toBe('Check for the latest version of QuillStack');
        const asked = await page.evaluate(`(async () => {
          const { shellCall } = await import('/assets/bridge.js');
          return shellCall('updater.download_and_install', { version: '1.0.1' }).then(String, String);
        })()`);
        expect(asked).toBe('No newer version is offered');
        expect(readFileSync(program).equals(bytes)).toBe(true);
        expect(filesIn(folder)).toEqual(['quillstack']);
      } finally {
        server.child.kill('SIGTERM');
      }
    });

    it('leaves a copy that the package manager installed to the package manager', async () => {
      const packageUrl = `${releaseServer.base}/quillstack_1.0.3_amd64.deb`;
      releaseServer.offer = {
        version: '1.0.3',
        payload,
        signature: key.sign(newProgram, '1.0.3'),
        delayMs: 0,
        holdAfter: -1,
      };
      // dpkg's list of the package's files names this copy, as for /usr/bin/quillstack.
      const copy = installedCopy();
      const dpkg = join(dir, 'dpkg-info');
      mkdirSync(dpkg, { recursive: true });
      writeFileSync(join(dpkg, 'quillstack.list'), `/.\n${copy.folder}\n${copy.program}\n`);
      const { program, folder, bytes, server } = await openSettings({ QUILLSTACK_TEST_DPKG_INFO: dpkg }, copy);
      try {
        // Without an entry for the package there is nothing for this kind of installation.
        await page.getByRole('button', { name: 'Check for Updates' }).click();
        await expect.poll(statusText).toBe('Failed to check for updates');
        expect(consoleLines.join('\n')).toContain(`The update offers no download for this system (${platform}-deb)`);

        releaseServer.offer = {
          ...releaseServer.offer,
          packageUrl,
          packageSignature: key.sign(newProgram, '1.0.3', `${platform}-deb`),
        };
        await page.getByRole('button', { name: 'Check for Updates' }).click();
        await expect.poll(statusText).toBe('Version 1.0.3 is available');
        await page.getByRole('button', { name: 'Install Update' }).click();
        await expect
          .poll(statusText)
          .toBe(
            "Version 1.0.3 is available. This copy of QuillStack was installed by the system's package manager, which updates it: install the new package with it.",
          );
        const asked = await page.evaluate(`(async () => {
          const { shellCall } = await import('/assets/bridge.js');
          return shellCall('updater.download_and_install', { version: '1.0.3' }).then(String, String);
        })()`);
        expect(asked).toBe(
          `QuillStack 1.0.3 is available as a Debian package (${packageUrl}); this installation is updated by the system's package manager`,
        );
        expect(readFileSync(program).equals(bytes)).toBe(true);
        expect(filesIn(folder)).toEqual(['quillstack']);
      } finally {
        server.child.kill('SIGTERM');
      }
    });
  });

  describe.skipIf(!existsSync('/usr/bin/Xvfb'))('in the window under Xvfb', () => {
    let xvfb: ChildProcess;
    let display = '';

    beforeAll(async () => {
      ({ xvfb, display } = await startXvfb());
    });
    afterAll(() => {
      xvfb?.kill('SIGTERM');
    });

    it('installs the update with progress on the page and relaunches into the new program', async () => {
      releaseServer.offer = {
        version: '1.0.3',
        payload,
        signature: key.sign(newProgram, '1.0.3'),
        delayMs: 40,
        holdAfter: -1,
      };
      const { program } = installedCopy();
      const probe = join(dir, 'window-probe.js');
      writeFileSync(
        probe,
        `const until = async (test) => {
           for (let i = 0; i < 600; i++) {
             const value = test();
             if (value) return value;
             await new Promise((resolve) => setTimeout(resolve, 50));
           }
           throw new Error('timed out');
         };
         const button = (name) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === name);
         const status = () => document.querySelector('${STATUS}')?.textContent ?? '';
         (await until(() => button('Settings'))).click();
         (await until(() => button('Check for Updates'))).click();
         (await until(() => button('Install Update'))).click();
         const seen = [];
         await until(() => {
           const text = status();
           if (seen[seen.length - 1] !== text) seen.push(text);
           return text === 'Update installed! Restarting...';
         });
         return seen;`,
      );
      const child = spawn(program, ['--probe', probe], {
        env: { ...windowEnv(display, join(dir, 'window-data')), ...releaseServer.env(key) },
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      let output = '';
      child.stdout.on('data', (chunk) => (output += chunk));
      try {
        const line = await waitForLine(child, /^PROBE/, 60_000);
        expect(line.startsWith('PROBE ')).toBe(true);
        const seen = JSON.parse(line.slice('PROBE '.length)) as string[];
        const percents = seen.flatMap((text) => {
          const match = /^Downloading update\.\.\. (\d+)%$/.exec(text);
          return match ? [Number(match[1])] : [];
        });
        expect(percents.some((p) => p > 0 && p < 100)).toBe(true);
        expect(percents).toEqual([...percents].sort((a, b) => a - b));
        // One second after the ready text the window closes and starts the new program.
        expect(await exited(child)).toBe(0);
        expect(output).toContain(`\nQuillStack update stub started --probe ${probe}\n`);
        expect(readFileSync(program).equals(payload)).toBe(true);
      } finally {
        child.kill('SIGTERM');
      }
    });
  });
});
