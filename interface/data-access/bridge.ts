// The call object through which the interface reaches the core: `invoke(command, args)`
// resolves with the command's JSON result or rejects with its error text as a plain string.
// Inside the desktop window it posts to the window's script-message handler, which replies
// with an envelope; in a browser it posts to the loopback server with the token that the
// server put in the page address's fragment.

export type CallArgs = Record<string, unknown>;

interface Envelope {
  ok: boolean;
  value?: unknown;
  error?: string;
}

interface WindowBridge {
  postMessage(message: { kind: 'invoke' | 'shell'; name: string; args: string }): Promise<unknown>;
}

function windowBridge(): WindowBridge | undefined {
  const w = globalThis as { webkit?: { messageHandlers?: { quillstack?: WindowBridge } } };
  return w.webkit?.messageHandlers?.quillstack;
}

function tokenFromFragment(): string {
  const hash = globalThis.location?.hash ?? '';
  return new URLSearchParams(hash.startsWith('#') ? hash.slice(1) : hash).get('token') ?? '';
}

// Read once: the page may change its fragment later, the token stays.
const loopbackToken = tokenFromFragment();

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

async function viaWindow(bridge: WindowBridge, kind: 'invoke' | 'shell', name: string, args: CallArgs) {
  let reply: unknown;
  try {
    reply = await bridge.postMessage({ kind, name, args: JSON.stringify(args) });
  } catch (error) {
    throw failureText(error);
  }
  const envelope = JSON.parse(String(reply)) as Envelope;
  if (envelope.ok) return envelope.value ?? null;
  throw String(envelope.error ?? '');
}

async function viaLoopback(path: string, args: CallArgs) {
  let response: Response;
  try {
    response = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-QuillStack-Token': loopbackToken },
      body: JSON.stringify(args),
    });
  } catch (error) {
    throw failureText(error);
  }
  const text = await response.text();
  if (!response.ok) throw text;
  return text === '' ? null : (JSON.parse(text) as unknown);
}

function call(kind: 'invoke' | 'shell', name: string, args: CallArgs = {}): Promise<unknown> {
  const bridge = windowBridge();
  if (bridge) return viaWindow(bridge, kind, name, args);
  const route = kind === 'invoke' ? 'invoke' : 'shell';
  return viaLoopback(`/${route}/${encodeURIComponent(name)}`, args);
}

// One named core command. Keys whose value is undefined are left out, so the core sees them
// as absent; null travels as JSON null.
export function invoke<T = unknown>(command: string, args: CallArgs = {}): Promise<T> {
  return call('invoke', command, args) as Promise<T>;
}

// One of the shell's own operations (save dialog, file write, version, updater, relaunch).
export function shellCall<T = unknown>(operation: string, args: CallArgs = {}): Promise<T> {
  return call('shell', operation, args) as Promise<T>;
}

export interface UpdateDescription {
  version: string;
  [detail: string]: unknown;
}

export type UpdateEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

// The platform-side helpers the screens use directly.
export const shell = {
  version: () => shellCall<string>('app.version'),
  // The chosen path, or null when the dialog was cancelled.
  saveDialog: (defaultName: string, filterName: string, extensions: string[]) =>
    shellCall<string | null>('dialog.save', { defaultName, filterName, extensions }),
  // Writes the whole file; only the path the save dialog answered last is accepted.
  writeFile: (path: string, bytes: Uint8Array) =>
    shellCall<null>('fs.write_file', { path, data: bytesToBase64(bytes) }),
  // The newer version's description, or null when the endpoint offers none.
  checkForUpdate: () => shellCall<UpdateDescription | null>('updater.check'),
  // Downloads, verifies and installs the update the check found. The answer carries the
  // progress events of the download, which are handed to the callback in order.
  downloadAndInstall: async (update: UpdateDescription, onEvent: (event: UpdateEvent) => void) => {
    const answer = await shellCall<{ events?: UpdateEvent[] } | null>('updater.download_and_install', {
      version: update.version,
    });
    for (const event of answer?.events ?? []) onEvent(event);
  },
  relaunch: () => shellCall<null>('process.relaunch'),
};

function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}
