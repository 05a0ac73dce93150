// The form writes of the record screens: store the record, then reload its list.
import { translate } from '../i18n';
import { askConfirmation } from '../shell/dialogs';
import { errorMessageOr } from '../shell/ui';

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

// Asks first; a failed delete or reload is told in an alert with the screen's own sentence.
export async function confirmAndDelete(
  question: string,
  remove: () => Promise<unknown>,
  reload: () => Promise<void>,
  failureText: string,
): Promise<void> {
  if (!(await askConfirmation(question))) return;
  try {
    await remove();
    await reload();
  } catch (error) {
    window.alert(errorMessageOr(error, failureText));
  }
}
