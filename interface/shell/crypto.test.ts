import { createHash, pbkdf2Sync } from 'node:crypto';

import { describe, expect, it } from 'vitest';

import {
  base64ToBytes,
  bytesToBase64,
  constantTimeEqual,
  decodeCanonicalBase64,
  hashPassword,
  passwordHashNeedsUpgrade,
  sha256Hex,
  verifyPassword,
} from './crypto';

// A current-form hash made independently of the module under test.
function currentForm(password: string, iterations: number | string, salt = Buffer.alloc(16, 7)): string {
  const derived = pbkdf2Sync(password, salt, Number(iterations), 32, 'sha256');
  return ['pbkdf2-sha256', String(iterations), salt.toString('base64'), derived.toString('base64')].join('$');
}

function olderForm(password: string, salt: string): string {
  return `${salt}:${createHash('sha256')
    .update(salt + password, 'utf8')
    .digest('hex')}`;
}

const replacePiece = (hash: string, index: number, piece: string) =>
  hash
    .split('$')
    .map((p, i) => (i === index ? piece : p))
    .join('$');

describe('sha256Hex and Base64', () => {
  it('hashes the UTF-8 bytes of a text as lower-case hex', async () => {
    expect(await sha256Hex('')).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
    expect(await sha256Hex('é€😀')).toBe(createHash('sha256').update('é€😀', 'utf8').digest('hex'));
  });

  it('round-trips bytes of every value across the chunk boundaries', () => {
    const bytes = new Uint8Array(8192 * 3 + 5).map((_, i) => (i * 31) & 0xff);
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString('base64'));
    expect(Array.from(base64ToBytes(text))).toEqual(Array.from(bytes));
    expect(Array.from(base64ToBytes(' AQI'))).toEqual([1, 2]);
    expect(() => base64ToBytes('A*==')).toThrow();
  });

  it('accepts only the canonical Base64 of the expected length', () => {
    const salt = Buffer.alloc(16, 7).toString('base64');
    expect(Array.from(decodeCanonicalBase64(salt, 16))).toEqual(Array.from(Buffer.alloc(16, 7)));
    for (const bad of [salt.slice(0, 22), ` ${salt.slice(1)}`, `${salt.slice(0, 21)}x==`, salt.replace('==', 'A=')]) {
      expect(() => decodeCanonicalBase64(bad, 16)).toThrow('Invalid base64 value');
    }
    // Spare low bits that are not zero would give a second writing of the same bytes.
    expect(() => decodeCanonicalBase64(`${salt.slice(0, 21)}x==`.replace('x', 'd'), 16)).toThrow();
    expect(() => decodeCanonicalBase64(salt, 15)).toThrow('Invalid base64 value');
  });

  it('compares byte arrays over their whole length', () => {
    expect(constantTimeEqual(new Uint8Array(), new Uint8Array())).toBe(true);
    expect(constantTimeEqual(new Uint8Array([1, 2]), new Uint8Array([1, 2]))).toBe(true);
    expect(constantTimeEqual(new Uint8Array([1, 2]), new Uint8Array([1, 3]))).toBe(false);
    expect(constantTimeEqual(new Uint8Array([1]), new Uint8Array([1, 0]))).toBe(false);
  });
});

describe('password hash', () => {
  it('writes the current form with a fresh salt and verifies it', async () => {
    const [first, second] = await Promise.all([hashPassword('correct horse'), hashPassword('correct horse')]);
    for (const hash of [first, second]) {
      expect(hash).toHaveLength(90);
      const [scheme, iterations, salt, derived] = hash.split('$');
      expect([scheme, iterations]).toEqual(['pbkdf2-sha256', '600000']);
      expect(salt).toMatch(/^[A-Za-z0-9+/]{22}==$/);
      expect(derived).toMatch(/^[A-Za-z0-9+/]{43}=$/);
      const expected = pbkdf2Sync('correct horse', Buffer.from(salt, 'base64'), 600000, 32, 'sha256');
      expect(derived).toBe(expected.toString('base64'));
      expect(passwordHashNeedsUpgrade(hash)).toBe(false);
    }
    expect(first).not.toBe(second);
    expect(await verifyPassword('correct horse', first)).toBe(true);
    expect(await verifyPassword('correct horsE', first)).toBe(false);
    expect(await verifyPassword('correct horse', replacePiece(first, 1, '600001'))).toBe(false);
  });

  it('accepts iteration counts within the bounds, written canonically', async () => {
    expect(await verifyPassword('pw', currentForm('pw', 100000))).toBe(true);
    expect(await verifyPassword('pw', currentForm('pw', 2000000))).toBe(true);
    const base = currentForm('pw', 100000);
    for (const piece of ['99999', '2000001', '0100000', '+100000', ' 100000', '100000.0', '1e5', '']) {
      expect(await verifyPassword('pw', replacePiece(base, 1, piece)), piece).toBe(false);
    }
  });

  it('refuses malformed salt and hash pieces and wrong piece counts', async () => {
    const good = currentForm('pw', 100000);
    const [, , salt, derived] = good.split('$');
    const cases = [
      replacePiece(good, 2, salt.slice(0, 22)),
      replacePiece(good, 2, `${salt.slice(0, 10)} ${salt.slice(11)}`),
      replacePiece(good, 2, `${salt.slice(0, 21)}B==`),
      replacePiece(good, 2, ''),
      replacePiece(good, 3, ''),
      replacePiece(good, 3, Buffer.alloc(31).toString('base64')),
      replacePiece(good, 3, Buffer.alloc(33).toString('base64')),
      `${good}$extra`,
      `pbkdf2-sha256$100000$${salt}`,
    ];
    expect(derived).toHaveLength(44);
    for (const stored of cases) {
      expect(await verifyPassword('pw', stored), stored).toBe(false);
      expect(passwordHashNeedsUpgrade(stored), stored).toBe(true);
    }
  });

  it('reads the older salted SHA-256 form', async () => {
    expect(await verifyPassword('secret', olderForm('secret', 'salt'))).toBe(true);
    expect(await verifyPassword('other', olderForm('secret', 'salt'))).toBe(false);
    expect(await verifyPassword('secret', olderForm('secret', 'x'.repeat(128)))).toBe(true);
    expect(await verifyPassword('secret', olderForm('secret', 'x'.repeat(129)))).toBe(false);
    expect(await verifyPassword('secret', olderForm('secret', ''))).toBe(false);
    expect(await verifyPassword('secret', olderForm('secret', 'salt').toUpperCase().replace('SALT', 'salt'))).toBe(
      false,
    );
    expect(await verifyPassword('secret', `${olderForm('secret', 'salt')}:`)).toBe(true);
    expect(await verifyPassword('secret', `${olderForm('secret', 'salt')}:more`)).toBe(false);
    expect(await verifyPassword('secret', 'salt')).toBe(false);
    expect(passwordHashNeedsUpgrade(olderForm('secret', 'salt'))).toBe(true);
  });

  it('asks for an upgrade below the current iteration count only', () => {
    expect(passwordHashNeedsUpgrade(currentForm('pw', 100000))).toBe(true);
    expect(passwordHashNeedsUpgrade(currentForm('pw', 599999))).toBe(true);
    expect(passwordHashNeedsUpgrade(currentForm('pw', 600000))).toBe(false);
    expect(passwordHashNeedsUpgrade(replacePiece(currentForm('pw', 600000), 1, '2000001'))).toBe(true);
    expect(passwordHashNeedsUpgrade('argon2$whatever')).toBe(true);
  });
});
