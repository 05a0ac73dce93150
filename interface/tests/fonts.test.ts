// The report fonts reach the page through the loopback server's fixed font route.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { REPORT_FONT_FILES } from '../reports/scripts';
import { startLoopback, type LoopbackServer } from './support';

let server: LoopbackServer;
beforeAll(async () => {
  server = await startLoopback();
});
afterAll(() => {
  server?.child.kill();
});

describe('the font route', () => {
  it('serves the listed Noto files and nothing else', async () => {
    const ttf = await fetch(`${server.origin}/fonts/NotoSansArabic-Regular.ttf`);
    expect(ttf.status).toBe(200);
    expect(ttf.headers.get('content-type')).toBe('font/ttf');
    expect(new Uint8Array(await ttf.arrayBuffer()).subarray(0, 4)).toEqual(new Uint8Array([0, 1, 0, 0]));
    const ttc = await fetch(`${server.origin}/fonts/NotoSansCJK-Regular.ttc`);
    expect(ttc.status).toBe(200);
    expect(
      Buffer.from(await ttc.arrayBuffer())
        .subarray(0, 4)
        .toString('latin1'),
    ).toBe('ttcf');

    for (const path of [
      '/fonts/NotoSerifCJK-Regular.ttc',
      '/fonts/..%2F..%2F..%2Fetc%2Fpasswd',
      '/fonts/%2Fusr%2Fshare%2Ffonts%2Ftruetype%2Fnoto%2FNotoSans-Regular.ttf',
      '/fonts/',
    ]) {
      const response = await fetch(`${server.origin}${path}`);
      expect(response.status, path).toBe(404);
    }
  });

  it('serves every face the reports may draw with', async () => {
    for (const file of REPORT_FONT_FILES) {
      const response = await fetch(`${server.origin}/fonts/${file}`);
      expect(response.status, file).toBe(200);
      const head = Buffer.from(await response.arrayBuffer()).subarray(0, 4);
      expect(['\u0000\u0001\u0000\u0000', 'ttcf'], file).toContain(head.toString('latin1'));
    }
  });
});
