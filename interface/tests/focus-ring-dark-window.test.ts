// The focus ring seen in the window in the dark theme (see focusRingWalk.ts), in a file of its
// own. It runs when QUILLSTACK_WINDOW_RING is set: the window loaded again in the dark theme, as
// the walk starts, now and then never finishes the load (about one start in ten).
import { describe } from 'vitest';

import { describeRingWalk } from './focusRingWalk';

describe.skipIf(!process.env.QUILLSTACK_WINDOW_RING)('in the dark theme', () => {
  describeRingWalk(['webkitgtk'], ['dark']);
});
