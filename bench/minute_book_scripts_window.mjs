// The window column of the scripts bench: the mixed-script minute book saved from Settings in
// the program's own WebKitGTK window under Xvfb, driven through WebKitWebDriver and the
// window's automation mode. For the first press after the window starts and for the next one:
// the time from the press to the saved file, the longest stall of the page's main thread while
// it ran, and the file's size.
//
// WebKit has no long-task entries, so the stall is probed: a timer that asks to run every
// 5 ms notes the largest gap between its runs, and an animation-frame loop the largest gap
// between frames. A page that stays free shows gaps near 5 ms and one frame (17 ms); on a
// machine with more runnable threads than cores a gap also counts the time the page's thread
// waited for a core.
//
// Used by bench/minute_book_scripts_bench.mjs, which seeds each program's database;
// `windowColumn(builds, seeded)` takes its [label, build folder] pairs and `seeded(binary)`,
// which answers a scratch folder whose data/ holds the seeded database, and answers one row
// per build (or the reason the window gave no figures).
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const need = createRequire(join(root, 'interface', 'package.json'));
const { default: WebDriver } = await import(pathToFileURL(need.resolve('webdriver')).href);

// The window's web process is drawn with Mesa's software rasteriser under Xvfb, which can end
// it ("Unsupported result type"); these settings keep it on the plain software path. They
// change how the window paints, not how the page builds a report.
const SOFTWARE_DRAWING = {
  LIBGL_ALWAYS_SOFTWARE: '1',
  GALLIUM_DRIVER: 'softpipe',
  WEBKIT_DISABLE_DMABUF_RENDERER: '1',
};

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

function ended(child) {
  return child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve()
    : new Promise((done) => child.once('exit', done));
}

async function startXvfb() {
  const xvfb = spawn('/usr/bin/Xvfb', ['-displayfd', '1', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const line = await new Promise((done) => createInterface({ input: xvfb.stdout }).once('line', done));
  return { xvfb, display: `:${line.trim()}` };
}

async function startDriver(display, home) {
  const port = await freePort();
  const driver = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      ...SOFTWARE_DRAWING,
      DISPLAY: display,
      XDG_DATA_HOME: join(home, 'data'),
      NO_AT_BRIDGE: '1',
      GSETTINGS_BACKEND: 'memory',
    },
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) return { driver, port };
    } catch {
      // not listening yet
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  driver.kill('SIGTERM');
  throw new Error('WebKitWebDriver did not start');
}

