// Builds the host page of documents-harness/ and serves it to a browser context under
// /documents-harness/ of the loopback server's origin, so that its calls reach the real core.
import { readFileSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import type { BrowserContext } from 'playwright-core';
import { build } from 'vite';

import { tempDir } from './support';

const interfaceDir = fileURLToPath(new URL('..', import.meta.url));
export const HARNESS_PATH = '/documents-harness/';

export async function buildDocumentsHarness(): Promise<string> {
  const outDir = tempDir('documents-harness');
  await build({
    configFile: false,
    root: interfaceDir,
    base: HARNESS_PATH,
    logLevel: 'warn',
    plugins: [react(), tailwindcss()],
    build: {
      outDir,
      emptyOutDir: true,
      rolldownOptions: { input: join(interfaceDir, 'tests/documents-harness/index.html') },
    },
  });
  return outDir;
}

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

export async function serveDocumentsHarness(context: BrowserContext, origin: string, outDir: string): Promise<void> {
  await context.route(`${origin}${HARNESS_PATH}**`, async (route) => {
    const path = new URL(route.request().url()).pathname.slice(HARNESS_PATH.length);
    const file = normalize(join(outDir, path));
    if (!file.startsWith(outDir)) return route.fulfill({ status: 404 });
    try {
      await route.fulfill({
        status: 200,
        body: readFileSync(file),
        contentType: TYPES[extname(file)] ?? 'application/octet-stream',
      });
    } catch {
      await route.fulfill({ status: 404 });
    }
  });
}
