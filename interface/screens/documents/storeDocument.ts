// A document written from the Documents upload or the Templates screen: created the first time,
// updated on a later press (after a store whose list reload failed), then the list reloaded.
import type { MutableRefObject } from 'react';

import { api } from '../../data-access/api';
import type { CreateDocumentInput } from '../../data-access/types';
import { storeAndReload } from '../recordWrites';

export function storeDocument(
  storedId: MutableRefObject<string | null>,
  corporationId: string,
  input: Omit<CreateDocumentInput, 'corporationId'>,
  reload: () => Promise<void>,
): Promise<void> {
  return storeAndReload(
    storedId.current,
    () => api.documents.create({ corporationId, ...input }),
    (id) => api.documents.update(id, input),
    reload,
    (id) => {
      storedId.current = id;
    },
  );
}
