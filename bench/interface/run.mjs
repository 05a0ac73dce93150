// The interface benchmark: what a user waits for with a full minute book, in Chromium against
// `quillstack --serve` and in the desktop window under Xvfb, and the window's bridge, start-up
// and memory. With --baseline, every figure is measured for both programs in the same run and
// printed with its ratio.
//
//   node bench/interface/run.mjs [--bin build/quillstack] [--baseline OTHER/quillstack or OTHER/build]
//        [--chromium /usr/bin/chromium] [--only chromium|window] [--runs 3]
//
// Needs the interface's npm packages (playwright-core), Chromium, Xvfb and sqlite3.
import { spawn, spawnSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { parseArgs } from 'node:util';

import { dirtyMemory, privateMemory } from './memory.mjs';
import { programPath, windowEnv } from './window.mjs';

const require = createRequire(new URL('../../interface/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const { values: options } = parseArgs({
  options: {
    bin: { type: 'string', default: 'build/quillstack' },
    baseline: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    only: { type: 'string' },
    runs: { type: 'string', default: '3' },
    'skip-reset': { type: 'boolean', default: false },
    // Serve the full minute book and wait, for looking at it by hand or with a profiler.
    hold: { type: 'boolean', default: false },
  },
});
const runs = Number(options.runs);
const pageScript = readFileSync(new URL('page.js', import.meta.url), 'utf8');
// A failure in the page comes back as a plain object naming it and where it stood, in both
// engines alike.
const probe = (plan) =>
  `try { ${pageScript.replace('__PLAN__', JSON.stringify(plan))} } catch (failure) {
     return { failure: String(failure instanceof Error ? failure.stack || failure.message : failure) };
   }`;
const checked = (result) => {
  if (result && typeof result.failure === 'string') throw new Error(`in the page: ${result.failure}`);
  return result;
};
const madeDirs = [];
const tempDir = (name) => {
  const dir = mkdtempSync(join(tmpdir(), `quillstack-bench-${name}-`));
  madeDirs.push(dir);
  return dir;
};

// ---- The program ----

function waitForLine(child, pattern, timeoutMs = 60000) {
  return new Promise((resolvePromise, reject) => {
    const lines = createInterface({ input: child.stdout });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => reject(new Error(`no ${pattern} in time; stderr: ${stderr}`)), timeoutMs);
    lines.on('line', (line) => {
      if (!pattern.test(line)) return;
      clearTimeout(timer);
      resolvePromise(line);
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`exited with ${code}; stderr: ${stderr}`));
    });
  });
}

const exited = (child) =>
  child.exitCode !== null ? Promise.resolve(child.exitCode) : new Promise((r) => child.on('exit', r));

