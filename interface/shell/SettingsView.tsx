// Stand-in until the Settings screen lands; it only shows the view's title.
import { useTranslation } from '../i18n';

import type {
  AuditLog,
  Corporation,
  Director,
  Document,
  Meeting,
  Resolution,
  ShareTransaction,
  Shareholding,
} from '../data-access/types';

export interface SettingsViewProps {
  auditLogs: AuditLog[];
  corporations: Corporation[];
  selectedCorporationId: string;
  directors: Director[];
  meetings: Meeting[];
  resolutions: Resolution[];
  shareholdings: Shareholding[];
  shareTransactions: ShareTransaction[];
  documents: Document[];
  onLockSettingsChange: () => Promise<void>;
}

export function SettingsView(_props: SettingsViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="settings">{t('nav.settings')}</h1>;
}
