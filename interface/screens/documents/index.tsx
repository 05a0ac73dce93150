// Stand-in until the Documents screen lands; it only shows the view's title.
import { useTranslation } from '../../i18n';

import type { Corporation, Document } from '../../data-access/types';

export interface DocumentsViewProps {
  documents: Document[];
  setDocuments: () => Promise<void>;
  setMeetings: () => Promise<void>;
  setResolutions: () => Promise<void>;
  selectedCorporationId: string;
  corporations: Corporation[];
}

export function DocumentsView(_props: DocumentsViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="documents">{t('nav.documents')}</h1>;
}
