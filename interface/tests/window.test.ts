// The desktop window under Xvfb: the page calls a command through the window's bridge, local
// storage survives a restart, a screenshot of the window is kept, and the native dialogs are
// modal over the main window, the save dialog starting in the Documents folder.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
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
const TITLE = 'QuillStack - Corporate Records Management';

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
      for (let attempt = 0; attempt < 120; attempt++) {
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
      title: TITLE,
    });
    expect(existsSync(screenshot)).toBe(true);

    expect(await start(pageScript('window-second.js'))).toEqual({ kept: 'kept across restarts' });
  });

  // The native dialogs of a normal start, answered through the X server as a user would:
  // xdotool presses the keys and the mouse button, xprop reads what the window system knows.
  const x = (command: string, args: string[]) => {
    const run = spawnSync(command, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
    return run.status === 0 ? run.stdout.trim() : '';
  };
  // The program's top-level windows on screen (its inner windows carry no class).
  const visibleWindows = (pid: number) =>
    x('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--classname', 'quillstack']);
  const waitUntil = async <T>(read: () => T, done: (value: T) => boolean, what: string): Promise<T> => {
    for (let attempt = 0; attempt < 150; attempt++) {
      const value = read();
      if (done(value)) return value;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    throw new Error(`no ${what} in time`);
  };
  // The id of the window the dialog is transient for, as xprop shows ids (0x... in hex).
  const transientFor = (id: string) =>
    /window id # (0x[0-9a-f]+)/.exec(x('xprop', ['-id', id, 'WM_TRANSIENT_FOR']))?.[1];
  const hex = (id: string) => `0x${Number(id).toString(16)}`;

  // Starts the program with a probe; `whileOpen` gets the main window's and the dialog's ids once
  // a second window of the program is up. Answers the probe's result.
  async function withDialog(
    probe: string,
    options: { env?: NodeJS.ProcessEnv; poke?: (main: string) => void },
    whileOpen: (main: string, dialog: string, pid: number) => Promise<void>,
  ): Promise<unknown> {
    const file = join(home, 'probe.js');
    writeFileSync(file, probe);
    const cwd = tempDir('window-cwd');
    const child = spawn(binary, ['--probe', file], {
      cwd,
      env: { ...windowEnv(display, join(home, 'data')), ...options.env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const result = waitForLine(child, /^PROBE/, 60_000);
    result.catch(() => {}); // awaited below, unless a check fails first
    try {
      const main = await waitUntil(
        () => x('xdotool', ['search', '--onlyvisible', '--pid', String(child.pid), '--name', `^${TITLE}$`]),
        Boolean,
        'main window',
      );
      // Poked once every two seconds, so that no poke lands between the question and its dialog.
      let attempt = 0;
      const dialog = await waitUntil(
        () => {
          if (attempt++ % 10 === 0) options.poke?.(main);
          return visibleWindows(child.pid!)
            .split('\n')
            .find((id) => id && id !== main);
        },
        Boolean,
        'dialog',
      );
      await whileOpen(main, dialog!, child.pid!);
      const line = await result;
      return JSON.parse(line.slice('PROBE '.length));
    } finally {
      child.kill('SIGTERM');
      await exited(child);
    }
  }

  it('keeps the main window from taking input while the confirmation is open', async () => {
    // The page counts the presses it receives; the first click asks the question. A key sent
    // once the question is answered (z) reaches the page after anything sent before it, so what
    // came before that key is all that the question let through.
    const probe = `const presses = [];
      for (const type of ['mousedown', 'keydown']) addEventListener(type, () => presses.push(type), true);
      const after = new Promise((resolve) =>
        addEventListener('keydown', (event) => event.key === 'z' && resolve(presses.length - 1), true));
      await new Promise((resolve) => addEventListener('mousedown', resolve, { once: true }));
      const before = presses.length;
      const answer = await confirm('This will replace all existing data.');
      return { before, during: presses.slice(before, await after), answer };`;
    const clickMain = (main: string) => x('xdotool', ['mousemove', '--window', main, '120', '500', 'click', '1']);
    const answer = await withDialog(probe, { poke: clickMain }, async (main, dialog, pid) => {
      expect(transientFor(dialog)).toBe(hex(main));
      expect(x('xprop', ['-id', dialog, '_NET_WM_STATE'])).toContain('_NET_WM_STATE_MODAL');
      // Clicks and keys aimed at the main window while the question is open.
      x('xdotool', ['windowfocus', '--sync', main]);
      clickMain(main);
      x('xdotool', ['key', 'a', 'b', 'Tab']);
      clickMain(main);
      x('xdotool', ['windowfocus', '--sync', dialog]);
      x('xdotool', ['key', 'Escape']);
      await waitUntil(
        () => visibleWindows(pid),
        (windows) => windows === main,
        'the question closed',
      );
      x('xdotool', ['windowfocus', '--sync', main]);
      x('xdotool', ['key', 'z']);
    });
    expect(answer).toEqual({ before: 1, during: [], answer: false });
  });

  it.each([
    { documents: 'Papers', lands: 'Papers' },
    { documents: null, lands: '' },
  ])(
    'opens the save dialog over the main window, in the Documents folder ($documents) else at home',
    async ({ documents, lands }) => {
      const user = tempDir('window-home');
      const config = join(user, 'config');
      mkdirSync(config, { recursive: true });
      if (documents) {
        mkdirSync(join(user, documents));
        writeFileSync(join(config, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="$HOME/${documents}"\n`);
      }
      const probe = `const { invoke } = await import('/assets/bridge.js');
        return invoke('save_file', { input: { content: 'chosen in the dialog', defaultName: 'dialog-check.txt', fileType: 'txt' } });`;
      const env = { HOME: user, XDG_CONFIG_HOME: config };
      const saved = await withDialog(probe, { env }, async (main, dialog, pid) => {
        expect(transientFor(dialog)).toBe(hex(main));
        // The proposed name, saved where the dialog started. A dialog that has only just come
        // up may not take the key yet: Return again every two seconds until it has closed.
        let attempt = 0;
        await waitUntil(
          () => {
            if (attempt++ % 10 === 0) x('xdotool', ['windowfocus', '--sync', dialog, 'key', 'Return']);
            return visibleWindows(pid);
          },
          (windows) => windows === main,
          'the save dialog closed',
        );
      });
      expect(saved).toBe(true);
      expect(readFileSync(join(user, lands, 'dialog-check.txt'), 'utf8')).toBe('chosen in the dialog');
    },
  );

  // A start that fails (here a data folder that cannot be made: XDG_DATA_HOME is a file, which
  // stops root too) is told in a native message dialog as well as on standard error, with the
  // same exit status, whether the user answers the dialog or the session ends the program. The
  // dialog says first, in the locale's language, that the program could not start and with
  // which data folder, then the technical line; each line is read as the user copies it: Tab
  // moves the focus into it, which selects it whole.
  const folderMark = '{folder}';
  it.each([
    {
      closedBy: 'OK',
      language: 'C',
      heading: `QuillStack could not start with the data folder ${folderMark}`,
      close: (dialog: string) => x('xdotool', ['windowfocus', '--sync', dialog, 'key', 'Return']),
    },
    {
      closedBy: 'SIGTERM',
      language: 'ja_JP.UTF-8',
      heading: `データフォルダー ${folderMark} で QuillStack を起動できませんでした`,
      close: (_dialog: string, child: ChildProcess) => child.kill('SIGTERM'),
    },
  ])(
    'shows a failed start in a message dialog too, in $language, closed by $closedBy',
    async ({ closedBy, language, heading, close }) => {
      const fatal =
        'Failed to setup app: error encountered during setup hook: Failed to create app data dir: Not a directory (os error 20)';
      const notAFolder = join(tempDir('window-fatal'), 'data');
      writeFileSync(notAFolder, 'a file, not a folder');
      const env = { ...windowEnv(display, notAFolder), LANGUAGE: '', LC_ALL: '', LC_MESSAGES: '', LANG: language };
      const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
      let stderr = '';
      child.stderr.on('data', (chunk) => (stderr += chunk));
      const ended = exited(child);
      try {
        const dialog = await waitUntil(
          () => {
            if (child.exitCode !== null)
              throw new Error(`exited with ${child.exitCode} and no dialog; stderr: ${stderr}`);
            // Told apart from the main window, shown first, by its type.
            const isDialog = (id: string) =>
              x('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']).includes('_NET_WM_WINDOW_TYPE_DIALOG');
            return (
              visibleWindows(child.pid!)
                .split('\n')
                .find((id) => id && isDialog(id)) ?? ''
            );
          },
          Boolean,
          'message dialog',
        );
        // The dialog alone: the main window is gone (a search that meets a window as it goes away
        // can come back empty, so it is asked again), and the text is on standard error already.
        await waitUntil(
          () => visibleWindows(child.pid!),
          (windows) => windows === dialog,
          'dialog alone',
        );
        expect(x('xdotool', ['getwindowname', dialog])).toBe('QuillStack');
        await waitUntil(
          () => stderr.split('\n'),
          (lines) => lines.includes(fatal),
          'fatal text on standard error',
        );
        // Kept for a look at the text; many colours mean text is painted, not an empty window.
        const screenshot = join(artifacts, `start-failure-${closedBy}.png`);
        mkdirSync(artifacts, { recursive: true });
        await waitUntil(
          () => {
            const shot = spawnSync('import', ['-display', display, '-window', dialog, screenshot]);
            if (shot.status !== 0) return 0;
            return Number(spawnSync('identify', ['-format', '%k', screenshot], { encoding: 'utf8' }).stdout);
          },
          (colours) => colours > 16,
          'painted dialog',
        );
        // Tab moves the focus to the next line, which selects it; answers the selection.
        const selectNext = (previous: string) => {
          x('xdotool', ['windowfocus', '--sync', dialog, 'key', 'Tab']);
          return waitUntil(
            () => x('xclip', ['-o', '-selection', 'primary']),
            (line) => line !== '' && line !== previous,
            'selected line',
          );
        };
        const first = await selectNext('');
        expect(first).toBe(heading.replace(folderMark, join(notAFolder, 'app.quillstack.desktop')));
        expect(await selectNext(first)).toBe(fatal);
        // On to the OK button, which Return presses.
        x('xdotool', ['windowfocus', '--sync', dialog, 'key', 'Tab']);
        expect(child.exitCode).toBeNull(); // the process waits for the dialog
        close(dialog, child);
        expect(await ended).toBe(1);
        expect(stderr.split('\n').filter((line) => line === fatal)).toHaveLength(1);
        expect(existsSync(notAFolder) && readFileSync(notAFolder, 'utf8')).toBe('a file, not a folder');
      } finally {
        child.kill('SIGKILL');
        await ended;
      }
    },
  );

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
