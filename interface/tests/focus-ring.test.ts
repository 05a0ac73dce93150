// The focus ring seen in Chromium in both themes and in the window in the light theme (see
// focusRingWalk.ts); the window's dark theme has a file, and so a window, of its own.
import { describeRingWalk } from './focusRingWalk';

describeRingWalk(['chromium'], ['light', 'dark']);
describeRingWalk(['webkitgtk'], ['light']);
