// Stand-in until the Meetings screen lands; it only shows the view's title.
import { useTranslation } from '../../i18n';

import type { Corporation, Meeting } from '../../data-access/types';

export interface MeetingsViewProps {
  meetings: Meeting[];
  setMeetings: () => Promise<void>;
  corporations: Corporation[];
  selectedCorporationId: string;
  searchTerm: string;
}

export function MeetingsView(_props: MeetingsViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="meetings">{t('nav.meetings')}</h1>;
}
