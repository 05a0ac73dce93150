// A 45 MB restore sent from the page in Chromium, as the page's data-access layer sends it
// (the program's as a Blob, the previous one's as text), against the same body sent with
// curl, each to a fresh `quillstack --serve`; then, in the desktop window under Xvfb, the
// get_setting round trip through the window's bridge (mean of 300) and the same restore
// through the bridge. For the program under test and the previous one.
// Usage: node bench/page_import_bench.mjs [program] [baseline]   (needs the interface's
// npm packages and Chromium)
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

const require = createRequire(
  new URL("../interface/package.json", import.meta.url),
);
const { chromium } = require("playwright-core");

const program = process.argv[2] ?? "build/quillstack";
const baseline = process.argv[3] ?? "/work/baseline/build/quillstack";
const TARGET_BYTES = 45 * 1000 * 1000;

// The same backup in the page and here: corporations, then meetings and audit entries.
function makeBody(targetBytes) {
  const text =
    "Resolved that the board approves the annual financial statements and appoints the auditors.";
  const at = "2024-01-01T00:00:00+00:00";
  const corporations = [];
  for (let c = 0; c < 20; c++) {
    corporations.push({
      id: `corp-${c}`,
      name: `Corporation ${c}`,
      createdAt: at,
      updatedAt: at,
    });
  }
  const meetings = [];
  const auditLogs = [];
  let bytes = 0;
  for (let i = 0; bytes < targetBytes; i++) {
    const meeting = {
      id: `meeting-${i}`,
      corporationId: `corp-${i % 20}`,
      date: "2024-03-04",
      attendees: "A. Smith, B. Jones",
      summary: `Meeting ${i}: ${text}`,
      createdAt: at,
    };
    const entry = {
      id: `audit-${i}`,
      corporationId: `corp-${i % 20}`,
      timestamp: at,
      action: "CREATE",
      entity: "Meeting",
      details: `Created meeting ${i}`,
      hash: "b".repeat(64),
    };
    meetings.push(meeting);
    auditLogs.push(entry);
    bytes += 420;
    if (meetings.length >= 99999) break;
  }
  return JSON.stringify({
    data: {
      backupMetadata: {
        formatVersion: 2,
        exportedAt: at,
        includesFiles: false,
      },
      corporations,
      meetings,
      auditLogs,
    },
  });
}

function startServer(binary) {
  const dataDir = mkdtempSync(join(tmpdir(), "quillstack-page-import-"));
  const child = spawn(binary, ["--serve"], {
    env: { ...process.env, XDG_DATA_HOME: dataDir },
    stdio: ["ignore", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /(http:\/\/127\.0\.0\.1:\d+)\/#token=([0-9a-f]+)/.exec(out);
      if (match) resolve({ child, dataDir, base: match[1], token: match[2] });
    });
    child.on("exit", () => reject(new Error(`server ended: ${out}`)));
  });
}

async function stopServer(server) {
  server.child.removeAllListeners("exit");
  server.child.kill("SIGTERM");
  await new Promise((resolve) => server.child.once("exit", resolve));
  rmSync(server.dataDir, { recursive: true, force: true });
}

// The window under Xvfb running one probe (the body of an async function in the page).
async function windowProbe(binary, probe) {
  const home = mkdtempSync(join(tmpdir(), "quillstack-window-bench-"));
  const xvfb = spawn(
    "/usr/bin/Xvfb",
    ["-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
    {
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  const display = await new Promise((resolve) =>
    xvfb.stdout.once("data", (d) => resolve(`:${String(d).trim()}`)),
  );
  const probeFile = join(home, "probe.js");
  writeFileSync(probeFile, probe);
  const child = spawn(binary, ["--probe", probeFile], {
    env: {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: join(home, "data"),
      NO_AT_BRIDGE: "1",
      GSETTINGS_BACKEND: "memory",
    },
    stdio: ["ignore", "pipe", "ignore"],
  });
  const line = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const at = out.indexOf("PROBE");
      if (at >= 0 && out.indexOf("\n", at) > 0)
        resolve(out.slice(at, out.indexOf("\n", at)));
    });
    child.on("exit", () => reject(new Error(`window ended: ${out}`)));
  });
  child.removeAllListeners("exit");
  child.kill("SIGTERM");
  await new Promise((resolve) => child.once("exit", resolve));
  xvfb.kill("SIGTERM");
  rmSync(home, { recursive: true, force: true });
  if (!line.startsWith("PROBE ")) throw new Error(line);
  return JSON.parse(line.slice("PROBE ".length));
}

