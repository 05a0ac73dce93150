// The reports in every script, timed as the user meets them: a corporation whose 1000 records
// (200 directors, meetings, resolutions, holdings and documents) mix every script the reports
// print, its minute book saved from Settings twice (the first press after the program starts,
// then again), and a directors report with two Chinese names saved from the Directors screen.
// For each press: the time from the press to the saved file, the longest task of the page's
// main thread while it ran, and the file's size. Today's program and this one run side by
// side, each with its own embedded interface.
// The same minute book is then saved in each program's own window (minute_book_scripts_window.mjs).
// Run by hand: node bench/minute_book_scripts_bench.mjs [build-dir] [baseline-build-dir]
//   (defaults: build and /work/baseline/build). Needs /usr/bin/chromium, Xvfb, WebKitWebDriver
//   and interface/node_modules.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { windowColumn, windowTable } from './minute_book_scripts_window.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const builds = [
  ['today', resolve(process.argv[3] ?? '/work/baseline/build')],
  ['this', resolve(process.argv[2] ?? join(root, 'build'))],
];
const need = createRequire(join(root, 'interface', 'package.json'));
const { chromium } = need('playwright-core');

const SCRIPTS = [
  ['Łukasz Żółć', 'Dvořák Ševčík', 'Őrsi Győző'],
  ['Αλέξανδρος Παπαδόπουλος', 'Μαρία Οικονόμου'],
  ['Дмитрий Иванов', 'Ольга Щербакова'],
  ['محمد عبد الله', 'فاطمة السلام', 'شركة الإمارات'],
  ['राजेश कुमार शर्मा', 'प्रिया क्षत्रिय'],
  ['张伟', '王芳', '北京未来科技'],
  ['陳大文', '黃麗華'],
  ['山田太郎', 'さとう はなこ'],
  ['김민준', '이서연'],
  ['דוד כהן', 'สมชาย ใจดี'],
];
const names = SCRIPTS.flat();
const name = (i) => `${names[i % names.length]} ${i}`;
const EACH = 200;

