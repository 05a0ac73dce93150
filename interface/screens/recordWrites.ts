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

// Moves the focus once the record has left its list to its neighbour there (the next, else the
// previous), else to the list's add button; the control pressed leaves the page with the
// record, and the engine would leave the focus on the body. The neighbours are found while the
// record is still drawn. The focus moves in the same task as the render that took the record
// away, so that nothing (a key, a screen reader) meets it on the body while the rest of the
// reload (a screen's other lists, the audit entries) is still on its way. A focus put
// somewhere meanwhile (by the user, or a dialog opened) stays there. Answers the end of the
// delete: whether the record was deleted; if not, the watch ends.
function focusAfterDelete(recordId: string): (deleted: boolean) => void {
  const record = recordIn(document, recordId);
  const screen = record?.closest<HTMLElement>('[data-screen]');
  const screenName = screen?.getAttribute('data-screen');
  if (!record || !screen || !screenName) return () => {};
  const ids = Array.from(screen.querySelectorAll<HTMLElement>(RECORD), (element) =>
    element.getAttribute(RECORD_ROW_ATTRIBUTE),
  );
  const at = ids.indexOf(recordId);
  const neighbours = [ids[at + 1], ids[at - 1]].filter((id): id is string => typeof id === 'string');
  const target = () => {
    const shown = document.querySelector<HTMLElement>(`[data-screen="${CSS.escape(screenName)}"]`);
    if (!shown) return undefined;
    return (
      neighbours.map((id) => recordIn(shown, id)).find((element) => element && isFocusTarget(element)) ??
      Array.from(shown.querySelectorAll<HTMLElement>(ADD_BUTTON)).find(isFocusTarget)
    );
  };
  // Looked at on each change of the page once the record is gone: an add button disabled while
  // the screen is busy takes the focus once it is enabled again.
  const place = () => {
    if (record.isConnected) return;
    const active = document.activeElement;
    if (active && active !== document.body && active.isConnected) return stop();
    const found = target();
    if (!found) return;
    focusInView(found);
    if (document.activeElement === found) stop();
  };
  const observer = new MutationObserver(place);
  // A list that keeps the record shown is not watched for ever.
  const timer = setTimeout(() => stop(), 5000);
  const stop = () => {
    observer.disconnect();
    clearTimeout(timer);
  };
  observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });
  return (deleted) => {
    if (deleted) place();
    else stop();
  };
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
  // The alert's sentence for a failed delete.
  failureText: string | ((error: unknown) => string);
  // Runs the delete and the reload, where the screen holds a busy state around them.
  during?: (work: () => Promise<void>) => Promise<void>;
}

// Asks first (Cancel first); a failed delete is told in an alert with the screen's own
// sentence. A delete whose reload then fails is told as done, with the list not refreshed: the
// record is gone, and a retry would fail on it. Once deleted, the focus goes to the record's
// neighbour in its list.
export async function confirmAndDelete({
  recordId,
  question,
  remove,
  reload,
  failureText,
  during = (work) => work(),
}: RecordDelete): Promise<void> {
  if (!(await askConfirmation(question, { confirmLabel: translate('common.delete') }))) return;
  const deleteEnded = focusAfterDelete(recordId);
  let deleted = false;
  await during(async () => {
    try {
      await remove();
    } catch (error) {
      window.alert(typeof failureText === 'string' ? errorMessageOr(error, failureText) : failureText(error));
      return;
    }
    deleted = true;
    try {
      await reload();
    } catch (error) {
      console.error('Failed to refresh the list after a delete:', error);
      window.alert(translate('common.deletedListNotRefreshed'));
    }
  });
  deleteEnded(deleted);
}
