// How long the minute book of a corporation with 1000 records takes to build in Chromium when
// the names mix every script the reports print, and how large it is, beside a Latin-only one.
// Run by hand: node bench/minute_book_scripts_bench.mjs [build-dir]   (default: build)
// Needs the built quillstack (for its font route), /usr/bin/chromium and interface/node_modules.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] ?? join(root, 'build'));
const need = createRequire(join(root, 'interface', 'package.json'));
const vite = await import(pathToFileURL(need.resolve('vite')).href);
const { chromium } = need('playwright-core');

const bundle = await vite.build({
  configFile: false,
  logLevel: 'error',
  root: join(root, 'interface'),
  build: {
    write: false,
    minify: true,
    lib: {
      entry: join(root, 'bench', 'minute_book_page.ts'),
      formats: ['iife'],
      name: 'bench',
    },
  },
});
const script = (Array.isArray(bundle) ? bundle[0] : bundle).output[0].code;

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
];
const mixedNames = SCRIPTS.flat();
const latinNames = ['Anna Müller', 'José Núñez', 'François Dupont', 'Jan Kowalski', 'Mary Smith'];

function data(names) {
  const name = (i) => `${names[i % names.length]} ${i}`;
  const each = 200; // five lists of 200: 1000 records
  const ids = [...Array(each).keys()];
  return {
    corporation: {
      name: names[0],
      registrationNumber: 'BC1234567',
      jurisdiction: names[1],
      incorporationDate: '2019-03-01',
    },
    directors: ids.map((i) => ({
      name: name(i),
      position: name(i + 1),
      appointmentDate: '2020-06-15',
      resignationDate: i % 4 ? null : '2023-01-01',
      status: i % 4 ? 'Active' : 'Resigned',
    })),
    meetings: ids.map((i) => ({
      date: '2024-01-01',
      attendees: `${name(i)}, ${name(i + 2)}`,
      summary: name(i + 3),
    })),
    resolutions: ids.map((i) => ({
      date: '2024-02-01',
      title: name(i + 4),
      status: 'Approved',
    })),
    shareholdings: ids.map((i) => ({
      shareholderName: name(i),
      shares: 100 + i,
      shareType: 'Common',
    })),
    shareTransactions: [],
    documents: ids.map((i) => ({
      name: name(i + 5),
      category: 'Governance',
      version: 1,
      createdAt: '2024-02-10',
    })),
  };
}

const server = spawn(join(build, 'quillstack'), ['--serve', '--save-dir', '/tmp/quillstack-bench-saved'], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
const origin = await new Promise((ok, fail) => {
  server.stdout.on('data', (chunk) => {
    const match = /serving at (http:\/\/127\.0\.0\.1:\d+)/.exec(String(chunk));
    if (match) ok(match[1]);
  });
  server.on('exit', () => fail(new Error('quillstack --serve ended')));
});

const browser = await chromium.launch({
  executablePath: process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium',
});
try {
  // The bench's own script is added inline; the page's policy would refuse that.
  const context = await browser.newContext({ bypassCSP: true });
  const measure = async (names, label) => {
    const page = await context.newPage();
    page.on('console', (m) => console.error('page:', m.text()));
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`${origin}/`);
    await page.addScriptTag({ content: script });
    const first = await page.evaluate((d) => globalThis.minuteBookBench(d), data(names));
    const again = await page.evaluate((d) => globalThis.minuteBookBench(d), data(names));
    console.log(
      `${label}: first build ${first.ms.toFixed(0)} ms (fonts fetched and read), again ${again.ms.toFixed(0)} ms, ` +
        `${(first.bytes / 1024).toFixed(0)} KiB`,
    );
    await page.close();
    return first;
  };
  await measure(latinNames, 'Latin-only, 1000 records');
  const mixed = await measure(mixedNames, 'Mixed scripts, 1000 records');
  if (mixed.ms > 2000) process.exitCode = 1;
} finally {
  await browser.close();
  server.kill();
}
