// Stand-in until the Resolutions screen lands; it only shows the view's title.
import { useTranslation } from '../../i18n';

import type { Corporation, Resolution } from '../../data-access/types';

export interface ResolutionsViewProps {
  resolutions: Resolution[];
  setResolutions: () => Promise<void>;
  corporations: Corporation[];
  selectedCorporationId: string;
  searchTerm: string;
}

export function ResolutionsView(_props: ResolutionsViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="resolutions">{t('nav.resolutions')}</h1>;
}