async function serve(bin, dataHome) {
  const child = spawn(bin, ['--serve', '--save-dir', join(dataHome, 'saved')], {
    env: { ...process.env, XDG_DATA_HOME: dataHome },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const line = await waitForLine(child, /^QuillStack serving at /);
  const [, origin, token] = /at (http:\/\/127\.0\.0\.1:\d+)\/#token=(\w+)/.exec(line);
  const call = async (command, args = {}) => {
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
    return JSON.parse(text);
  };
  const stop = async () => {
    child.kill('SIGTERM');
    await exited(child);
  };
  return { url: `${origin}/#token=${token}`, call, stop };
}

// ---- The minute books ----

const MARKERS = ['AQX', 'BQX'];
const pad = (n, width = 4) => String(n).padStart(width, '0');
const day = (i, base = 2000) => `${base + (i % 26)}-${pad(1 + (i % 12), 2)}-${pad(1 + (i % 28), 2)}`;
const stamp = (i, base) => `${day(i, base)}T10:00:${pad(i % 60, 2)}+00:00`;
const DOC_HASH = '2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824'; // of "hello"

function corporation(name, i) {
  return {
    id: randomUUID(),
    name,
    registrationNumber: `BC${pad(i, 7)}`,
    incorporationDate: day(i),
    jurisdiction: 'Ontario, Canada',
    logo: null,
    email: null,
    phone: null,
    website: null,
    fiscalYearEnd: null,
    registeredAddress: null,
    mailingAddress: null,
    taxInfo: null,
    createdAt: stamp(i),
    updatedAt: stamp(i),
  };
}

// `perKind` records of each kind for one corporation, named with its marker.
function records(backup, corporationId, marker, perKind, audits, year = 2000) {
  const kinds = ['President', 'Secretary', 'Treasurer', 'Director'];
  const statuses = ['Approved', 'Pending', 'Executed', 'Rejected'];
  const compliance = ['In Progress', 'Compliant', 'Non-Compliant'];
  for (let i = 0; i < perKind; i++) {
    const base = { corporationId, createdAt: stamp(i, year) };
    backup.directors.push({
      ...base,
      id: randomUUID(),
      name: `${marker} Director ${pad(i)}`,
      position: kinds[i % 4],
      email: `d${i}@example.com`,
      phone: null,
      appointmentDate: day(i, year),
      resignationDate: i % 7 === 0 ? day(i + 3, year) : null,
      shareholdingPercentage: i % 5,
      status: i % 7 === 0 ? 'Resigned' : 'Active',
    });
    backup.officers.push({
      ...base,
      id: randomUUID(),
      name: `${marker} Officer ${pad(i)}`,
      title: 'CFO',
      email: null,
      phone: null,
      appointmentDate: day(i, year),
      resignationDate: null,
    });
    backup.meetings.push({
      ...base,
      id: randomUUID(),
      date: day(i, year),
      attendees: `${marker} Attendee ${pad(i)}, Ada Byron`,
      summary: `${marker} meeting ${i}: the board met and resolved several matters.`,
    });
    backup.resolutions.push({
      ...base,
      id: randomUUID(),
      date: day(i, year),
      title: `${marker} Resolution ${pad(i)}`,
      description: 'Resolved that the corporation approve the matter before it.',
      status: statuses[i % 4],
      updatedAt: stamp(i, year),
    });
    backup.documents.push({
      ...base,
      id: randomUUID(),
      name: `${marker} Document ${pad(i)}`,
      content: 'hello',
      category: `${marker} ${['Bylaws', 'Minutes', 'Resolutions', 'Other'][i % 4]}`,
      templateType: '',
      version: 1,
      hash: DOC_HASH,
      fileData: null,
      fileType: null,
      fileName: null,
      fileSize: null,
      updatedAt: stamp(i, year),
    });
    backup.shareholdings.push({
      ...base,
      id: randomUUID(),
      shareholderName: `${marker} Holder ${pad(i)}`,
      shares: 100 + i,
      shareType: 'Common',
      shareClass: 'A',
      dividendRights: true,
      votingRights: true,
      certificateNumber: `C-${i}`,
      issueDate: day(i, year),
      consideration: null,
      transferredFrom: null,
    });
    backup.shareTransactions.push({
      ...base,
      id: randomUUID(),
      transactionType: 'allotment',
      transactionDate: day(i, year),
      shareholderName: `${marker} Holder ${pad(i)}`,
      fromShareholder: null,
      shares: 100 + i,
      shareType: 'Common',
      shareClass: 'A',
      certificateNumber: `C-${i}`,
      consideration: null,
      notes: null,
    });
    backup.complianceItems.push({
      ...base,
      id: randomUUID(),
      requirement: `${marker} Requirement ${pad(i)}`,
      status: compliance[i % 3],
      dueDate: day(i, year),
      notes: null,
      isRecurring: false,
      recurrenceType: null,
      recurrenceSourceId: null,
      recurrenceAnchorDay: null,
      updatedAt: stamp(i, year),
    });
  }
  for (let i = 0; i < audits; i++) {
    backup.auditLogs.push({
      id: randomUUID(),
      corporationId,
      timestamp: stamp(i, year),
      action: ['CREATE', 'UPDATE', 'DELETE'][i % 3],
      entity: 'Director',
      details: `${marker} change ${i}`,
      hash: DOC_HASH,
    });
  }
}

function emptyBackup() {
  const backup = {
    backupMetadata: {
      formatVersion: 2,
      exportedAt: stamp(0),
      includesFiles: false,
    },
  };
  for (const key of [
    'corporations',
    'directors',
    'meetings',
    'resolutions',
    'documents',
    'documentVersions',
    'shareholdings',
    'officers',
    'shareTransactions',
    'complianceItems',
    'recurringEvents',
    'auditLogs',
  ]) {
    backup[key] = [];
  }
  return backup;
}

function recurring(backup, count) {
  for (let i = 0; i < count; i++) {
    backup.recurringEvents.push({
      id: randomUUID(),
      name: `Event ${pad(i)}`,
      month: 1 + (i % 12),
      day: 1 + (i % 28),
      description: 'd',
    });
  }
}

// 1000 corporations, two of them (Alpha, Beta) with 1000 records of each kind, and 1000
// recurring events.
function fullBook() {
  const backup = emptyBackup();
  const alpha = corporation('Alpha Holdings Ltd.', 0);
  const beta = corporation('Beta Holdings Ltd.', 1);
  backup.corporations.push(alpha, beta);
  for (let i = 2; i < 1000; i++) backup.corporations.push(corporation(`Filler Corp ${pad(i)} Ltd.`, i));
  records(backup, alpha.id, MARKERS[0], 1000, 1000);
  records(backup, beta.id, MARKERS[1], 1000, 1000, 1950);
  recurring(backup, 1000);
  return { backup, ids: [alpha.id, beta.id] };
}

// 10,000 records in all, as both shapes the wipe meets: a few large corporations, and many
// small ones with recurring events.
function resetBook(shape) {
  const backup = emptyBackup();
  if (shape === 'few large') {
    for (let c = 0; c < 5; c++) {
      const corp = corporation(`Large ${c}`, c);
      backup.corporations.push(corp);
      records(backup, corp.id, `L${c}`, 250, 0);
    }
  } else {
    for (let c = 0; c < 1000; c++) {
      const corp = corporation(`Small ${pad(c)}`, c);
      backup.corporations.push(corp);
      records(backup, corp.id, `S${c}`, 1, 0);
    }
    recurring(backup, 1000);
  }
  return backup;
}

async function seed(bin, backup) {
  const dataHome = tempDir('data');
  const server = await serve(bin, dataHome);
  await server.call('import_from_localstorage', { data: backup });
  await server.call('set_setting', {
    key: 'onboarding_dismissed',
    value: true,
  });
  await server.call('set_setting', {
    key: 'includeFilesInExport',
    value: false,
  });
  await server.stop();
  return dataHome;
}

function copyData(from) {
  const to = tempDir('copy');
  spawnSync('cp', ['-a', `${from}/.`, to]);
  return to;
}

// ---- Chromium ----

// The view, its screen, and what shows that the first or the second corporation's records
// are on it (the timelines show years until opened, newest first, and draw only the lines in
// view: each corporation's newest year; Beta's records are fifty years older).
const SCREENS = [
  ['directors', 'directors'],
  ['captable', 'cap-table'],
  ['minutes', 'meetings', ['2025', '1975']],
  ['resolutions', 'resolutions', ['2025', '1975']],
  ['compliance', 'compliance'],
  ['documents', 'documents'],
];

const launchChromium = () =>
  chromium.launchPersistentContext(tempDir('chromium'), {
    executablePath: options.chromium,
    headless: true,
    viewport: { width: 1400, height: 900 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });

async function inChromium(bin, dataHome, work) {
  const server = await serve(bin, dataHome);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    const requests = [];
    page.on('request', (request) => {
      if (request.url().includes('/invoke/')) requests.push(request.url().replace(/.*\/invoke\//, ''));
    });
    const failures = [];
    page.on('requestfailed', (request) => failures.push(request.failure()?.errorText));
    await page.goto(server.url);
    return await work(page, requests, server, failures);
  } finally {
    await browser.close();
    await server.stop();
  }
}

// Answers the time of the frame in which the dashboard first shows the corporation's records.
function dashboardShows([marker, other]) {
  const s = document.querySelector('[data-screen="dashboard"]');
  return !!s && s.textContent.includes(marker) && !s.textContent.includes(other) && performance.now();
}

async function chromiumScreens(bin, dataHome, ids) {
  return inChromium(bin, dataHome, async (page, requests) => {
    const out = {};
    const reloads = [];
    let perLoad = 0;
    for (let i = 0; i < runs; i++) {
      requests.length = 0;
      await page.reload({ waitUntil: 'commit' });
      const handle = await page.waitForFunction(dashboardShows, MARKERS, {
        polling: 'raf',
        timeout: 60000,
      });
      reloads.push(await handle.jsonValue());
      // The lists the dashboard does not draw come after it is painted: counted once all is in.
      await page.waitForLoadState('networkidle');
      perLoad = requests.filter((r) => r.startsWith('list_directors')).length;
    }
    out['dashboard (reload)'] = Math.min(...reloads);
    out.listFetchesPerLoad = perLoad;
    for (let i = 0; i < runs; i++) {
      const result = checked(
        await page.evaluate(`(async () => { ${probe({ screens: SCREENS, markers: MARKERS, switchTo: ids })} })()`),
      );
      for (const [key, value] of Object.entries(result))
        if (key !== 'firstPaint') out[key] = Math.min(out[key] ?? Infinity, value);
    }
    return out;
  });
}

// The reload figure of every program taken turn about, one reload each in a row, so that a
// shared machine whose load changes during the run weighs on all alike.
async function chromiumReloadsTurnAbout(programs) {
  const sessions = [];
  try {
    for (const [name, bin, dataHome] of programs) {
      const server = await serve(bin, dataHome);
      const browser = await launchChromium();
      sessions.push({ name, server, browser, times: [] });
      const page = (sessions.at(-1).page = await browser.newPage());
      await page.goto(server.url);
      await page.waitForFunction(dashboardShows, MARKERS, { polling: 'raf', timeout: 60000 });
    }
    for (let i = 0; i < runs * 2; i++) {
      for (const session of sessions) {
        await session.page.reload({ waitUntil: 'commit' });
        const handle = await session.page.waitForFunction(dashboardShows, MARKERS, { polling: 'raf', timeout: 60000 });
        session.times.push(await handle.jsonValue());
        // What the page loads after painting is done before the next program's turn.
        await session.page.waitForLoadState('networkidle');
      }
    }
  } finally {
    for (const { server, browser } of sessions) {
      await browser.close();
      await server.stop();
    }
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return Object.fromEntries(
    sessions.map(({ name, times }) => [
      name,
      { 'dashboard (reload), turn about, best': Math.min(...times), 'dashboard (reload), turn about, median': median(times) },
    ]),
  );
}

async function chromiumReset(bin, dataHome) {
  return inChromium(bin, dataHome, async (page, requests, server, failures) => {
    const { reset } = checked(await page.evaluate(`(async () => { ${probe({ reset: true })} })()`));
    return {
      ...reset,
      ...(await leftOver(server.call)),
      refused: failures.length,
    };
  });
}

// What a wipe left behind, and whether the settings stayed.
async function leftOver(call) {
  const corporations = (await call('list_corporations')).length;
  const events = (await call('list_recurring_events')).length;
  const audits = (await call('list_audit_logs', { limit: 500 })).length;
  const kept = (await call('get_setting', { key: 'includeFilesInExport' })) === false;
  return { left: corporations + events + audits, settingsKept: kept };
}

// ---- The window ----

async function startXvfb() {
  const xvfb = spawn('/usr/bin/Xvfb', ['-displayfd', '1', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const line = await waitForLine(xvfb, /^\d+$/);
  return { xvfb, display: `:${line.trim()}` };
}

// A window whose web process ends answers its probe with WebKit's "Unsupported result type"
// (the window says so on its error stream). Should that happen, one more start is tried.
async function inWindow(bin, win, dataHome, plan, whileOpen) {
  try {
    return await startWindow(bin, win, dataHome, plan, whileOpen);
  } catch (error) {
    console.error(`window probe failed (${error.message}); starting once more`);
    return startWindow(bin, win, dataHome, plan, whileOpen);
  }
}

async function startWindow(bin, win, dataHome, plan, whileOpen) {
  const file = join(tempDir('probe'), 'probe.js');
  writeFileSync(file, probe(plan));
  const started = Date.now();
  const child = spawn(bin, ['--probe', file], {
    env: windowEnv(win.display, dataHome, win),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const line = await waitForLine(child, /^PROBE/, 600000);
  const extra = await whileOpen?.(child);
  child.kill('SIGTERM');
  await exited(child);
  if (!line.startsWith('PROBE ')) throw new Error(line);
  const result = checked(JSON.parse(line.slice('PROBE '.length)));
  if (result.firstPaint) result.processStart = result.firstPaint.at - started;
  return { ...result, ...extra };
}

function sqliteCount(dataHome) {
  const db = join(dataHome, 'app.quillstack.desktop', 'quillstack.db');
  const sql =
    "select (select count(*) from corporations)+(select count(*) from recurring_events)+(select count(*) from audit_logs)+(select count(*) from directors)+(select count(*) from documents), (select count(*) from settings where key='includeFilesInExport');";
  const [left, kept] = spawnSync('sqlite3', [db, sql], { encoding: 'utf8' }).stdout.trim().split('|').map(Number);
  return { left, settingsKept: kept === 1 };
}

// The screens whose memory the issue of large lists is about, opened in this order.
const VISITED = [
  ['directors', 'directors'],
  ['captable', 'cap-table'],
  ['compliance', 'compliance'],
];

// Memory is read once the window has been idle for 20 s, for both programs alike: the web
// process checks its memory every 5 s and lets go of a closed screen's pages over a few checks.
const settle = () => new Promise((r) => setTimeout(r, 20000));

async function windowFigures(bin, win, dataHome, emptyHome, ids) {
  const out = {};
  const starts = [];
  const sinceNavigation = [];
  let memory = {};
  let written = {};
  let emptyMemory = {};
  let emptyWritten = {};
  for (let i = 0; i < runs + 1; i++) {
    // The first start warms the caches; it is not counted.
    const result = await inWindow(bin, win, dataHome, { roundTrips: 2000 }, async (child) => {
      await settle();
      return { memory: privateMemory(child.pid), written: dirtyMemory(child.pid) };
    });
    if (i === 0) continue;
    if (result.processStart !== undefined) starts.push(result.processStart);
    if (result.firstPaint) sinceNavigation.push(result.firstPaint.sinceNavigation);
    out.roundTrip = Math.min(out.roundTrip ?? Infinity, result.roundTrip.mean);
    memory = result.memory;
    written = result.written;
  }
  if (starts.length) out['window start (process to dashboard)'] = Math.min(...starts);
  if (sinceNavigation.length) out['dashboard (reload)'] = Math.min(...sinceNavigation);
  const screens = await inWindow(bin, win, dataHome, {
    screens: SCREENS,
    markers: MARKERS,
    switchTo: ids,
  });
  for (const [key, value] of Object.entries(screens))
    if (typeof value === 'number' && key !== 'processStart') out[key] = value;
  const emptyStart = await inWindow(bin, win, emptyHome, {}, async (child) => {
    await settle();
    emptyMemory = privateMemory(child.pid);
    emptyWritten = dirtyMemory(child.pid);
  });
  if (emptyStart.processStart !== undefined) out['window start, empty store'] = emptyStart.processStart;
  // A start of its own that opens the three largest screens and goes back, so that what they
  // drew and the window kept shows against the idle figure above.
  let visitedMemory = {};
  let visitedWritten = {};
  await inWindow(bin, win, dataHome, { visit: VISITED, markers: MARKERS }, async (child) => {
    await settle();
    visitedMemory = privateMemory(child.pid);
    visitedWritten = dirtyMemory(child.pid);
  });
  const total = (m) => Object.values(m).reduce((a, b) => a + b, 0);
  out['memory, full book (MB)'] = total(memory);
  out['memory, empty store (MB)'] = total(emptyMemory);
  out['memory, after Directors, Cap Table, Compliance (MB)'] = total(visitedMemory);
  // A library's clean pages count as private only while nothing else maps them; the pages
  // written are the same whatever else runs on the machine.
  out['written pages, full book (MB)'] = total(written);
  out['written pages, empty store (MB)'] = total(emptyWritten);
  out['written pages, after Directors, Cap Table, Compliance (MB)'] = total(visitedWritten);
  out.memoryByProcess = memory;
  out.memoryByProcessAfterScreens = visitedMemory;
  return out;
}

async function windowReset(bin, win, dataHome) {
  const { reset } = await inWindow(bin, win, dataHome, { reset: true });
  return { ...reset, ...sqliteCount(dataHome) };
}

// ---- The run ----

function table(title, current, baseline) {
  console.log(`\n${title}`);
  for (const [key, value] of Object.entries(current)) {
    if (typeof value !== 'number') {
      console.log(
        `  ${key}: ${JSON.stringify(value)}${baseline ? `   (baseline ${JSON.stringify(baseline[key])})` : ''}`,
      );
      continue;
    }
    const before = baseline?.[key];
    const ratio =
      typeof before === 'number' && before > 0
        ? `   baseline ${before.toFixed(1)}, ratio ${(value / before).toFixed(3)}`
        : '';
    console.log(`  ${key}: ${value.toFixed(key === 'roundTrip' ? 3 : 1)}${ratio}`);
  }
}

async function main() {
  if (options.hold) {
    const server = await serve(resolve(options.bin), await seed(resolve(options.bin), fullBook().backup));
    console.log(server.url);
    return;
  }
  const programs = [['current', programPath(options.bin)]];
  if (options.baseline) programs.push(['baseline', programPath(options.baseline)]);
  const book = fullBook();
  const figures = {};
  const seedFor = async (bin) => ({
    full: await seed(bin, book.backup),
    empty: await seed(bin, emptyBackup()),
    resets: options['skip-reset']
      ? {}
      : {
          'few large': await seed(bin, resetBook('few large')),
          'many small': await seed(bin, resetBook('many small')),
        },
  });
  let xvfb;
  let display;
  if (options.only !== 'chromium') ({ xvfb, display } = await startXvfb());
  try {
    const fullStores = [];
    for (const [name, bin] of programs) {
      const stores = await seedFor(bin);
      fullStores.push([name, bin, stores.full]);
      const f = (figures[name] = {});
      // Printed as they come, so that a failing step leaves the figures before it.
      const record = (group, value) => {
        f[group] = value;
        console.error(`${name} ${group}: ${JSON.stringify(value)}`);
      };
      if (options.only !== 'window') {
        record('chromium', await chromiumScreens(bin, stores.full, book.ids));
        for (const [shape, home] of Object.entries(stores.resets)) {
          record(`chromium reset, ${shape}`, await chromiumReset(bin, copyData(home)));
        }
      }
      if (options.only !== 'chromium') {
        // The window on the shared display, and which of the two programs it is.
        const win = { display, baseline: name === 'baseline' };
        record('window', await windowFigures(bin, win, stores.full, stores.empty, book.ids));
        for (const [shape, home] of Object.entries(stores.resets)) {
          record(`window reset, ${shape}`, await windowReset(bin, win, copyData(home)));
        }
      }
    }
    if (options.only !== 'window') {
      const turnAbout = await chromiumReloadsTurnAbout(fullStores);
      for (const [name, values] of Object.entries(turnAbout)) {
        figures[name]['chromium, reloads turn about'] = values;
        console.error(`${name} chromium, reloads turn about: ${JSON.stringify(values)}`);
      }
    }
  } finally {
    xvfb?.kill('SIGTERM');
    for (const dir of madeDirs) rmSync(dir, { recursive: true, force: true });
  }
  console.log('Times in milliseconds, best of', runs, 'runs; memory in MB of private pages, and of those written.');
  for (const [group, current] of Object.entries(figures.current)) {
    table(group, current, figures.baseline?.[group]);
  }
}

await main();
