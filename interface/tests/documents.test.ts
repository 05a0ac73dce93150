// The Documents and Templates screens in Debian's Chromium against `quillstack --serve`.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { deflateSync } from 'node:zlib';

import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { Corporation, Document, Meeting } from '../data-access/types';
import { buildDocumentsHarness, HARNESS_PATH, serveDocumentsHarness } from './documentsHarness';
import { binary, startLoopback, tempDir, type LoopbackServer } from './support';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';
const artifacts = process.env.QUILLSTACK_ARTIFACTS ?? '';
const sqlite = '/usr/bin/sqlite3';

// A 48x48 PNG of two colours, made here so the test carries no binary file.
function pngImage(): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const size = 48;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < size; y += 1) {
    const row = [0];
    for (let x = 0; x < size; x += 1) row.push(...(x + y < size ? [30, 64, 175] : [16, 185, 129]));
    rows.push(Buffer.from(row));
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const PNG = pngImage();
const PDF = Buffer.from('%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n');
const BYLAWS = 'BY-LAWS OF NORTHWIND LTD.\n\n1. The registered office is in Toronto.\n2. Quorum: two directors.';

describe.skipIf(!binary)('the Documents and Templates screens', () => {
  let server: LoopbackServer;
  let browser: BrowserContext;
  let page: Page;
  let corporation: Corporation;
  let bylaws: Document;

  const call = async <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
    const response = await fetch(`${server.origin}/invoke/${command}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-QuillStack-Token': server.token },
      body: JSON.stringify(args),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(text);
    return JSON.parse(text) as T;
  };

  const documents = () => call<Document[]>('list_documents', { corporationId: corporation.id });

  const openScreen = async (screen: 'documents' | 'templates') => {
    // The same address again would only move to its fragment; the page must start afresh.
    await page.goto('about:blank');
    await page.goto(
      `${server.origin}${HARNESS_PATH}tests/documents-harness/index.html?screen=${screen}#token=${server.token}`,
    );
    await page.waitForSelector(`body[data-loaded="${corporation.id}"]`);
  };

  const shot = async (name: string) => {
    if (artifacts) await page.screenshot({ path: join(artifacts, `${name}.png`), fullPage: true });
  };

  // The bytes of a file in the save folder once it has been written out.
  const saved = async (name: string): Promise<Buffer> => {
    const path = join(server.saveDir, name);
    let size = -1;
    await expect
      .poll(
        () => {
          const previous = size;
          size = existsSync(path) ? statSync(path).size : -1;
          return size > 0 && size === previous;
        },
        { interval: 150 },
      )
      .toBe(true);
    return readFileSync(path);
  };

  beforeAll(async () => {
    const outDir = await buildDocumentsHarness();
    server = await startLoopback();
    mkdirSync(server.saveDir, { recursive: true });
    browser = await chromium.launchPersistentContext(tempDir('chromium'), {
      executablePath: chromiumPath,
      headless: true,
      viewport: { width: 1280, height: 860 },
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    await serveDocumentsHarness(browser, server.origin, outDir);
    page = await browser.newPage();
    corporation = await call<Corporation>('create_corporation', {
      input: {
        name: 'Northwind Ltd.',
        registrationNumber: 'BC1234567',
        incorporationDate: '2020-03-01',
        jurisdiction: 'Ontario, Canada',
      },
    });
    bylaws = await call<Document>('create_document', {
      input: {
        corporationId: corporation.id,
        name: 'Bylaws <2026>',
        content: BYLAWS,
        category: 'Governance',
        templateType: 'Board Resolution',
      },
    });
  });

  afterAll(async () => {
    await browser?.close();
    server?.child.kill('SIGTERM');
  });

  it('uploads a PNG and a PDF, and refuses a forged image and a text file with their texts', async () => {
    await openScreen('documents');
    await page.getByText('1 documents in 1 categories').waitFor();

    const upload = async (name: string, mimeType: string, buffer: Buffer) => {
      await page.getByRole('button', { name: 'Upload File' }).click();
      await page.getByTestId('upload-picker').setInputFiles({ name, mimeType, buffer });
    };
    const dialog = page.getByRole('dialog', { name: 'Upload File' });

    await upload('company seal.png', 'image/png', PNG);
    await dialog.getByRole('img', { name: 'Preview' }).waitFor();
    expect(await dialog.getByLabel('Document Name').inputValue()).toBe('company seal');
    expect(await dialog.getByLabel('Category').inputValue()).toBe('Uploaded Files');
    await shot('documents-upload');
    await dialog.getByRole('button', { name: 'Upload', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });

    await upload('articles.final.pdf', 'application/pdf', PDF);
    await dialog.getByText('articles.final.pdf').waitFor();
    expect(await dialog.getByLabel('Document Name').inputValue()).toBe('articles.final');
    await dialog.getByRole('button', { name: 'Upload', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });

    // A text renamed to look like a picture passes the screen's own check; the core refuses it.
    await upload('forged.png', 'image/png', Buffer.from('this is no picture'));
    await dialog.getByRole('button', { name: 'Upload', exact: true }).click();
    await dialog.getByRole('alert').getByText('Failed to upload file. Please try again.').waitFor();
    await dialog
      .getByTestId('upload-picker')
      .setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
    await dialog.getByText('Only images (PNG, JPG, GIF) and PDF files are allowed.').waitFor();
    // The file chosen before stays chosen.
    await dialog.getByRole('img', { name: 'Preview' }).waitFor();
    expect(await dialog.getByLabel('Document Name').inputValue()).toBe('forged');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    await page.getByText('3 documents in 2 categories').waitFor();
    await page.locator('[data-folder="Uploaded Files"]').getByText('2 items').waitFor();
    await shot('documents-folders');

    const uploaded = (await documents()).filter((d) => d.templateType === 'Uploaded File');
    expect(uploaded.map((d) => [d.name, d.category, d.content, d.fileType, d.fileName, d.fileSize]).sort()).toEqual([
      ['articles.final', 'Uploaded Files', '', 'application/pdf', 'articles.final.pdf', PDF.length],
      ['company seal', 'Uploaded Files', '', 'image/png', 'company seal.png', PNG.length],
    ]);
    expect(uploaded.find((d) => d.fileType === 'image/png')?.fileData).toBe(
      `data:image/png;base64,${PNG.toString('base64')}`,
    );

    // The image shows from its data URL and downloads as its own bytes.
    await page.locator('[data-folder="Uploaded Files"]').click();
    await page.locator('[data-document="company seal"]').click();
    await page.getByRole('img', { name: 'company seal' }).waitFor();
    await page.getByText('SHA-256 Verified').waitFor();
    await shot('documents-image');
    await page.getByRole('button', { name: 'Download File' }).click();
    expect((await saved('company seal.png')).equals(PNG)).toBe(true);
  });

  it('verifies a text document on opening and exports it as text, verified HTML, verified text and PDF', async () => {
    await openScreen('documents');
    await page.locator('[data-folder="Governance"]').click();
    await page.getByText('1 document', { exact: true }).waitFor();
    await page.locator('[data-document="Bylaws <2026>"]').click();
    await page.locator('[data-verification="valid"]').getByText('SHA-256 Verified').waitFor();
    await page.getByRole('button', { name: 'History (1)' }).click();
    await page.getByText('Version History').waitFor();
    await shot('documents-text');

    await page.getByRole('button', { name: 'Download', exact: true }).click();
    expect((await saved('Bylaws <2026>.txt')).toString('utf8')).toBe(BYLAWS);

    await page.getByRole('button', { name: 'Export HTML' }).click();
    const html = (await saved('Bylaws <2026>_verified.html')).toString('utf8');
    expect(html.startsWith('<!DOCTYPE html>\n<html lang="en">\n<head>\n')).toBe(true);
    expect(html).toContain('  <title>Bylaws &lt;2026&gt; - QuillStack</title>');
    expect(html).toContain('      <div>Category: Governance</div>\n      <div>Type: Board Resolution</div>\n');
    expect(html).toContain('      <div>Version: 1</div>');
    expect(html).toContain('                    CERTIFICATE OF AUTHENTICITY\n');
    expect(html).toContain(`Document: Bylaws &lt;2026&gt;\nVersion: 1\n\nHash (SHA-256):\n${bylaws.hash}\n`);
    expect(html.endsWith(`${'═'.repeat(63)}\n\n  </div>\n</body>\n</html>`)).toBe(true);

    await page.getByRole('button', { name: 'Download Verified' }).click();
    const verified = (await saved('Bylaws <2026>_verified.txt')).toString('utf8');
    expect(verified.startsWith(`${BYLAWS}\n\n\n${'═'.repeat(63)}\n`)).toBe(true);
    expect(verified).toMatch(/\nGenerated: [A-Z][a-z]+ \d{1,2}, \d{4}, \d{2}:\d{2}:\d{2}\s[AP]M\nAlgorithm: SHA-256\n/);
    expect(verified.endsWith(`Generated by QuillStack\n${'═'.repeat(63)}\n`)).toBe(true);

    await page.getByRole('button', { name: 'Export PDF' }).click();
    expect((await saved('Bylaws <2026>.pdf')).subarray(0, 5).toString()).toBe('%PDF-');
  });

  it('sends a text document to the meetings', async () => {
    await openScreen('documents');
    await page.locator('[data-folder="Governance"]').click();
    await page.locator('[data-document="Bylaws <2026>"]').click();
    await page.getByRole('button', { name: 'Send to Meetings' }).click();
    const dialog = page.getByRole('dialog', { name: 'Send to Meetings' });
    await dialog.getByText('Create a new meeting record from “Bylaws <2026>”?', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    const done = page.getByRole('dialog', { name: 'Success' });
    await done.getByText('Document sent to Meetings. You can edit the meeting details there.').waitFor();
    await shot('documents-sent');
    await done.getByRole('button', { name: 'Done' }).click();
    await done.waitFor({ state: 'detached' });

    const meetings = await call<Meeting[]>('list_meetings', { corporationId: corporation.id });
    const today = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    expect(meetings.map((m) => [m.date, m.attendees, m.summary])).toEqual([[today, '', BYLAWS]]);
  });

  it.skipIf(!existsSync(sqlite))('refuses a verified export of a document changed behind its hash', async () => {
    const { identifier } = JSON.parse(
      readFileSync(new URL('../../config/quillstack.json', import.meta.url), 'utf8'),
    ) as { identifier: string };
    const database = join(dirname(server.saveDir), 'data', identifier, 'quillstack.db');
    execFileSync(sqlite, [
      database,
      `UPDATE documents SET content = content || ' (altered)' WHERE id = '${bylaws.id}'`,
    ]);
    const before = readdirSync(server.saveDir).length;

    await openScreen('documents');
    await page.locator('[data-folder="Governance"]').click();
    await page.locator('[data-document="Bylaws <2026>"]').click();
    await page.locator('[data-verification="invalid"]').getByText('SHA-256 Verification Failed').waitFor();
    await page.getByRole('button', { name: 'Export HTML' }).click();
    const dialog = page.getByRole('dialog', { name: 'Verification Failed' });
    await dialog
      .getByText('This document no longer matches its stored SHA-256 hash. A verified HTML export was not created.')
      .waitFor();
    await shot('documents-tampered');
    await dialog.getByRole('button', { name: 'Close', exact: true }).click();
    await page.getByRole('button', { name: 'Download Verified' }).click();
    await page
      .getByRole('dialog', { name: 'Verification Failed' })
      .getByText('This document no longer matches its stored SHA-256 hash. A verified copy was not created.')
      .waitFor();
    expect(readdirSync(server.saveDir)).toHaveLength(before);
  });

  it('fills a Canadian template and saves it as a document', async () => {
    await openScreen('templates');
    await page.getByText('8 Universal').waitFor();
    await page.getByText('8 Canada-specific').waitFor();
    await page.getByText('Canada Templates').waitFor();
    expect(await page.locator('[data-template]').count()).toBe(16);
    await shot('templates-list');

    await page.getByLabel('All Categories').selectOption('Filings');
    expect(
      await page.locator('[data-template]').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-template'))),
    ).toEqual(['ca-3', 'ca-4']);
    await page.getByLabel('All Categories').selectOption('all');
    await page.locator('[data-template="ca-1"]').click();

    const name = page.getByLabel('Document Name *');
    const proposed = await page.evaluate(() => new Date().toLocaleDateString('en'));
    expect(await name.inputValue()).toBe(`CBCA Directors Resolution - ${proposed}`);
    const save = page.getByRole('button', { name: 'Save to Documents' });
    await name.fill('   ');
    expect(await save.isDisabled()).toBe(true);
    await name.fill(' Director resolution 2026 ');

    const editor = page.getByRole('textbox', { name: 'Fill in Template Details' });
    const body = (await editor.inputValue()).replaceAll('[CORPORATION NAME]', 'Northwind Ltd.');
    await editor.fill(body);
    await shot('templates-editor');
    await save.click();
    await page.locator('[data-template="ca-1"]').waitFor();

    const created = (await documents()).find((d) => d.templateType === 'CBCA Directors Resolution');
    expect(created).toMatchObject({
      name: ' Director resolution 2026 ',
      category: 'Resolutions',
      content: body,
      version: 1,
    });
    expect(created?.content).toContain('OF Northwind Ltd.\n');
    expect(created?.content).toContain('[DATE]');
  });
});
