import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The development server gets the page's policy with its own origins added to connect-src.
interface AppConfigFile {
  security: { bridgeSources: string[]; devSources: string[]; policy: [string, string][] };
}
const appConfig = JSON.parse(
  readFileSync(new URL('../config/quillstack.json', import.meta.url), 'utf8'),
) as AppConfigFile;
const { bridgeSources, devSources, policy } = appConfig.security;
const devPolicy = policy
  .map(([name, sources]) => `${name} ${sources === '@bridge' ? [...bridgeSources, ...devSources].join(' ') : sources}`)
  .join('; ');

const testWorkers = Math.max(1, Number.parseInt(process.env.QUILLSTACK_TEST_WORKERS ?? '1', 10) || 1);

// The PDF writer loads these only to draw web pages and SVG, which no report does.
const absentModule = fileURLToPath(new URL('reports/absentModule.ts', import.meta.url));

export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: { alias: { html2canvas: absentModule, canvg: absentModule } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    rolldownOptions: {
      // The call object is an entry of its own, with its export names kept, so that a harness
      // driving the page (the browser and window tests) can import the very module the
      // screens use; the page itself loads it as its script's dependency.
      input: {
        index: fileURLToPath(new URL('index.html', import.meta.url)),
        bridge: fileURLToPath(new URL('data-access/bridge.ts', import.meta.url)),
      },
      preserveEntrySignatures: 'strict',
      output: {
        entryFileNames: (chunk) => (chunk.name === 'bridge' ? 'assets/bridge.js' : 'assets/[name]-[hash].js'),
        // The icons that the first script and the screens' own scripts share come as one
        // file, not one small file each.
        codeSplitting: { groups: [{ name: 'icons', test: /[\\/]lucide-react[\\/]/ }] },
      },
    },
  },
  // The report thread loads the PDF writer, which splits off optional parts of its own.
  worker: { format: 'es' },
  server: {
    port: 5555,
    strictPort: true,
    headers: { 'Content-Security-Policy': devPolicy },
  },
  test: {
    // Unit tests sit beside their modules; the browser and window tests live in tests/.
    include: [
      'tests/**/*.test.ts',
      '{shell,data-access,i18n,reports,screens,template-library,backup-crypto}/**/*.test.{ts,tsx}',
    ],
    // Each file's time, slowest first, after the usual report.
    reporters: ['default', './tests/fileTimes.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // What a test polls for (a saved file, a banner, a list redrawn) can take seconds where the
    // program, the browser and the test share one core: the first PDF export starts the report
    // thread, which loads the PDF writer before it writes. A poll gives up after this long, not
    // after the one second Vitest allows.
    expect: { poll: { timeout: 30_000 } },
    // A browser or window test file starts the program, a browser or Xvfb and a web process:
    // files run one at a time unless QUILLSTACK_TEST_WORKERS (set by scripts/test-interface.sh
    // from the cores there are) allows more.
    fileParallelism: testWorkers > 1,
    maxWorkers: testWorkers,
  },
});
