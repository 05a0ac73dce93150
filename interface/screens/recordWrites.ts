// The form writes of the record screens: store the record, then reload its list.
import { askConfirmation } from '../shell/dialogs';
import { errorMessageOr } from '../shell/ui';

// Updates the record being edited, or creates one, then awaits the reload. Once the record is
// stored, a later failure (the reload) hands its id to `keepEditing`, so that a retry changes
// that record instead of adding another; the failure is then passed on to the caller.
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
    await reload();
  } catch (error) {
    if (storedId) keepEditing(storedId);
    throw error;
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
