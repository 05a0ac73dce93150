// The window's program and environment for the benches under Xvfb: shared by the interface
// benchmark and bench/window-timings.mjs.
import { statSync } from 'node:fs';
import { join, resolve } from 'node:path';

// A program named by its file or by the build folder that holds it.
export function programPath(path) {
  const full = resolve(path);
  return statSync(full, { throwIfNoEntry: false })?.isDirectory() ? join(full, 'quillstack') : full;
}

// Today's program paints the window's tiles with WebKit's two GPU painting threads even where
// GL is Mesa's software rasteriser, as under Xvfb, and its web process crashes inside that
// rasteriser on the Cap Table of a full book. It is measured with one such thread, which
// keeps it alive; one context fewer also holds about 45 MiB less than it does in use.
const BASELINE_ONLY = { WEBKIT_SKIA_GPU_PAINTING_THREADS: '1' };

export function windowEnv(display, dataHome, { baseline = false } = {}) {
  return {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: dataHome,
    NO_AT_BRIDGE: '1',
    GSETTINGS_BACKEND: 'memory',
    ...(baseline ? BASELINE_ONLY : {}),
  };
}