async function serve(binary) {
  const home = mkdtempSync(join(tmpdir(), 'quillstack-scripts-bench-'));
  const saveDir = join(home, 'saved');
  const child = spawn(binary, ['--serve', '--save-dir', saveDir], {
    env: { ...process.env, XDG_DATA_HOME: join(home, 'data') },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((ok, fail) => {
    child.stdout.on('data', (chunk) => {
      const match = /serving at (http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]+)/.exec(String(chunk));
      if (match) ok(match[1]);
    });
    child.on('exit', () => fail(new Error(`${binary} --serve ended`)));
  });
  const origin = new URL(url).origin;
  const token = new URL(url).hash.replace('#token=', '');
  const call = async (command, args) => {
    const response = await fetch(`${origin}/invoke/${command}`, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        'X-QuillStack-Token': token,
      },
      body: JSON.stringify(args),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${command}: ${text}`);
    return text === '' ? null : JSON.parse(text);
  };
  return { child, home, saveDir, url, call };
}

async function fill(call) {
  const { id: corporationId } = await call('create_corporation', {
    input: {
      name: names[0],
      registrationNumber: 'BC1234567',
      jurisdiction: names[1],
      incorporationDate: '2019-03-01',
    },
  });
  const writes = [];
  for (let i = 0; i < EACH; i += 1) {
    writes.push(
      call('create_director', {
        input: {
          corporationId,
          name: name(i),
          position: name(i + 1),
          appointmentDate: '2020-06-15',
          status: i % 4 ? 'Active' : 'Resigned',
          ...(i % 4 ? {} : { resignationDate: '2023-01-01' }),
        },
      }),
      call('create_meeting', {
        input: {
          corporationId,
          date: '2024-01-01',
          attendees: `${name(i)}, ${name(i + 2)}`,
          summary: name(i + 3),
        },
      }),
      call('create_resolution', {
        input: {
          corporationId,
          date: '2024-02-01',
          title: name(i + 4),
          description: '',
          status: 'Approved',
        },
      }),
      call('create_shareholding_with_ledger', {
        input: {
          corporationId,
          shareholderName: name(i),
          shares: 100 + i,
          shareType: 'Common',
        },
        transactionDate: '2024-01-01',
      }),
      call('create_document', {
        input: {
          corporationId,
          name: name(i + 5),
          content: name(i),
          category: 'Governance',
        },
      }),
    );
    await Promise.all(writes.splice(0));
  }
  await Promise.all(writes);
}

// Watches the page's long tasks from before the press; answers the longest since then.
const WATCH = () => {
  globalThis.__longest = 0;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) globalThis.__longest = Math.max(globalThis.__longest, entry.duration);
  }).observe({ type: 'longtask', buffered: false });
};

async function press(page, saveDir, button, ending) {
  for (const file of existsSync(saveDir) ? readdirSync(saveDir) : []) rmSync(join(saveDir, file));
  await page.evaluate(() => (globalThis.__longest = 0));
  const start = Date.now();
  await page.getByRole('button', { name: button }).click();
  let file;
  for (;;) {
    file = (existsSync(saveDir) ? readdirSync(saveDir) : []).find((f) => f.endsWith(ending));
    if (file && readFileSync(join(saveDir, file)).includes('%%EOF')) break;
    if (Date.now() - start > 120_000) throw new Error(`${ending} not saved`);
    await new Promise((r) => setTimeout(r, 10));
  }
  const ms = Date.now() - start;
  // Let the last task end before it is read.
  await page.waitForTimeout(50);
  const longest = await page.evaluate(() => globalThis.__longest);
  return { ms, longest, kib: statSync(join(saveDir, file)).size / 1024 };
}

// A corporation with two directors named in Chinese, its directors report saved once.
async function chineseDirectors(binary) {
  const server = await serve(binary);
  try {
    const { id: corporationId } = await server.call('create_corporation', {
      input: {
        name: 'Pacific Trading Ltd.',
        registrationNumber: 'BC7654321',
        jurisdiction: 'British Columbia, Canada',
        incorporationDate: '2019-03-01',
      },
    });
    for (const director of ['张伟', '王芳'])
      await server.call('create_director', {
        input: { corporationId, name: director, position: 'Director', appointmentDate: '2020-06-15', status: 'Active' },
      });
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    const page = await context.newPage();
    await page.addInitScript(WATCH);
    await page.goto(server.url);
    await page.click('[data-nav="directors"]');
    await page.getByText('张伟').first().waitFor();
    const result = await press(page, server.saveDir, 'Export PDF', '_Directors.pdf');
    await context.close();
    return result;
  } finally {
    server.child.kill('SIGTERM');
    rmSync(server.home, { recursive: true, force: true });
  }
}

const browser = await chromium.launch({
  executablePath: process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium',
});
const results = [];
try {
  for (const [label, dir] of builds) {
    const server = await serve(join(dir, 'quillstack'));
    try {
      await fill(server.call);
      const context = await browser.newContext({
        viewport: { width: 1400, height: 900 },
      });
      const page = await context.newPage();
      page.on('dialog', (dialog) => void dialog.accept());
      await page.addInitScript(WATCH);
      await page.goto(server.url);
      await page.click('[data-nav="settings"]');
      const first = await press(page, server.saveDir, 'Export Summary PDF', '_Minute_Book_Summary.pdf');
      const again = await press(page, server.saveDir, 'Export Summary PDF', '_Minute_Book_Summary.pdf');
      await context.close();
      results.push({ label, first, again, chinese: await chineseDirectors(join(dir, 'quillstack')) });
    } finally {
      server.child.kill('SIGTERM');
      rmSync(server.home, { recursive: true, force: true });
    }
  }
} finally {
  await browser.close();
}

const row = (r) =>
  `${r.label.padEnd(6)} minute book first ${String(r.first.ms).padStart(5)} ms (longest main-thread task ${r.first.longest.toFixed(0)} ms, ${r.first.kib.toFixed(0)} KiB), ` +
  `again ${String(r.again.ms).padStart(5)} ms (longest ${r.again.longest.toFixed(0)} ms); ` +
  `directors report ${r.chinese.ms} ms, ${r.chinese.kib.toFixed(1)} KiB (longest ${r.chinese.longest.toFixed(0)} ms)`;
console.log('Chromium, 1000 mixed-script records:');
for (const r of results) console.log(row(r));

// The window reads the database the loopback server seeded and left.
const windowRows = await windowColumn(builds, async (binary) => {
  const server = await serve(binary);
  try {
    await fill(server.call);
  } finally {
    server.child.kill('SIGTERM');
    await new Promise((done) => server.child.once('exit', done));
  }
  return server.home;
});
console.log(windowTable(windowRows));
