// Stand-in until the Templates screen lands; it only shows the view's title.
import { useTranslation } from '../../i18n';

import type { Corporation } from '../../data-access/types';

export interface TemplatesViewProps {
  setDocuments: () => Promise<void>;
  selectedCorporationId: string;
  corporations: Corporation[];
}

export function TemplatesView(_props: TemplatesViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="templates">{t('nav.templates')}</h1>;
}
