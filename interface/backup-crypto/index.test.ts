import { describe, expect, it } from 'vitest';

import { bytesToBase64 } from '../shell/crypto';
import { DECRYPTION_FAILED, decryptBackup, deriveBackupKey, encryptBackup } from './index';

const BACKUP = JSON.stringify({ backupMetadata: { version: '1.0' }, corporations: [{ name: 'Zoë & Söhne' }] });
const PASSWORD = 'correct horse battery';

// Seals a text the way a file of this system does, with the parameters chosen by the test.
async function sealParts(plaintext: string, password: string, iterations: number) {
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const nonce = crypto.getRandomValues(new Uint8Array(12));
  const key = await deriveBackupKey(password, salt, iterations);
  const ciphertext = new Uint8Array(
    await crypto.subtle.encrypt({ name: 'AES-GCM', iv: nonce }, key, new TextEncoder().encode(plaintext)),
  );
  return { salt, nonce, ciphertext };
}

function envelope(parts: { salt: Uint8Array; nonce: Uint8Array; ciphertext: Uint8Array }, iterations: unknown) {
  return {
    format: 'quillstack-encrypted-backup',
    version: 2,
    kdf: { name: 'pbkdf2-sha256', iterations, salt: bytesToBase64(parts.salt) },
    cipher: { name: 'aes-256-gcm', nonce: bytesToBase64(parts.nonce), ciphertext: bytesToBase64(parts.ciphertext) },
  };
}

// A written envelope as the tests read it back.
interface WrittenEnvelope {
  format: string;
  version: number;
  kdf: { name: string; iterations: number; salt: string };
  cipher: { name: string; nonce: string; ciphertext: string };
}
const readEnvelope = (text: string) => JSON.parse(text) as WrittenEnvelope;

const fails = (text: string, password = PASSWORD) =>
  expect(decryptBackup(text, password)).rejects.toThrow(DECRYPTION_FAILED);

describe('encrypted backup envelope', () => {
  it('writes a fresh compact envelope each time, and both open to the same text', async () => {
    const first = await encryptBackup(BACKUP, PASSWORD);
    const second = await encryptBackup(BACKUP, PASSWORD);
    expect(first).not.toBe(second);
    expect(first).not.toMatch(/\s/);
    const parsed = readEnvelope(first);
    expect(Object.keys(parsed)).toEqual(['format', 'version', 'kdf', 'cipher']);
    expect(parsed).toMatchObject({
      format: 'quillstack-encrypted-backup',
      version: 2,
      kdf: { name: 'pbkdf2-sha256', iterations: 600000 },
      cipher: { name: 'aes-256-gcm' },
    });
    expect(Object.keys(parsed.kdf)).toEqual(['name', 'iterations', 'salt']);
    expect(Object.keys(parsed.cipher)).toEqual(['name', 'nonce', 'ciphertext']);
    expect(parsed.kdf.salt).toHaveLength(24);
    expect(parsed.cipher.nonce).toHaveLength(16);
    expect(await decryptBackup(first, PASSWORD)).toBe(BACKUP);
    expect(await decryptBackup(second, PASSWORD)).toBe(BACKUP);
  });

  it('takes the password exactly as typed, the empty one included', async () => {
    const sealed = await encryptBackup(BACKUP, '');
    expect(await decryptBackup(sealed, '')).toBe(BACKUP);
    const spaced = await encryptBackup(BACKUP, ' pass ');
    await fails(spaced, 'pass');
  });

  it('fails with the one text for a wrong password or any altered byte', async () => {
    const sealed = await encryptBackup(BACKUP, PASSWORD);
    await fails(sealed, PASSWORD + 'x');
    const parsed = readEnvelope(sealed);
    const flip = (text: string, at: number) => {
      const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      bytes[at] ^= 1;
      return bytesToBase64(bytes);
    };
    const ciphertextLength = atob(parsed.cipher.ciphertext).length;
    for (const at of [0, ciphertextLength - 1]) {
      await fails(
        JSON.stringify({ ...parsed, cipher: { ...parsed.cipher, ciphertext: flip(parsed.cipher.ciphertext, at) } }),
      );
    }
    await fails(JSON.stringify({ ...parsed, cipher: { ...parsed.cipher, nonce: flip(parsed.cipher.nonce, 3) } }));
  });

  it('rejects envelopes whose fields are not exactly as written', async () => {
    const parsed = readEnvelope(await encryptBackup(BACKUP, PASSWORD));
    const variants = [
      { ...parsed, format: 'other' },
      { ...parsed, version: '2' },
      { ...parsed, kdf: { ...parsed.kdf, name: 'pbkdf2-sha512' } },
      { ...parsed, cipher: { ...parsed.cipher, name: 'aes-128-gcm' } },
      { ...parsed, kdf: { ...parsed.kdf, salt: '' } },
      { ...parsed, kdf: { ...parsed.kdf, salt: bytesToBase64(new Uint8Array(15)) } },
      { ...parsed, cipher: { ...parsed.cipher, nonce: bytesToBase64(new Uint8Array(16)) } },
      { ...parsed, cipher: { ...parsed.cipher, ciphertext: bytesToBase64(new Uint8Array(16)) } },
      { ...parsed, cipher: { ...parsed.cipher, ciphertext: '!!!!' } },
      { ...parsed, kdf: null },
    ];
    for (const variant of variants) await fails(JSON.stringify(variant));
    await fails('{not json');
    // A plain backup picked for decryption fails at the format test.
    await fails(BACKUP);
  });

  it('accepts iteration counts only within the bounds, as whole numbers', async () => {
    for (const iterations of [100000, 2000000]) {
      const parts = await sealParts(BACKUP, PASSWORD, iterations);
      expect(await decryptBackup(JSON.stringify(envelope(parts, iterations)), PASSWORD)).toBe(BACKUP);
    }
    const parts = await sealParts(BACKUP, PASSWORD, 600000);
    for (const iterations of [99999, 2000001, 600000.5, '600000', null]) {
      await fails(JSON.stringify(envelope(parts, iterations)));
    }
  });

  it('reads Base64 leniently and ignores white space around the envelope', async () => {
    const parts = await sealParts(BACKUP, PASSWORD, 100000);
    const loose = envelope(parts, 100000);
    loose.kdf.salt = loose.kdf.salt.replace(/=+$/, '');
    loose.cipher.ciphertext = loose.cipher.ciphertext.replace(/(.{10})/g, '$1\n');
    expect(await decryptBackup('\uFEFF\n\n   ' + JSON.stringify(loose) + '\r\n ', PASSWORD)).toBe(BACKUP);
  });

  it('still opens the older bare form, and refuses one that is too short', async () => {
    const parts = await sealParts(BACKUP, PASSWORD, 100000);
    const bare = new Uint8Array([...parts.salt, ...parts.nonce, ...parts.ciphertext]);
    expect(await decryptBackup(bytesToBase64(bare), PASSWORD)).toBe(BACKUP);
    await fails(bytesToBase64(bare), 'wrong password');
    await fails(bytesToBase64(new Uint8Array(44)));
    await fails(bytesToBase64(new Uint8Array(45)));
    await fails('not base64 at all!');
  });

  it('decodes the plaintext forgivingly and drops a leading byte-order mark', async () => {
    const withMark = await encryptBackup('\uFEFF' + BACKUP, PASSWORD);
    expect(await decryptBackup(withMark, PASSWORD)).toBe(BACKUP);
  });
});
