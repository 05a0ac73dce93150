// Stand-in until the Directors & Officers screen lands; it only shows the view's title.
import { useTranslation } from '../../i18n';

import type { Corporation, Director } from '../../data-access/types';

export interface DirectorsViewProps {
  directors: Director[];
  setDirectors: () => Promise<void>;
  selectedCorporationId: string;
  corporations: Corporation[];
}

export function DirectorsView(_props: DirectorsViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="directors">{t('nav.directors')}</h1>;
}
