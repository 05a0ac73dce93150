// The one way a file the user asked for is saved: a save that fails (the dialog, or the write to
// the chosen place) is told with `notSaved`, by default that the file was not saved; a cancelled
// dialog ends quietly, as the save then answers without a failure. Answers whether the save
// did not fail.
import { translate } from '../i18n';

export async function saveOrTell(
  save: () => Promise<unknown>,
  tell: (text: string) => void,
  notSaved = translate('documents.errors.exportNotSaved'),
): Promise<boolean> {
  try {
    await save();
    return true;
  } catch (failure) {
    console.error('Failed to save file:', failure);
    tell(notSaved);
    return false;
  }
}
