// The desktop window under Xvfb: the page calls a command through the window's bridge, local
// storage survives a restart, and a screenshot of the window is kept.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  binary,
  exited,
  pageScript,
  removeTempDirs,
  roundTripAnswer,
  startXvfb,
  tempDir,
  waitForLine,
  windowEnv,
} from './support';

const artifacts = process.env.QUILLSTACK_ARTIFACTS ?? join(import.meta.dirname, '..', '..', 'build', 'artifacts');
const haveXvfb = existsSync('/usr/bin/Xvfb');

describe.skipIf(!binary || !haveXvfb)('the desktop window', () => {
  let xvfb: ChildProcess;
  let display = '';
  const home = tempDir('window');

  beforeAll(async () => {
    ({ xvfb, display } = await startXvfb());
  });
  afterAll(() => {
    xvfb?.kill('SIGTERM');
    removeTempDirs();
  });

  // One start of the program with a probe script; answers the probe's result. `whileOpen`
  // runs while the window is still up.
  async function start(probe: string, whileOpen?: () => Promise<void>): Promise<unknown> {
    const file = join(home, 'probe.js');
    writeFileSync(file, probe);
    const child = spawn(binary, ['--probe', file], {
      env: windowEnv(display, join(home, 'data')),
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const line = await waitForLine(child, /^PROBE/);
    await whileOpen?.();
    child.kill('SIGTERM');
    expect(await exited(child)).toBe(0);
    expect(line.startsWith('PROBE ')).toBe(true);
    return JSON.parse(line.slice('PROBE '.length));
  }

  it('serves the page a command, keeps local storage across a restart, and is captured', async () => {
    const first = pageScript('window-first.js').replace('__ROUND_TRIP__', pageScript('round-trip.js'));
    const screenshot = join(artifacts, 'window.png');
    mkdirSync(artifacts, { recursive: true });
    const answer = await start(first, async () => {
      // The first paint of a fresh web view can lag behind the page's load: wait for content.
      for (let attempt = 0; attempt < 40; attempt++) {
        const shot = spawnSync('import', ['-display', display, '-window', 'root', screenshot]);
        expect(shot.status, String(shot.stderr)).toBe(0);
        const colours = spawnSync('identify', ['-format', '%k', screenshot], { encoding: 'utf8' });
        if (Number(colours.stdout) > 16) return;
        await new Promise((resolve) => setTimeout(resolve, 250));
      }
      throw new Error('the window showed no content');
    });
    expect(answer).toEqual({
      roundTrip: roundTripAnswer,
      width: 1400,
      height: 900,
      title: 'QuillStack - Corporate Records Management',
    });
    expect(existsSync(screenshot)).toBe(true);

    expect(await start(pageScript('window-second.js'))).toEqual({ kept: 'kept across restarts' });
  });

  it('without a display says so in one line and points to --serve', () => {
    const env: NodeJS.ProcessEnv = { ...process.env, XDG_DATA_HOME: join(home, 'nodisplay') };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(binary, [], { env, encoding: 'utf8' });
    expect(run.status).toBe(1);
    expect(run.stdout).toBe('');
    expect(run.stderr.trimEnd().split('\n')).toHaveLength(1);
    expect(run.stderr).toContain('quillstack --serve');
    expect(existsSync(join(home, 'nodisplay'))).toBe(false);
  });
});
