// Storing and deleting a meeting or resolution: the form's one save path with the screen's
// failure text, and the delete asked first and told in an alert when it fails.
import { errorMessageOr } from '../../shell/ui';
import type { useRecordForm } from '../recordForm';
import { confirmAndDelete } from '../recordWrites';

interface RecordCommands<P> {
  create: (input: P) => Promise<{ id: string }>;
  update: (id: string, input: P) => Promise<unknown>;
  delete: (id: string) => Promise<unknown>;
}

export function useRecordActions<V, P>(
  form: ReturnType<typeof useRecordForm<V>>,
  commands: RecordCommands<P>,
  reload: () => Promise<void>,
  texts: { saveFailed: string; deleteConfirm: string; deleteFailed: string },
) {
  const store = (payload: P) =>
    form.save(
      () => commands.create(payload),
      (id) => commands.update(id, payload),
      reload,
      (error) => errorMessageOr(error, texts.saveFailed),
    );
  const remove = (id: string) =>
    confirmAndDelete({
      recordId: id,
      question: texts.deleteConfirm,
      remove: () => commands.delete(id),
      reload,
      failureText: texts.deleteFailed,
    });
  return { store, remove };
}
