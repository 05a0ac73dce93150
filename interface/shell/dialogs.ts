// The page's confirmations. Inside the desktop window the shell has already replaced alert and
// confirm by native dialogs, whose confirm opens on Cancel. A browser's own confirm opens on OK,
// and a page cannot move its focus, so a second Enter would answer yes: in a browser the page
// asks in a dialog of its own (ConfirmationDialog), which opens on Cancel. The browser's alert
// stays, wrapped like confirm so that both answer a promise.

function inWindow(): boolean {
  const w = globalThis as { webkit?: { messageHandlers?: { quillstack?: unknown } } };
  return Boolean(w.webkit?.messageHandlers?.quillstack);
}

// The page's confirm as the window's shell and installDialogs leave it: it answers a promise,
// where the DOM's own type says a boolean.
type PromisedConfirm = (message?: string) => Promise<boolean>;
const pageWindow = (): { confirm: PromisedConfirm } => window as unknown as { confirm: PromisedConfirm };

export function installDialogs(): void {
  if (inWindow()) return;
  const browserConfirm = window.confirm.bind(window);
  pageWindow().confirm = (message) => Promise.resolve(browserConfirm(message));
}

export interface ConfirmationRequest {
  question: string;
  // The label of the button that goes ahead; the dialog's own word where none is given.
  confirmLabel?: string;
  answer: (yes: boolean) => void;
}

// The page's confirmation dialog, once it is on the page: it shows each question asked.
let showConfirmation: ((request: ConfirmationRequest) => void) | null = null;

export function hostConfirmations(show: (request: ConfirmationRequest) => void): () => void {
  showConfirmation = show;
  return () => {
    if (showConfirmation === show) showConfirmation = null;
  };
}

// The answer of a confirmation question, asked in the window's native box or the page's own.
export function askConfirmation(question: string, options: { confirmLabel?: string } = {}): Promise<boolean> {
  const show = showConfirmation;
  if (!inWindow() && show)
    return new Promise((answer) => show({ question, confirmLabel: options.confirmLabel, answer }));
  return pageWindow().confirm(question);
}
