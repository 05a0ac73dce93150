// A document written from the Documents upload or the Templates screen: created the first time,
// updated on a retry (after a store whose list reload failed), then the list reloaded.
import type { RefObject } from 'react';

import { api } from '../../data-access/api';
import type { CreateDocumentInput } from '../../data-access/types';
import { translate } from '../../i18n';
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

// The core refuses a name past its limit, which it counts in bytes, in these words; the user
// is told so in the language, with the limit.
const NAME_TOO_LONG = 'document name is too large';
const MAX_DOCUMENT_NAME_BYTES = 512;

function toldInLanguage<T>(write: () => Promise<T>): () => Promise<T> {
  return async () => {
    try {
      return await write();
    } catch (failure) {
      if (typeof failure === 'string' && failure.includes(NAME_TOO_LONG)) {
        throw new Error(translate('documents.errors.nameTooLong', { limit: MAX_DOCUMENT_NAME_BYTES }));
      }
      throw failure;
    }
  };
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
    toldInLanguage(() => api.documents.create({ corporationId, ...input })),
    (id) => toldInLanguage(() => api.documents.update(id, input))(),
    reload,
    (id) => {
      if (!earlier) stored.current = [...stored.current, { id, file }];
    },
  );
}
