// What the Documents screen lets out of the program, and what it says of a document, in Debian's
// Chromium against `quillstack --serve`: a document changed behind its stored hash is neither
// exported as a PDF nor downloaded, and a document whose file a text-only backup left out says
// so after the restore instead of reading as tampered.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { binary, createCorporation, launchBrowser, openPage, serve, type Served } from './frame-harness';
import { answerConfirmation, callsSent, finishedFiles, pageSettled, tempDir } from './support';

const sqlite = '/usr/bin/sqlite3';
const PDF = Buffer.from('%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n');
// The smallest GIF: one transparent pixel.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');

describe.skipIf(!binary || !existsSync(sqlite))('document integrity on the Documents screen', () => {
  let server: Served;
  let browser: Browser;
  let page: Page;
  let corporationId = '';
  const ids: Record<string, string> = {};
  const boxes: string[] = [];

  const saved = () => finishedFiles(join(server.home, 'saved'));
  const database = () => {
    const { identifier } = JSON.parse(
      readFileSync(new URL('../../config/quillstack.json', import.meta.url), 'utf8'),
    ) as { identifier: string };
    return join(server.home, 'data', identifier, 'quillstack.db');
  };

  const addDocument = async (name: string, file?: { bytes: Buffer; type: string; name: string }) => {
    const created = await server.call<{ id: string }>('create_document', {
      input: {
        corporationId,
        name,
        content: file ? '' : `${name}: the board approved the annual accounts.`,
        category: 'Records',
        templateType: file ? 'Uploaded File' : 'Board Minutes',
        ...(file && {
          fileData: `data:${file.type};base64,${file.bytes.toString('base64')}`,
          fileType: file.type,
          fileName: file.name,
          fileSize: file.bytes.length,
        }),
      },
    });
    ids[name] = created.id;
  };

  const openDocument = async (name: string) => {
    // From another screen, so that the Documents screen opens on its folders.
    await page.click('[data-nav="dashboard"]');
    await page.click('[data-nav="documents"]');
    await page.locator('[data-folder="Records"]').click();
    await page.locator(`[data-document="${name}"]`).click();
    await page.getByRole('heading', { name, level: 1 }).waitFor();
  };

  beforeAll(async () => {
    server = await serve();
    corporationId = (await createCorporation(server, 'Maple Leaf Holdings Inc.', 'BC1234567')).id;
    await addDocument('Minutes 2024');
    await addDocument('Share certificate', { bytes: GIF, type: 'image/gif', name: 'certificate.gif' });
    await addDocument('Signed bylaws', { bytes: PDF, type: 'application/pdf', name: 'bylaws.pdf' });
    browser = await launchBrowser();
    page = await openPage(browser, server);
    page.on('dialog', (box) => {
      boxes.push(box.message());
      void box.accept();
    });
    await page.waitForSelector('[data-screen="dashboard"]');
  });

  afterAll(async () => {
    await browser?.close();
    server?.stop();
  });

  it('refuses the PDF export and the download of documents changed behind their hash', async () => {
    // An intact attached file still downloads, byte for byte.
    await openDocument('Signed bylaws');
    await page.locator('[data-verification="valid"]').waitFor();
    await page.getByRole('button', { name: 'Download File' }).click();
    await expect.poll(saved).toEqual(['bylaws.pdf']);
    await expect.poll(() => readFileSync(join(server.home, 'saved', 'bylaws.pdf')).equals(PDF)).toBe(true);

    execFileSync(sqlite, [
      database(),
      `UPDATE documents SET content = content || ' And a dividend.' WHERE id = '${ids['Minutes 2024']}';` +
        `UPDATE documents SET file_data = 'data:image/gif;base64,${Buffer.from(GIF).fill(0x41, 20, 24).toString('base64')}'` +
        ` WHERE id = '${ids['Share certificate']}';`,
    ]);
    await page.reload();
    await page.waitForSelector('[data-screen="dashboard"]');

    const refused = [
      {
        document: 'Minutes 2024',
        button: 'Export PDF',
        text: 'This document no longer matches its stored SHA-256 hash. The PDF was not created.',
      },
      {
        document: 'Share certificate',
        button: 'Download File',
        text: 'This document no longer matches its stored SHA-256 hash. The attached file was not saved.',
      },
    ];
    const saves = callsSent(page, 'save_file');
    for (const { document, button, text } of refused) {
      await openDocument(document);
      await page.locator('[data-verification="invalid"]').waitFor();
      await page.getByRole('button', { name: button }).click();
      const dialog = page.getByRole('dialog', { name: 'Verification Failed' });
      await dialog.getByText(text).waitFor();
      await dialog.getByRole('button', { name: 'Close', exact: true }).click();
    }
    // A write that should not come would have been asked for by the end of a round trip begun
    // after the refusals.
    await pageSettled(page);
    expect(saves()).toBe(0);
    expect(saved()).toEqual(['bylaws.pdf']);
    expect(boxes).toEqual([]);
  });

  it('restores a text-only backup: counts the files left out, and each such document says its file is not there', async () => {
    const backup = await server.call('export_backup', { includeFiles: false });
    const file = join(tempDir('text-only'), 'quillstack-backup-text-only.json');
    writeFileSync(file, JSON.stringify(backup, null, 2));

    await page.click('[data-nav="settings"]');
    boxes.length = 0;
    const reloaded = page.waitForEvent('load', { timeout: 30_000 });
    await page.getByTestId('import-json-input').setInputFiles(file);
    // The restore's message can come before the question's box has gone: read apart.
    const question = await answerConfirmation(page, true);
    await reloaded;
    expect(question).toBe('This will replace all existing data. Are you sure you want to continue?');
    expect(boxes).toEqual([
      'The backup was restored. Attached files that were not in it: 2. Those documents keep their text and file details, but not the files themselves.',
    ]);
    await page.waitForSelector('[data-screen="dashboard"]');
    let saves = 0;
    await page.route('**/invoke/save_file', (route) => {
      saves += 1;
      return route.continue();
    });

    for (const [document, fileName] of [
      ['Share certificate', 'certificate.gif'],
      ['Signed bylaws', 'bylaws.pdf'],
    ]) {
      await openDocument(document);
      const panel = page.locator('[data-verification="fileLeftOut"]');
      await panel.getByText('Attached file not in this backup').waitFor();
      expect(await page.getByText('SHA-256 Verification Failed').count()).toBe(0);
      expect(await page.locator('[data-file-left-out]').textContent()).toBe(
        `The file ${fileName} was left out of the text-only backup this document was restored from, so its SHA-256 hash cannot be checked. Restore a backup that includes uploaded files to get the file back.`,
      );
      // Its exports are refused with the same reason, not as tampering; the plain download, which
      // has no text to save, says the same instead of saving an empty file.
      for (const button of ['Export PDF', 'Download']) {
        await page.getByRole('button', { name: button, exact: true }).click();
        const dialog = page.getByRole('dialog', { name: 'Attached file not in this backup' });
        await dialog.getByText(`The file ${fileName} was left out of the text-only backup`, { exact: false }).waitFor();
        await dialog.getByRole('button', { name: 'Close', exact: true }).click();
        await dialog.waitFor({ state: 'detached' });
      }
    }
    expect(saves).toBe(0);
    // The document without a file keeps its own verdict.
    await openDocument('Minutes 2024');
    await page.locator('[data-verification="invalid"]').getByText('SHA-256 Verification Failed').waitFor();
    expect(saved()).toEqual(['bylaws.pdf']);
  });
});
