// The page's confirm always returns a promise of the answer. Inside the desktop window the
// shell has already replaced alert and confirm by native dialogs; in a browser, confirm is
// the browser's own, wrapped.
export function installDialogs(): void {
  const w = globalThis as { webkit?: { messageHandlers?: { quillstack?: unknown } } };
  if (w.webkit?.messageHandlers?.quillstack) return;
  const browserConfirm = window.confirm.bind(window);
  (window as unknown as { confirm: (message?: string) => Promise<boolean> }).confirm = (message) =>
    Promise.resolve(browserConfirm(message));
}

// The answer of a confirmation question, whichever confirm the page has.
export function askConfirmation(message: string): Promise<boolean> {
  return Promise.resolve(window.confirm(message) as boolean | Promise<boolean>);
}
