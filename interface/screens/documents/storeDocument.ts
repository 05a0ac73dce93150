// A document written from the Documents upload or the Templates screen: created the first time,
// updated on a retry (after a store whose list reload failed), then the list reloaded.
import type { RefObject } from 'react';

import { api } from '../../data-access/api';
import type { CreateDocumentInput } from '../../data-access/types';
import { storeAndReload } from '../recordWrites';

type DocumentInput = Omit<CreateDocumentInput, 'corporationId'>;

const FILE_FIELDS = ['fileData', 'fileType', 'fileName', 'fileSize'] as const;
type AttachedFile = Pick<DocumentInput, (typeof FILE_FIELDS)[number]>;

// The documents one form has stored, each with the attached file it carries (none for a text
// document). Kept only while a retry may follow, that is after a store whose reload failed.
export interface StoredDocument {
  id: string;
  file: AttachedFile;
}

function fileOf({ fileData = null, fileType = null, fileName = null, fileSize = null }: DocumentInput): AttachedFile {
  return { fileData, fileType, fileName, fileSize };
}

function sameFile(a: AttachedFile, b: AttachedFile): boolean {
  return FILE_FIELDS.every((field) => a[field] === b[field]);
}

// A retry with the same file (the same data read, type, name and size) updates the document
// stored with it, whatever its name or category now, so nothing is stored twice; any other file
// is a document of its own, so a stored file is never replaced by another.
export function storeDocument(
  stored: RefObject<StoredDocument[]>,
  corporationId: string,
  input: DocumentInput,
  reload: () => Promise<void>,
): Promise<void> {
  const file = fileOf(input);
  const earlier = stored.current.find((entry) => sameFile(entry.file, file));
  return storeAndReload(
    earlier?.id ?? null,
    () => api.documents.create({ corporationId, ...input }),
    (id) => api.documents.update(id, input),
    reload,
    (id) => {
      if (!earlier) stored.current = [...stored.current, { id, file }];
    },
  );
}
