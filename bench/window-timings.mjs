// The desktop window's timings, measured in the program's own WebKitGTK window under Xvfb
// through WebKitWebDriver and the window's automation mode:
//   - process start to the first painted dashboard, on an empty database and on one holding
//     1000 records in each list;
//   - the dashboard and each list screen with 1000 records each (click to painted screen);
//   - the private memory of the window's processes at idle, and after Directors, Cap Table and
//     Compliance have been opened and the dashboard is back.
// With --baseline, every figure is measured for both programs in the same run and printed
// with its ratio.
// Usage: node bench/window-timings.mjs [--bin build] [--baseline OTHER/build]
//        (a program or the build folder holding it; a lone path is taken as --bin)
// Needs Xvfb, WebKitWebDriver (package webkit2gtk-driver) and interface/node_modules.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

import { dirtyMemory, privateMemory } from "./interface/memory.mjs";
import { programPath, windowEnv } from "./interface/window.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: { bin: { type: "string" }, baseline: { type: "string" } },
});
const programs = [
  [
    "current",
    programPath(options.bin ?? positionals[0] ?? join(root, "build")),
  ],
];
if (options.baseline)
  programs.push(["baseline", programPath(options.baseline)]);
const require = createRequire(join(root, "interface", "package.json"));
const { default: WebDriver } = await import(
  pathToFileURL(require.resolve("webdriver")).href
);
const RECORDS = 1000;

// The measured program, which of the two it is, and its scratch folder; set for each in turn.
let binary = "";
let measuring = "current";
let home = "";
const children = [];
const cleanUp = () => {
  for (const child of children.reverse()) child.kill("SIGTERM");
  children.length = 0;
  if (home) rmSync(home, { recursive: true, force: true });
};

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function startXvfb() {
  const xvfb = spawn(
    "/usr/bin/Xvfb",
    ["-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
    {
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  children.push(xvfb);
  const line = await new Promise((done) =>
    createInterface({ input: xvfb.stdout }).once("line", done),
  );
  return `:${line.trim()}`;
}

async function startDriver(display) {
  const port = await freePort();
  const driver = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`], {
    env: windowEnv(display, join(home, "data"), {
      baseline: measuring === "baseline",
    }),
    stdio: ["ignore", "ignore", "ignore"],
  });
  children.push(driver);
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/status`)).ok)
        return { driver, port };
    } catch {
      // not listening yet
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// The start of the window's process as Unix time in milliseconds, from /proc.
function processStartMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const ticks = Number(fields[19]);
  const boot = Number(
    /^btime (\d+)$/m.exec(readFileSync("/proc/stat", "utf8"))[1],
  );
  const hertz =
    Number(
      spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout.trim(),
    ) || 100;
  return boot * 1000 + (ticks * 1000) / hertz;
}

async function openWindow(port) {
  const session = await WebDriver.newSession({
    hostname: "127.0.0.1",
    port,
    logLevel: "silent",
    capabilities: {
      "webkitgtk:browserOptions": {
        binary,
        args: ["--automation", "--save-dir", join(home, "saved")],
      },
    },
  });
  await session.setTimeouts(0, 300_000, 600_000);
  return session;
}

