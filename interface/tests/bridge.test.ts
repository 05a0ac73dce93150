// The page's call object in Chromium against `quillstack --serve`: large calls (sent as a Blob)
// arrive whole, and their answers and refusals are those of small ones.
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { binary, startLoopback, tempDir, type LoopbackServer } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';

describe.skipIf(!binary)('bridge: large calls from the page', () => {
  let server: LoopbackServer;
  let browser: BrowserContext;
  let page: Page;

  // One command through the page's own call object; a refusal comes back as its text.
  const call = (command: string, argsSource: string) =>
    page.evaluate<{ ok?: unknown; failed?: unknown }>(`(async () => {
      const { invoke } = await import('/assets/bridge.js');
      try {
        return { ok: await invoke(${JSON.stringify(command)}, ${argsSource}) };
      } catch (error) {
        return { failed: error };
      }
    })()`);

  beforeAll(async () => {
    server = await startLoopback();
    browser = await chromium.launchPersistentContext(tempDir('chromium'), {
      executablePath: chromiumPath,
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    page = await browser.newPage();
    await page.goto(server.url);
  });

  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
  });

  it('stores and answers a value of several megabytes, text beyond ASCII included', async () => {
    // 3 million characters of which some take two and three bytes in UTF-8.
    const value = `'é€a'.repeat(1000000)`;
    expect(await call('set_setting', `{ key: 'large', value: { text: ${value}, b: 1, a: [true, null] } }`)).toEqual({
      ok: null,
    });
    const read = await page.evaluate(`(async () => {
      const { invoke } = await import('/assets/bridge.js');
      const stored = await invoke('get_setting', { key: 'large' });
      return [Object.keys(stored), stored.text.length, stored.text === ${value}];
    })()`);
    expect(read).toEqual([['a', 'b', 'text'], 3000000, true]);
  });

  it('refuses a large call with the same texts as a small one', async () => {
    const padding = `'x'.repeat(2000000)`;
    expect(await call('set_setting', `{ value: ${padding} }`)).toEqual({
      failed: 'invalid args `key` for command `set_setting`: command set_setting missing required key key',
    });
    expect(
      await call(
        'import_from_localstorage',
        `{ data: { corporations: [{ id: 'c', name: ${padding}, extra: 1 }], auditLogs: 5 } }`,
      ),
    ).toEqual({
      failed:
        'invalid args `data` for command `import_from_localstorage`: invalid type: integer `5`, expected a sequence',
    });
    expect(await call('get_setting', `{ key: 'large' }`)).toMatchObject({ ok: { b: 1 } });
  });
});