async function inPage(session, body, args = []) {
  const answer = await session.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     (async () => {${body}})().then((value) => done({ value }), (failure) => done({ failure: String(failure) }));`,
    args,
  );
  if ('failure' in answer) throw new Error(answer.failure);
  return answer.value;
}

// The session may begin on the window's first, empty document; scripts wait for the page.
async function pageLoaded(session) {
  for (let attempt = 0; attempt < 1200; attempt += 1) {
    try {
      const [protocol, state] = await session.executeScript('return [location.protocol, document.readyState];', []);
      if (protocol !== 'about:' && state !== 'loading') return;
    } catch {
      // The document was being replaced.
    }
    await new Promise((done) => setTimeout(done, 25));
  }
  throw new Error('the window did not load its page');
}

// Presses the export button with both probes running, and waits for the saved file.
async function press(session, saveDir) {
  for (const file of existsSync(saveDir) ? readdirSync(saveDir) : []) rmSync(join(saveDir, file));
  const start = Date.now();
  await inPage(
    session,
    `const probe = { timer: 0, frame: 0, running: true };
     window.__stallProbe = probe;
     let lastTick = performance.now();
     const tick = () => {
       const now = performance.now();
       probe.timer = Math.max(probe.timer, now - lastTick);
       lastTick = now;
       if (probe.running) setTimeout(tick, 5);
     };
     setTimeout(tick, 5);
     let lastFrame = 0;
     const frame = (now) => {
       if (lastFrame) probe.frame = Math.max(probe.frame, now - lastFrame);
       lastFrame = now;
       if (probe.running) requestAnimationFrame(frame);
     };
     requestAnimationFrame(frame);
     const button = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Export Summary PDF'));
     if (!button) throw new Error('no export button');
     button.click();`,
  );
  let file;
  for (;;) {
    file = (existsSync(saveDir) ? readdirSync(saveDir) : []).find((f) => f.endsWith('_Minute_Book_Summary.pdf'));
    if (file && readFileSync(join(saveDir, file)).includes('%%EOF')) break;
    if (Date.now() - start > 180_000) throw new Error('the minute book was not saved');
    await new Promise((done) => setTimeout(done, 10));
  }
  const ms = Date.now() - start;
  const { timer, frame } = await inPage(
    session,
    `const probe = window.__stallProbe;
     // The gap still open at the end counts too.
     await new Promise((r) => setTimeout(r, 50));
     probe.running = false;
     return probe;`,
  );
  return { ms, timer, frame, kib: statSync(join(saveDir, file)).size / 1024 };
}

async function measure(display, binary, home) {
  const saveDir = join(home, 'saved');
  mkdirSync(saveDir, { recursive: true });
  const { driver, port } = await startDriver(display, home);
  try {
    const session = await WebDriver.newSession({
      hostname: '127.0.0.1',
      port,
      logLevel: 'silent',
      connectionRetryCount: 0,
      capabilities: {
        'webkitgtk:browserOptions': { binary, args: ['--automation', '--save-dir', saveDir] },
      },
    });
    try {
      await session.setTimeouts(0, 300_000, 300_000);
      await pageLoaded(session);
      await inPage(
        session,
        `while (!document.querySelector('[data-nav="settings"]')) await new Promise((r) => setTimeout(r, 10));
         document.querySelector('[data-nav="settings"]').click();
         while (![...document.querySelectorAll('button')].some((b) => b.textContent.includes('Export Summary PDF') && !b.disabled))
           await new Promise((r) => setTimeout(r, 10));`,
      );
      const first = await press(session, saveDir);
      const again = await press(session, saveDir);
      return { first, again };
    } finally {
      await session.deleteSession().catch(() => {});
    }
  } finally {
    driver.kill('SIGTERM');
    await ended(driver);
  }
}

export async function windowColumn(builds, seeded) {
  const { xvfb, display } = await startXvfb();
  const rows = [];
  try {
    for (const [label, dir] of builds) {
      const binary = join(dir, 'quillstack');
      let row = { label, failure: 'not measured' };
      // A web process lost under Xvfb ends the session: measured once more on a fresh seed.
      for (let attempt = 1; attempt <= 2 && row.failure; attempt += 1) {
        const home = await seeded(binary);
        try {
          row = { label, ...(await measure(display, binary, home)) };
        } catch (error) {
          row = { label, failure: error instanceof Error ? error.message : String(error) };
          console.error(`window, ${label}, attempt ${attempt}: ${row.failure}`);
        } finally {
          rmSync(home, { recursive: true, force: true });
        }
      }
      rows.push(row);
    }
  } finally {
    xvfb.kill('SIGTERM');
    await ended(xvfb);
  }
  return rows;
}

export function windowTable(rows) {
  const lines = [
    `Window (WebKitGTK under Xvfb, ${Object.entries(SOFTWARE_DRAWING)
      .map(([key, value]) => `${key}=${value}`)
      .join(' ')}), the same records:`,
  ];
  const stall = (r) => `longest main-thread stall ${r.timer.toFixed(0)} ms, frame gap ${r.frame.toFixed(0)} ms`;
  for (const r of rows) {
    if (r.failure) lines.push(`${r.label.padEnd(6)} no figures: ${r.failure}`);
    else
      lines.push(
        `${r.label.padEnd(6)} minute book first ${String(r.first.ms).padStart(5)} ms (${stall(r.first)}, ${r.first.kib.toFixed(0)} KiB), ` +
          `again ${String(r.again.ms).padStart(5)} ms (${stall(r.again)})`,
      );
  }
  return lines.join('\n');
}