async function page(session, body, args = []) {
  const answer = await session.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     (async () => {${body}})().then((value) => done({ value }), (failure) => done({ failure: String(failure) }));`,
    args,
  );
  if ("failure" in answer) throw new Error(answer.failure);
  return answer.value;
}

// In the page: waits for a selector, then for two animation frames (the frame after the one
// that drew it), and answers the time.
const PAINTED = `
  const painted = async (selector) => {
    while (!document.querySelector(selector)) await new Promise((r) => setTimeout(r, 5));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  };`;

const DASHBOARD = '[data-nav="dashboard"][aria-current="page"]';

// The session may begin while the window still shows its first, empty document: a script run
// there is lost when the application's page replaces it. Each measurement waits for the page.
async function pageLoaded(session) {
  for (let attempt = 0; attempt < 1200; attempt++) {
    try {
      const [protocol, state] = await session.executeScript(
        "return [location.protocol, document.readyState];",
        [],
      );
      if (protocol !== "about:" && state !== "loading") return;
    } catch {
      // The document was being replaced.
    }
    await new Promise((done) => setTimeout(done, 25));
  }
  throw new Error("the window did not load its page");
}

// With records, the dashboard counts as painted once it shows the selected corporation's name.
async function startToDashboard(driver, port, corporationName = "") {
  const session = await openWindow(port);
  await pageLoaded(session);
  // The driver's newest child: the window just started, not one still closing.
  const pid = Number(
    spawnSync("pgrep", ["-n", "-P", String(driver.pid)], {
      encoding: "utf8",
    }).stdout.trim(),
  );
  const paintedAt = await page(
    session,
    `${PAINTED}
     while (!document.querySelector(args[0]) || !document.body.innerText.includes(args[1])) {
       await new Promise((r) => setTimeout(r, 5));
     }
     await painted(args[0]);
     return Date.now();`,
    [DASHBOARD, corporationName],
  );
  return { session, pid, ms: paintedAt - processStartMs(pid) };
}

async function seed(session) {
  await page(
    session,
    `const [count] = args;
     const { invoke } = await import('/assets/bridge.js');
     await invoke('set_setting', { key: 'onboarding_dismissed', value: true });
     const corporation = await invoke('create_corporation', { input: {
       name: 'Timing Holdings Ltd.', registrationNumber: 'BC1000000', incorporationDate: '2020-01-01',
       jurisdiction: 'Ontario, Canada' } });
     const corporationId = corporation.id;
     const day = (i) => '20' + String(10 + (i % 15)) + '-' + String(1 + (i % 12)).padStart(2, '0') + '-' + String(1 + (i % 28)).padStart(2, '0');
     for (let i = 0; i < count; i++) {
       const n = String(i).padStart(4, '0');
       await Promise.all([
         invoke('create_director', { input: { corporationId, name: 'Director ' + n, position: 'Director',
           appointmentDate: day(i), status: i % 5 ? 'Active' : 'Inactive' } }),
         invoke('create_meeting', { input: { corporationId, date: day(i), attendees: 'Director ' + n,
           summary: 'Meeting ' + n } }),
         invoke('create_resolution', { input: { corporationId, date: day(i), title: 'Resolution ' + n,
           description: 'Resolved ' + n, status: ['Pending', 'Approved', 'Rejected'][i % 3] } }),
         invoke('create_document', { input: { corporationId, name: 'Document ' + n, content: 'Text of ' + n,
           category: 'Category ' + (i % 10) } }),
         invoke('create_shareholding_with_ledger', { input: { corporationId, shareholderName: 'Holder ' + n,
           shares: 100 + i, shareType: 'Common' }, transactionDate: day(i) }),
         invoke('create_compliance_item', { input: { corporationId, requirement: 'Filing ' + n,
           status: 'In Progress', dueDate: day(i) } }),
       ]);
     }
     localStorage.setItem('quillstack_selected_corporation', corporationId);`,
    [RECORDS],
  );
}

// Each screen, with what shows that its records have been drawn.
const SCREENS = [
  ["directors", "li[data-director-id]"],
  ["captable", '[data-testid="holdings-table"] tbody tr'],
  ["minutes", "[data-year]"],
  ["resolutions", "[data-year]"],
  ["compliance", "main h1"],
  ["documents", "[data-folder]"],
  ["dashboard", DASHBOARD],
];

async function screenTimes(session) {
  const times = [];
  for (const [view, selector] of SCREENS) {
    // Away first, so each switch builds its screen anew.
    const away = view === "dashboard" ? "settings" : "dashboard";
    await page(
      session,
      `${PAINTED} document.querySelector('[data-nav="' + args[0] + '"]').click(); await painted('[data-nav="' + args[0] + '"][aria-current="page"]');`,
      [away],
    );
    const ms = await page(
      session,
      `${PAINTED}
       const start = performance.now();
       document.querySelector('[data-nav="' + args[0] + '"]').click();
       await painted('[data-nav="' + args[0] + '"][aria-current="page"]');
       await painted(args[1]);
       return performance.now() - start;`,
      [view, selector],
    );
    times.push([view, ms]);
  }
  return times;
}

// The private memory of the window's processes, in MiB: together, then each.
function memoryFigures(figures, name, pid) {
  const byProcess = privateMemory(pid);
  figures[`${name} (MiB)`] = Object.values(byProcess).reduce(
    (sum, mib) => sum + mib,
    0,
  );
  for (const [process, mib] of Object.entries(byProcess))
    figures[`  ${name}, ${process}`] = mib;
  figures[`  ${name}, written pages only`] = Object.values(
    dirtyMemory(pid),
  ).reduce((sum, mib) => sum + mib, 0);
}

// Memory is read after 20 s idle, for both programs alike: the web process checks its memory
// every 5 s and lets go of a closed screen's pages over a few checks.
const settle = () => new Promise((done) => setTimeout(done, 20000));

async function visitLargeScreens(session) {
  for (const [view, selector] of SCREENS.filter(([view]) =>
    ["directors", "captable", "compliance"].includes(view),
  )) {
    await page(
      session,
      `${PAINTED} document.querySelector('[data-nav="' + args[0] + '"]').click(); await painted(args[1]);`,
      [view, selector],
    );
  }
  await page(
    session,
    `${PAINTED} document.querySelector('[data-nav="dashboard"]').click(); await painted(args[0]);`,
    [DASHBOARD],
  );
}

async function measure() {
  home = mkdtempSync(join(tmpdir(), "quillstack-window-timings-"));
  try {
    const display = await startXvfb();
    const { driver, port } = await startDriver(display);
    const figures = {};

    const empty = await startToDashboard(driver, port);
    figures["process start to painted dashboard, empty database"] = empty.ms;
    console.error("seeding");
    await seed(empty.session);
    console.error("seeded");
    await empty.session.deleteSession();

    const full = await startToDashboard(driver, port, "Timing Holdings Ltd.");
    figures[`process start to painted dashboard, ${RECORDS} records each`] =
      full.ms;
    await settle();
    memoryFigures(figures, "private memory at idle", full.pid);
    for (const [view, ms] of await screenTimes(full.session)) {
      figures[`${view}, click to painted`] = ms;
    }
    await full.session.deleteSession();

    // A start of its own for the memory after the three largest screens, so that the timing
    // runs above do not add to it.
    const visited = await startToDashboard(
      driver,
      port,
      "Timing Holdings Ltd.",
    );
    await visitLargeScreens(visited.session);
    await settle();
    memoryFigures(
      figures,
      "private memory after Directors, Cap Table, Compliance",
      visited.pid,
    );
    await visited.session.deleteSession();
    return figures;
  } finally {
    cleanUp();
  }
}

// A window whose web process crashes ends the driver's session; the program is measured once
// more, and if that fails too its figures are left out with the reason.
const results = {};
const failures = {};
for (const [name, program] of programs) {
  binary = program;
  measuring = name;
  for (let attempt = 1; attempt <= 2 && !results[name]; attempt++) {
    console.error(`measuring ${name} (attempt ${attempt}): ${program}`);
    try {
      results[name] = await measure();
    } catch (error) {
      failures[name] = error instanceof Error ? error.message : String(error);
      console.error(`${name} failed: ${failures[name]}`);
    }
  }
}
for (const [name, reason] of Object.entries(failures)) {
  if (!results[name])
    console.log(`${name}: no figures, the window failed twice: ${reason}`);
}
if (!results.current) process.exit(1);
console.log(
  `window, ${RECORDS} records of each kind; times in ms, memory in MiB of private pages`,
);
for (const [figure, value] of Object.entries(results.current)) {
  const before = results.baseline?.[figure];
  const ratio =
    before > 0
      ? `   baseline ${before.toFixed(0).padStart(6)}, ratio ${(value / before).toFixed(3)}`
      : "";
  console.log(`  ${figure.padEnd(62)} ${value.toFixed(0).padStart(6)}${ratio}`);
}