const windowProbeScript = `
const { invoke } = await import('/assets/bridge.js');
await invoke('set_setting', { key: 'theme', value: { dark: true, name: 'slate' } });
// Measured once the page has finished its own start-up calls; the mean of 300 calls, as the
// page's clock may be too coarse for one.
await new Promise((resolve) => setTimeout(resolve, 5000));
for (let i = 0; i < 50; i++) await invoke('get_setting', { key: 'theme' });
const first = performance.now();
for (let i = 0; i < 300; i++) await invoke('get_setting', { key: 'theme' });
const roundTripMs = (performance.now() - first) / 300;
const make = ${makeBody.toString()};
const { data } = JSON.parse(make(${TARGET_BYTES}));
const start = performance.now();
await invoke('import_from_localstorage', { data });
return { roundTripMs, importSeconds: (performance.now() - start) / 1000 };
`;

function curlSeconds(server, bodyFile) {
  const out = execFileSync("curl", [
    "-s",
    "-o",
    "/dev/null",
    "-w",
    "%{http_code} %{time_total}",
    "-H",
    "Content-Type: application/json",
    "-H",
    `X-QuillStack-Token: ${server.token}`,
    "--data-binary",
    `@${bodyFile}`,
    `${server.base}/invoke/import_from_localstorage`,
  ]).toString();
  const [status, seconds] = out.split(" ");
  if (status !== "200") throw new Error(`curl import answered ${status}`);
  return Number(seconds);
}

async function pageSeconds(browser, server, asBlob) {
  const page = await browser.newPage();
  await page.goto(`${server.base}/#token=${server.token}`);
  const result = await page.evaluate(
    async ({ makeBodySource, target, token, asBlob }) => {
      const make = new Function(`return (${makeBodySource})`)();
      const json = make(target);
      const start = performance.now();
      const body = asBlob
        ? new Blob([json], { type: "application/json" })
        : json;
      // As the data-access layer sends a call to the loopback server.
      const response = await fetch("/invoke/import_from_localstorage", {
        method: "POST",
        headers: {
          "Content-Type": "application/json",
          "X-QuillStack-Token": token,
        },
        body,
      });
      const text = await response.text();
      return {
        ok: response.ok,
        seconds: (performance.now() - start) / 1000,
        text: text.slice(0, 200),
      };
    },
    {
      makeBodySource: makeBody.toString(),
      target: TARGET_BYTES,
      token: server.token,
      asBlob,
    },
  );
  await page.close();
  if (!result.ok) throw new Error(`page import failed: ${result.text}`);
  return result.seconds;
}

const body = makeBody(TARGET_BYTES);
const scratch = mkdtempSync(join(tmpdir(), "quillstack-page-import-body-"));
const bodyFile = join(scratch, "body.json");
writeFileSync(bodyFile, body);
const browser = await chromium.launch({
  executablePath: process.env.QUILLSTACK_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox"],
});
try {
  for (const [label, binary, asBlob] of [
    ["program", program, true],
    ["baseline", baseline, false],
  ]) {
    let server = await startServer(binary);
    const curl = curlSeconds(server, bodyFile);
    await stopServer(server);
    server = await startServer(binary);
    const inPage = await pageSeconds(browser, server, asBlob);
    await stopServer(server);
    console.log(
      `${label}: import of ${(body.length / 1e6).toFixed(1)} MB from the page in Chromium ` +
        `${inPage.toFixed(2)} s, with curl ${curl.toFixed(2)} s: ${(inPage / curl).toFixed(2)}x curl (goal: at most 2x)`,
    );
    const inWindow = await windowProbe(binary, windowProbeScript);
    console.log(
      `${label}: window bridge get_setting round trip ${inWindow.roundTripMs.toFixed(3)} ms (goal: at most 0.4 ms); ` +
        `import through the bridge ${inWindow.importSeconds.toFixed(2)} s: ${(inWindow.importSeconds / curl).toFixed(2)}x ` +
        `the core through curl (goal: at most 2x)`,
    );
  }
} finally {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
}
