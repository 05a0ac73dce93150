// The form writes of the record screens: store the record, then reload its list.
import { translate } from '../i18n';
import { askConfirmation } from '../shell/dialogs';
import { errorMessageOr } from '../shell/ui';
import { focusInView, isFocusTarget } from '../shell/utils';
import { RECORD_ROW_ATTRIBUTE } from './governance-common/useRevealRecord';

// The record is stored; only the list shown could not be loaded again. Its message says so, so
// that no screen tells the user that a stored record failed to save.
export class StoredButNotReloadedError extends Error {
  constructor(readonly reloadFailure: unknown) {
    super(translate('common.savedListNotRefreshed'));
  }
}

// Updates the record being edited, or creates one, then awaits the reload. Once the record is
// stored, a later failure (the reload) hands its id to `keepEditing`, so that a retry changes
// that record instead of adding another; the caller then gets a StoredButNotReloadedError, and
// a failure of the store itself as it came.
export async function storeAndReload(
  editingId: string | null,
  create: () => Promise<{ id: string }>,
  update: (id: string) => Promise<unknown>,
  reload: () => Promise<unknown>,
  keepEditing: (id: string) => void,
): Promise<void> {
  let storedId = editingId;
  try {
    if (storedId) await update(storedId);
    else storedId = (await create()).id;
  } catch (error) {
    if (storedId) keepEditing(storedId);
    throw error;
  }
  try {
    await reload();
  } catch (error) {
    keepEditing(storedId);
    console.error('Failed to refresh the list after a save:', error);
    throw new StoredButNotReloadedError(error);
  }
}

// The records of a screen's lists, each drawn with its id; the list's add button.
const RECORD = `[${RECORD_ROW_ATTRIBUTE}]`;
const ADD_BUTTON = '[data-add-record]';

const recordIn = (within: ParentNode, id: string) =>
  within.querySelector<HTMLElement>(`[${RECORD_ROW_ATTRIBUTE}="${CSS.escape(id)}"]`);

// Where the focus goes once the record has left its list, found while it is still drawn: its
// neighbour in the list (the next, else the previous), else the list's add button. The control
// pressed leaves the page with the record, and the engine would leave the focus on the body.
function focusAfterDelete(recordId: string): () => Promise<void> {
  const record = recordIn(document, recordId);
  const screen = record?.closest<HTMLElement>('[data-screen]');
  const screenName = screen?.getAttribute('data-screen');
  if (!record || !screen || !screenName) return async () => {};
  const ids = Array.from(screen.querySelectorAll<HTMLElement>(RECORD), (element) =>
    element.getAttribute(RECORD_ROW_ATTRIBUTE),
  );
  const at = ids.indexOf(recordId);
  const neighbours = [ids[at + 1], ids[at - 1]].filter((id): id is string => typeof id === 'string');
  return async () => {
    await removedFromPage(record);
    // A focus put somewhere meanwhile (by the user, or a dialog opened) stays there; one on the
    // control removed may still be told until the engine's next frame. The screen may have been
    // drawn anew (an emptied list shows its invitation to add).
    const active = document.activeElement;
    if (active && active !== document.body && active.isConnected) return;
    holdFocus(() => {
      const shown = document.querySelector<HTMLElement>(`[data-screen="${CSS.escape(screenName)}"]`);
      if (!shown) return undefined;
      return (
        neighbours.map((id) => recordIn(shown, id)).find((element) => element && isFocusTarget(element)) ??
        Array.from(shown.querySelectorAll<HTMLElement>(ADD_BUTTON)).find(isFocusTarget)
      );
    });
  };
}

// Ends the hold of the focus after the last delete, if it still holds.
let releaseHold: (() => void) | null = null;

// Focuses what `find` answers; should the screen draw it again as the rest of its reload
// arrives (its other lists, the audit entries), dropping the focus on the body, for a moment the
// focus is put back on what it answers then. The hold ends at once when the focus goes anywhere
// else, or another delete begins.
function holdFocus(find: () => HTMLElement | undefined): void {
  releaseHold?.();
  let held = find();
  if (!held) return;
  focusInView(held);
  const observer = new MutationObserver(() => {
    const active = document.activeElement;
    if (active && active !== document.body && active.isConnected) return;
    held = find();
    if (held) focusInView(held);
  });
  const onFocusIn = (event: FocusEvent) => {
    if (event.target !== held) release();
  };
  const release = () => {
    observer.disconnect();
    clearTimeout(timer);
    document.removeEventListener('focusin', onFocusIn, true);
    if (releaseHold === release) releaseHold = null;
  };
  observer.observe(document.body, { childList: true, subtree: true });
  document.addEventListener('focusin', onFocusIn, true);
  const timer = setTimeout(release, 2000);
  releaseHold = release;
}

// Resolves once the element has left the page (the list drawn again without it), or after a
// while if it never does (a list that keeps it shown).
function removedFromPage(element: HTMLElement): Promise<void> {
  return new Promise((resolve) => {
    if (!element.isConnected) return resolve();
    const done = () => {
      observer.disconnect();
      clearTimeout(timer);
      resolve();
    };
    const observer = new MutationObserver(() => {
      if (!element.isConnected) done();
    });
    observer.observe(document.body, { childList: true, subtree: true });
    const timer = setTimeout(done, 5000);
  });
}

// A runner for `during` that holds a screen's flag (its form's saving) while the work runs.
export function holdingFlag(setFlag: (on: boolean) => void) {
  return async (work: () => Promise<void>) => {
    setFlag(true);
    try {
      await work();
    } finally {
      setFlag(false);
    }
  };
}

export interface RecordDelete {
  recordId: string;
  question: string;
  remove: () => Promise<unknown>;
  reload: () => Promise<unknown>;
  // The alert's sentence for a failed delete or reload.
  failureText: string | ((error: unknown) => string);
  // Runs the delete and the reload, where the screen holds a busy state around them.
  during?: (work: () => Promise<void>) => Promise<void>;
}

// Asks first (Cancel first); a failed delete or reload is told in an alert with the screen's
// own sentence. Once deleted, the focus goes to the record's neighbour in its list.
export async function confirmAndDelete({
  recordId,
  question,
  remove,
  reload,
  failureText,
  during = (work) => work(),
}: RecordDelete): Promise<void> {
  releaseHold?.();
  if (!(await askConfirmation(question, { confirmLabel: translate('common.delete') }))) return;
  const refocus = focusAfterDelete(recordId);
  let deleted = false;
  await during(async () => {
    try {
      await remove();
      await reload();
      deleted = true;
    } catch (error) {
      window.alert(typeof failureText === 'string' ? errorMessageOr(error, failureText) : failureText(error));
    }
  });
  // Once the screen's busy state is over: its add button takes the focus only when enabled.
  if (deleted) await refocus();
}
