// The call object through which the interface reaches the core: `invoke(command, args)`
// resolves with the command's JSON result or rejects with its error text as a plain string.
// Inside the desktop window it posts to the window's script-message handler, which replies
// with an envelope; in a browser it posts to the loopback server with the token that the
// server put in the page address's fragment. A shell operation may also send the page events
// while it runs (the update download's progress): in the window as DOM events naming the
// call's channel, from the loopback server as a stream of JSON lines ending with the answer.

export type CallArgs = Record<string, unknown>;

interface Envelope {
  ok: boolean;
  value?: unknown;
  error?: string;
}

// A call goes to the window as one string, which WebKit carries faster than an object: the
// JSON array [kind, name, channel or null] on the first line, then the arguments' JSON.
interface WindowBridge {
  postMessage(message: string): Promise<unknown>;
}

function windowBridge(): WindowBridge | undefined {
  const w = globalThis as { webkit?: { messageHandlers?: { quillstack?: WindowBridge } } };
  return w.webkit?.messageHandlers?.quillstack;
}

function tokenFromFragment(): string {
  const hash = globalThis.location?.hash ?? '';
  return new URLSearchParams(hash.startsWith('#') ? hash.slice(1) : hash).get('token') ?? '';
}

// Read as the page loads. A worker of the page has no fragment; the page hands it the token.
let loopbackToken = tokenFromFragment();

// A server started again on the same port answers to a new token only, and opening its address
// in the tab that shows the page changes no more than the fragment, which loads nothing. A new
// token in the fragment therefore loads the page again, from that server: its records and its
// lock, not those the page read from the server before. A fragment without a token leaves the
// page as it is.
if (typeof window !== 'undefined' && !windowBridge()) {
  window.addEventListener('hashchange', () => {
    const token = tokenFromFragment();
    if (token !== '' && token !== loopbackToken) window.location.reload();
  });
}
export const pageLoopbackToken = (): string => loopbackToken;
export function adoptLoopbackToken(token: string): void {
  loopbackToken = token;
  tokenRefused = false;
}

// Whether the loopback server refused the page's token: the address was one of an earlier start
// of the program (or mistyped), and no call is answered until the address it printed is opened.
let tokenRefused = false;
export const loopbackTokenRefused = (): boolean => tokenRefused;

// The text of a call the loopback server did not answer, noting a refused token. An address
// without a token (no fragment, or "#token=") sends an empty one, which the server refuses as a
// bad request before it reads anything else.
async function refusalText(response: Response): Promise<string> {
  if (response.status === 401 || (response.status === 400 && loopbackToken === '')) tokenRefused = true;
  return response.text();
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function opened(envelope: Envelope): unknown {
  if (envelope.ok) return envelope.value ?? null;
  throw String(envelope.error ?? '');
}

async function viaWindow(
  bridge: WindowBridge,
  kind: 'invoke' | 'shell',
  name: string,
  args: CallArgs,
  channel?: string,
) {
  let reply: unknown;
  try {
    reply = await bridge.postMessage(`${JSON.stringify([kind, name, channel ?? null])}\n${JSON.stringify(args)}`);
  } catch (error) {
    throw failureText(error);
  }
  return opened(JSON.parse(String(reply)) as Envelope);
}

const SHELL_EVENT = 'quillstack-shell-event';
let lastChannel = 0;

// The window dispatches each event of a call as a DOM event naming the call's channel, and
// every event before the call's answer.
async function windowCallWithEvents(
  bridge: WindowBridge,
  name: string,
  args: CallArgs,
  onEvent: (event: unknown) => void,
) {
  const channel = `shell-${++lastChannel}`;
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<{ channel: string; payload: unknown }>).detail;
    if (detail?.channel === channel) onEvent(detail.payload);
  };
  window.addEventListener(SHELL_EVENT, listener);
  try {
    return await viaWindow(bridge, 'shell', name, args, channel);
  } finally {
    window.removeEventListener(SHELL_EVENT, listener);
  }
}

// Chromium sends a large text body slowly (about 3 MB/s: a 45 MB restore took 17 s where a
// Blob of the same bytes takes about 1 s), so a large call's JSON goes as a Blob. The window's
// own scheme (which the report thread writes through) is handed only a body's text, never a
// Blob's.
const LARGE_BODY_CHARS = 1 << 20;

function requestBody(args: CallArgs): string | Blob {
  const json = JSON.stringify(args);
  const http = /^https?:$/.test(globalThis.location?.protocol ?? '');
  return json.length < LARGE_BODY_CHARS || !http ? json : new Blob([json], { type: 'application/json' });
}

// The loopback server answers with one JSON line per event as it happens, then the answer.
async function loopbackCallWithEvents(name: string, args: CallArgs, onEvent: (event: unknown) => void) {
  let response: Response;
  try {
    response = await fetch(`/shell-events/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-QuillStack-Token': loopbackToken },
      body: requestBody(args),
    });
  } catch (error) {
    throw failureText(error);
  }
  if (!response.ok || !response.body) throw await refusalText(response);
  const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
  let buffered = '';
  for (;;) {
    let chunk: ReadableStreamReadResult<string>;
    try {
      chunk = await reader.read();
    } catch (error) {
      throw failureText(error);
    }
    if (chunk.done) break;
    buffered += chunk.value;
    let end: number;
    while ((end = buffered.indexOf('\n')) >= 0) {
      const line = JSON.parse(buffered.slice(0, end)) as { event?: unknown; answer?: Envelope };
      buffered = buffered.slice(end + 1);
      if (line.answer) return opened(line.answer);
      onEvent(line.event);
    }
  }
  throw 'The shell ended the call without an answer';
}

// One of the shell's own operations, handing the events it sends while it runs to `onEvent`
// in order; resolves or rejects as the operation's answer.
export function shellCallWithEvents<T = unknown>(
  operation: string,
  args: CallArgs,
  onEvent: (event: unknown) => void,
): Promise<T> {
  const bridge = windowBridge();
  if (bridge) return windowCallWithEvents(bridge, operation, args, onEvent) as Promise<T>;
  return loopbackCallWithEvents(operation, args, onEvent) as Promise<T>;
}

async function viaLoopback(path: string, args: CallArgs) {
  let response: Response;
  try {
    response = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-QuillStack-Token': loopbackToken },
      body: requestBody(args),
    });
  } catch (error) {
    throw failureText(error);
  }
  if (!response.ok) throw await refusalText(response);
  const text = await response.text();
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
  // 'package-manager' where the system's package manager, not the application, installs it.
  installedBy?: 'self' | 'package-manager';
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
    bytesToBase64(bytes).then((data) => shellCall<null>('fs.write_file', { path, data })),
  // The newer version's description, or null when the endpoint offers none.
  checkForUpdate: () => shellCall<UpdateDescription | null>('updater.check'),
  // Downloads, verifies and installs the update the check found, handing the download's
  // progress events to the callback in order as they happen.
  downloadAndInstall: async (update: UpdateDescription, onEvent: (event: UpdateEvent) => void) => {
    await shellCallWithEvents<null>('updater.download_and_install', { version: update.version }, (event) =>
      onEvent(event as UpdateEvent),
    );
  },
  relaunch: () => shellCall<null>('process.relaunch'),
};

// The engine writes the Base64 text itself, off the script: a loop over a 1 MB report's bytes
// held the window's page for half a second.
function bytesToBase64(bytes: Uint8Array): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = reader.result as string; // a data: URL, as readAsDataURL was asked
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(new Blob([bytes as Uint8Array<ArrayBuffer>]));
  });
}
