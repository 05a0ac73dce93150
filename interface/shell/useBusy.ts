// The flag of a step that runs a while (an export, a delete), shown by its button disabled.
import { useEffect, useRef, useState } from 'react';

import { focusFell, focusInView } from './utils';

// A flag set while `run`'s step runs, cleared however it ends. With `keepFocus`, the control
// that held the focus as the step began (the button pressed by Enter, which drops the focus to
// the page's body as it is disabled) takes it back once the flag clears and the control is
// enabled again, unless the focus has gone somewhere meanwhile (a dialog telling a failure).
export function useBusy(keepFocus = false): [boolean, (step: () => Promise<unknown>) => Promise<void>] {
  const [busy, setBusy] = useState(false);
  const heldFocus = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (busy) return;
    const control = heldFocus.current;
    heldFocus.current = null;
    if (control?.isConnected && focusFell()) focusInView(control);
  }, [busy]);
  const run = async (step: () => Promise<unknown>) => {
    const active = document.activeElement;
    if (keepFocus && active instanceof HTMLElement && !focusFell()) heldFocus.current = active;
    setBusy(true);
    try {
      await step();
    } finally {
      setBusy(false);
    }
  };
  return [busy, run];
}
