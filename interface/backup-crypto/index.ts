// The password-sealed backup file. The backup text is encrypted with AES-256-GCM under a key
// derived from the password with PBKDF2-HMAC-SHA-256, and written as a small JSON envelope
// that names its own parameters. Files of the older bare form (Base64 of salt, nonce and
// ciphertext, no envelope) are still opened. The core never sees the password or the key.
import {
  MAX_PBKDF2_ITERATIONS,
  MIN_PBKDF2_ITERATIONS,
  PBKDF2_ITERATIONS,
  PBKDF2_SCHEME,
  base64ToBytes,
  bytesToBase64,
} from '../shell/crypto';

export const ENCRYPTED_BACKUP_FORMAT = 'quillstack-encrypted-backup';
export const ENCRYPTED_BACKUP_VERSION = 2;
export const LEGACY_BACKUP_ITERATIONS = 100000;
const CIPHER_NAME = 'aes-256-gcm';
const SALT_BYTES = 16;
const NONCE_BYTES = 12;
const TAG_BITS = 128;
// One encrypted byte and the tag.
const MIN_CIPHERTEXT_BYTES = 17;
const MIN_BARE_BYTES = SALT_BYTES + NONCE_BYTES + MIN_CIPHERTEXT_BYTES;

// The one failure text of opening a backup: the reason is never told apart, so a wrong
// password and a damaged file look the same to whoever holds the file.
export const DECRYPTION_FAILED = 'Decryption failed. Wrong password or corrupted file.';

type Bytes = Uint8Array<ArrayBuffer>;

export async function deriveBackupKey(password: string, salt: Uint8Array, iterations: number): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, [
    'deriveKey',
  ]);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: new Uint8Array(salt), iterations },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

export async function encryptBackup(plaintext: string, password: string): Promise<string> {
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const nonce = crypto.getRandomValues(new Uint8Array(NONCE_BYTES));
  const key = await deriveBackupKey(password, salt, PBKDF2_ITERATIONS);
  const sealed = await crypto.subtle.encrypt(
    { name: 'AES-GCM', iv: nonce, tagLength: TAG_BITS },
    key,
    new TextEncoder().encode(plaintext),
  );
  return JSON.stringify({
    format: ENCRYPTED_BACKUP_FORMAT,
    version: ENCRYPTED_BACKUP_VERSION,
    kdf: { name: PBKDF2_SCHEME, iterations: PBKDF2_ITERATIONS, salt: bytesToBase64(salt) },
    cipher: { name: CIPHER_NAME, nonce: bytesToBase64(nonce), ciphertext: bytesToBase64(new Uint8Array(sealed)) },
  });
}

interface SealedParts {
  iterations: number;
  salt: Bytes;
  nonce: Bytes;
  ciphertext: Bytes;
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';

const decode = (text: string): Bytes => new Uint8Array(base64ToBytes(text));

function readEnvelope(text: string): SealedParts {
  const envelope: unknown = JSON.parse(text);
  if (!isRecord(envelope)) throw new Error('not an envelope');
  const { kdf, cipher } = envelope;
  if (envelope.format !== ENCRYPTED_BACKUP_FORMAT || envelope.version !== ENCRYPTED_BACKUP_VERSION)
    throw new Error('unknown format');
  if (!isRecord(kdf) || !isRecord(cipher)) throw new Error('missing parameters');
  if (kdf.name !== PBKDF2_SCHEME || cipher.name !== CIPHER_NAME) throw new Error('unknown scheme');
  const iterations = kdf.iterations;
  if (
    typeof iterations !== 'number' ||
    !Number.isInteger(iterations) ||
    iterations < MIN_PBKDF2_ITERATIONS ||
    iterations > MAX_PBKDF2_ITERATIONS
  )
    throw new Error('iterations out of range');
  if (!nonEmptyText(kdf.salt) || !nonEmptyText(cipher.nonce) || !nonEmptyText(cipher.ciphertext))
    throw new Error('missing value');
  return {
    iterations,
    salt: decode(kdf.salt),
    nonce: decode(cipher.nonce),
    ciphertext: decode(cipher.ciphertext),
  };
}

function readBareForm(text: string): SealedParts {
  const bytes = decode(text);
  if (bytes.length < MIN_BARE_BYTES) throw new Error('too short');
  return {
    iterations: LEGACY_BACKUP_ITERATIONS,
    salt: bytes.slice(0, SALT_BYTES),
    nonce: bytes.slice(SALT_BYTES, SALT_BYTES + NONCE_BYTES),
    ciphertext: bytes.slice(SALT_BYTES + NONCE_BYTES),
  };
}

async function open(fileText: string, password: string): Promise<string> {
  const text = fileText.trim();
  const parts = text.startsWith('{') ? readEnvelope(text) : readBareForm(text);
  if (
    parts.salt.length !== SALT_BYTES ||
    parts.nonce.length !== NONCE_BYTES ||
    parts.ciphertext.length < MIN_CIPHERTEXT_BYTES
  )
    throw new Error('wrong lengths');
  const key = await deriveBackupKey(password, parts.salt, parts.iterations);
  const plain = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: parts.nonce, tagLength: TAG_BITS },
    key,
    parts.ciphertext,
  );
  // Not fatal: invalid sequences become U+FFFD; a leading byte-order mark is dropped.
  return new TextDecoder('utf-8').decode(plain);
}

export async function decryptBackup(fileText: string, password: string): Promise<string> {
  try {
    return await open(fileText, password);
  } catch {
    throw new Error(DECRYPTION_FAILED);
  }
}
