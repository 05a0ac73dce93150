// The focus ring seen in the window in the dark theme (see focusRingWalk.ts), in a file of its
// own: one window to a file, and the walks of both files can run side by side.
import { describeRingWalk } from './focusRingWalk';

describeRingWalk(['webkitgtk'], ['dark']);
