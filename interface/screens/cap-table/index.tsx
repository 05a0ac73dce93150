// Stand-in until the Cap Table screen lands; it only shows the view's title.
import { useTranslation } from '../../i18n';

import type { Corporation, ShareTransaction, Shareholding } from '../../data-access/types';

export interface CapTableViewProps {
  shareholdings: Shareholding[];
  setShareholdings: () => Promise<void>;
  shareTransactions: ShareTransaction[];
  setShareTransactions: () => Promise<void>;
  selectedCorporationId: string;
  corporations: Corporation[];
}

export function CapTableView(_props: CapTableViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="cap-table">{t('nav.capTable')}</h1>;
}
