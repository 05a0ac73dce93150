// The loopback server's memory under loads from a local process without the token: sixteen
// connections that send header lines without end for 20 s, 64 parallel downloads of the
// largest report font, and 64 of the page's script by a client that takes no Brotli. For each
// program (the previous one and this build, in the same run) it prints the resident memory at
// idle, the peak above idle during each load and what is left above idle 3 s after it, each
// load on a fresh start. Goal: under 100 MB above idle, nothing left after.
// Run by hand: node bench/server_memory.mjs [program ...]
//   (default: /work/baseline/build/quillstack and build/quillstack)
// A program whose memory passes QUILLSTACK_BENCH_RSS_CAP_MB (default 3000) is stopped there, so
// that the machine is not taken down with it; its peak then reads as the cap.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { get } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const programs =
  process.argv.length > 2
    ? process.argv.slice(2)
    : ['/work/baseline/build/quillstack', join(root, 'build', 'quillstack')];
const floodSeconds = Number(process.env.QUILLSTACK_BENCH_FLOOD_SECONDS ?? 20);
const capMb = Number(process.env.QUILLSTACK_BENCH_RSS_CAP_MB ?? 3000);
const FONT = '/fonts/NotoSansCJK-Regular.ttc';
const CONNECTIONS = 16;
const DOWNLOADS = 64;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function rssMb(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, 'utf8')
      .split('\n')
      .find((l) => l.startsWith('VmRSS:'));
    return Number(line.split(/\s+/)[1]) / 1024;
  } catch {
    return NaN; // the process has ended
  }
}

async function start(program) {
  const home = mkdtempSync(join(tmpdir(), 'quillstack-bench-'));
  const child = spawn(program, ['--serve'], {
    env: { ...process.env, XDG_DATA_HOME: home },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const port = await new Promise((done, fail) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /serving at http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (match) done(Number(match[1]));
    });
    child.on('exit', () => fail(new Error(`${program} ended before it was ready`)));
  });
  child.stdout.resume();
  return { child, port, home };
}

// Samples the memory every 50 ms while `load` runs and for 3 s after it; stops the program past
// the cap.
async function measure(server, idle, load) {
  let peak = 0;
  let capped = false;
  let running = true;
  const sampler = (async () => {
    while (running) {
      const rss = rssMb(server.child.pid);
      if (Number.isFinite(rss)) peak = Math.max(peak, rss);
      if (rss > capMb && !capped) {
        capped = true;
        server.child.kill('SIGKILL');
      }
      await sleep(50);
    }
  })();
  await load(() => capped || server.child.exitCode !== null || server.child.signalCode !== null);
  await sleep(3000);
  running = false;
  await sampler;
  const after = rssMb(server.child.pid);
  return {
    peak: peak - idle,
    after: after - idle,
    capped,
    ended: !Number.isFinite(after),
  };
}

// Sixteen connections that each send a request line, a Host line and then header lines as fast
// as the server takes them; a connection the server closes is opened again at once.
function flood(port, stopped) {
  const lines = Buffer.from('X-Flood: 0123456789abcdef\r\n'.repeat(2048));
  const head = `POST /invoke/list_corporations HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`;
  const until = Date.now() + floodSeconds * 1000;
  let reopened = 0;
  const one = () =>
    new Promise((done) => {
      const socket = connect(port, '127.0.0.1');
      const pump = () => {
        while (Date.now() < until && !stopped()) {
          if (!socket.write(lines)) return void socket.once('drain', pump);
        }
        socket.destroy();
      };
      socket.on('connect', () => {
        socket.write(head);
        pump();
      });
      socket.on('data', () => {});
      socket.on('error', () => {});
      socket.on('close', () => done());
    });
  const keep = async () => {
    while (Date.now() < until && !stopped()) {
      await one();
      reopened += 1;
    }
  };
  return Promise.all(Array.from({ length: CONNECTIONS }, keep)).then(() => reopened);
}

function download(port, path = FONT, headers = {}) {
  return new Promise((done) => {
    let bytes = 0;
    const req = get({ host: '127.0.0.1', port, path, agent: false, headers }, (res) => {
      res.on('data', (chunk) => (bytes += chunk.length));
      res.on('end', () => done(res.statusCode === 200 ? bytes : -res.statusCode));
      res.on('error', () => done(-1));
    });
    req.on('error', () => done(-1));
  });
}

// Each load against a fresh start of the program, from its own idle memory.
async function run(program, load) {
  const server = await start(program);
  await sleep(1000);
  const idle = rssMb(server.child.pid);
  const result = await measure(server, idle, (stopped) => load(server.port, stopped));
  server.child.kill('SIGTERM');
  rmSync(server.home, { recursive: true, force: true });
  return { idle, ...result };
}

const results = [];
for (const program of programs) {
  const floodResult = await run(program, flood);
  let sizes = [];
  const fonts = await run(program, async (port) => {
    sizes = await Promise.all(Array.from({ length: DOWNLOADS }, () => download(port)));
  });
  const complete = sizes.filter((n) => n > 0).length;
  // The page's script, asked for as a client without Brotli asks for it.
  let pageSizes = [];
  const page = await run(program, async (port) => {
    const html = await new Promise((done) =>
      get({ host: '127.0.0.1', port, path: '/', agent: false }, (res) => {
        let text = '';
        res.on('data', (chunk) => (text += chunk));
        res.on('end', () => done(text));
      }),
    );
    const script = /src="(\/assets\/[^"]+\.js)"/.exec(html)?.[1] ?? '/index.html';
    pageSizes = await Promise.all(
      Array.from({ length: DOWNLOADS }, () => download(port, script, { 'Accept-Encoding': 'gzip' })),
    );
  });
  const pageComplete = pageSizes.filter((n) => n > 0).length;
  results.push({ program, flood: floodResult, fonts, complete, page, pageComplete });
}

const mb = (n, r) =>
  r.capped ? `${capMb} MB (stopped at the cap)` : Number.isFinite(n) ? `${n.toFixed(1)} MB` : 'n/a (ended)';
for (const r of results) {
  console.log(r.program);
  console.log(`  idle: ${r.flood.idle.toFixed(1)} MB and ${r.fonts.idle.toFixed(1)} MB`);
  console.log(
    `  header flood (${CONNECTIONS} connections, ${floodSeconds} s): peak +${mb(r.flood.peak, r.flood)}, 3 s after +${mb(r.flood.after, r.flood)}`,
  );
  console.log(
    `  ${DOWNLOADS} parallel downloads of the page's script without Brotli (${r.pageComplete} complete): peak +${mb(r.page.peak, r.page)}, 3 s after +${mb(r.page.after, r.page)}`,
  );
  console.log(
    `  ${DOWNLOADS} parallel downloads of ${FONT} (${r.complete} complete): peak +${mb(r.fonts.peak, r.fonts)}, 3 s after +${mb(r.fonts.after, r.fonts)}`,
  );
}
