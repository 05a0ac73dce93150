// The lock-screen password hash, the SHA-256 of a text, Base64, and the key-derivation
// constants that the encrypted backups share. Everything runs in the web view's own
// cryptography; nothing here is stored or sent anywhere.

export const PBKDF2_ITERATIONS = 600_000;
export const MIN_PBKDF2_ITERATIONS = 100_000;
export const MAX_PBKDF2_ITERATIONS = 2_000_000;
export const PBKDF2_SCHEME = 'pbkdf2-sha256';
export const PASSWORD_SALT_BYTES = 16;
export const PASSWORD_HASH_BYTES = 32;
export const LEGACY_SALT_MAX_LENGTH = 128;

const SCHEME_PREFIX = `${PBKDF2_SCHEME}$`;
const BASE64_CHUNK = 8192;
const encoder = new TextEncoder();

export async function sha256Hex(text: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', encoder.encode(text)));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Standard Base64 with padding. The character codes are built in bounded chunks so that a
// large array (a backup's ciphertext) never reaches fromCharCode in one piece.
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let offset = 0; offset < bytes.length; offset += BASE64_CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + BASE64_CHUNK));
  }
  return btoa(binary);
}

// The web view's forgiving decoder: white space is dropped and missing padding accepted; a
// character outside the alphabet fails with the decoder's own error.
export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The strict reading of a stored hash piece: only the one canonical Base64 text of exactly
// `length` bytes is accepted, so a hash cannot be written in two ways.
export function decodeCanonicalBase64(text: string, length: number): Uint8Array<ArrayBuffer> {
  const invalid = () => new Error('Invalid base64 value');
  if (text.length !== Math.ceil(length / 3) * 4 || !/^[A-Za-z0-9+/]+={0,2}$/.test(text)) throw invalid();
  let bytes: Uint8Array<ArrayBuffer>;
  try {
    bytes = base64ToBytes(text);
  } catch {
    throw invalid();
  }
  if (bytes.length !== length || bytesToBase64(bytes) !== text) throw invalid();
  return bytes;
}

// Compares the whole length every time, so the time taken says nothing about where a
// difference lies.
export function constantTimeEqual(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i += 1) difference |= a[i] ^ b[i];
  return difference === 0;
}

export async function pbkdf2Sha256(
  password: string,
  salt: Uint8Array<ArrayBuffer>,
  iterations: number,
): Promise<Uint8Array<ArrayBuffer>> {
  const key = await crypto.subtle.importKey('raw', encoder.encode(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations },
    key,
    PASSWORD_HASH_BYTES * 8,
  );
  return new Uint8Array(bits);
}

export async function hashPassword(password: string): Promise<string> {
  const salt = crypto.getRandomValues(new Uint8Array(PASSWORD_SALT_BYTES));
  const derived = await pbkdf2Sha256(password, salt, PBKDF2_ITERATIONS);
  return [PBKDF2_SCHEME, String(PBKDF2_ITERATIONS), bytesToBase64(salt), bytesToBase64(derived)].join('$');
}

// The iteration count as written by this system: digits only, no sign, no leading zero.
function canonicalInteger(piece: string): number | null {
  if (!/^\d+$/.test(piece)) return null;
  const value = Number.parseInt(piece, 10);
  return Number.isSafeInteger(value) && String(value) === piece ? value : null;
}

async function verifyCurrentForm(password: string, stored: string): Promise<boolean> {
  const pieces = stored.split('$');
  if (pieces.length !== 4) return false;
  const [, iterationPiece, saltPiece, hashPiece] = pieces;
  const iterations = canonicalInteger(iterationPiece);
  if (iterations === null || iterations < MIN_PBKDF2_ITERATIONS || iterations > MAX_PBKDF2_ITERATIONS) {
    return false;
  }
  if (saltPiece === '' || hashPiece === '') return false;
  try {
    const expected = decodeCanonicalBase64(hashPiece, PASSWORD_HASH_BYTES);
    const salt = decodeCanonicalBase64(saltPiece, PASSWORD_SALT_BYTES);
    const derived = await pbkdf2Sha256(password, salt, iterations);
    return constantTimeEqual(derived, expected);
  } catch {
    return false;
  }
}

// The older form: salt text, a colon, and the hex SHA-256 of the salt text followed by the
// password. Read only, never written.
async function verifyOlderForm(password: string, stored: string): Promise<boolean> {
  const [salt, digest, ...rest] = stored.split(':');
  if (salt === '' || salt.length > LEGACY_SALT_MAX_LENGTH) return false;
  if (digest === undefined || !/^[0-9a-f]{64}$/.test(digest)) return false;
  if (rest.some((piece) => piece !== '')) return false;
  const computed = await sha256Hex(salt + password);
  return constantTimeEqual(encoder.encode(computed), encoder.encode(digest));
}

export async function verifyPassword(password: string, stored: string): Promise<boolean> {
  if (stored.startsWith(SCHEME_PREFIX)) return verifyCurrentForm(password, stored);
  return verifyOlderForm(password, stored);
}

// Whether a stored hash should be replaced by a fresh one after a successful unlock.
export function passwordHashNeedsUpgrade(stored: string): boolean {
  if (!stored.startsWith(SCHEME_PREFIX)) return true;
  const pieces = stored.split('$');
  if (pieces.length !== 4) return true;
  const iterations = canonicalInteger(pieces[1]);
  if (iterations === null || iterations < PBKDF2_ITERATIONS || iterations > MAX_PBKDF2_ITERATIONS) return true;
  try {
    decodeCanonicalBase64(pieces[2], PASSWORD_SALT_BYTES);
    decodeCanonicalBase64(pieces[3], PASSWORD_HASH_BYTES);
  } catch {
    return true;
  }
  return false;
}
