// Stand-in until the Compliance screen lands; it only shows the view's title.
import { useTranslation } from '../../i18n';

import type { ComplianceItem, Corporation, RecurringEvent } from '../../data-access/types';

export interface ComplianceViewProps {
  complianceItems: ComplianceItem[];
  setComplianceItems: () => Promise<void>;
  recurringEvents: RecurringEvent[];
  selectedCorporationId: string;
  corporations: Corporation[];
}

export function ComplianceView(_props: ComplianceViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="compliance">{t('nav.compliance')}</h1>;
}
