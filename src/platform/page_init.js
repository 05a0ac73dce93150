// Runs at the start of every page of the window, before the page's own scripts: the page's
// alert shows a native message dialog without waiting, and its confirm shows a native
// confirmation dialog and returns a promise of the answer.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const bridge = handlers && handlers.quillstack;
  if (!bridge) return;
  const call = (name, args) =>
    bridge.postMessage({ kind: 'shell', name, args: JSON.stringify(args) }).then((reply) => {
      const envelope = JSON.parse(reply);
      if (envelope.ok) return envelope.value;
      throw envelope.error;
    });
  const text = (message) => (message === undefined ? '' : String(message));
  window.alert = function alert(message) {
    call('dialog.message', { message: text(message) }).catch(() => {});
  };
  window.confirm = function confirm(message) {
    return call('dialog.confirm', { message: text(message) }).then(
      (answer) => answer === true,
      () => false,
    );
  };
})();
