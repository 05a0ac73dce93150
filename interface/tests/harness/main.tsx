// A test host for one screen at a time (?screen=compliance|meetings|resolutions): it loads the
// corporations and the working corporation's lists through `api` the way the application does,
// and hands the screen its lists, reload callbacks and a search field.
import { StrictMode, useCallback, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';

import '../../styles/index.css';
import '../../i18n';
import { api } from '../../data-access/api';
import type { ComplianceItem, Corporation, Meeting, Resolution } from '../../data-access/types';
import { ComplianceView } from '../../screens/compliance';
import { MeetingsView } from '../../screens/meetings';
import { ResolutionsView } from '../../screens/resolutions';
import { installDialogs } from '../../shell/dialogs';

function Host() {
  const screen = new URLSearchParams(location.search).get('screen');
  const [corporations, setCorporations] = useState<Corporation[]>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [meetings, setMeetingList] = useState<Meeting[]>([]);
  const [resolutions, setResolutionList] = useState<Resolution[]>([]);
  const [items, setItems] = useState<ComplianceItem[]>([]);
  const [searchTerm, setSearchTerm] = useState('');

  useEffect(() => {
    void api.corporations.list().then((list) => {
      setCorporations(list);
      setSelected(list[0]?.id ?? null);
    });
  }, []);

  const reloadMeetings = useCallback(async () => {
    if (selected) setMeetingList(await api.meetings.list(selected));
  }, [selected]);
  const reloadResolutions = useCallback(async () => {
    if (selected) setResolutionList(await api.resolutions.list(selected));
  }, [selected]);
  const reloadItems = useCallback(async () => {
    if (selected) setItems(await api.compliance.listItems(selected));
  }, [selected]);

  useEffect(() => {
    void Promise.all([reloadMeetings(), reloadResolutions(), reloadItems()]).then(() =>
      document.body.setAttribute('data-loaded', selected ?? ''),
    );
  }, [selected, reloadMeetings, reloadResolutions, reloadItems]);

  return (
    <div className="min-h-screen bg-slate-50 dark:bg-slate-950">
      <div className="flex gap-3 border-b border-slate-200 bg-white px-6 py-3">
        <select aria-label="corporation" value={selected ?? ''} onChange={(e) => setSelected(e.target.value)}>
          {corporations.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
        <input aria-label="search" value={searchTerm} onChange={(e) => setSearchTerm(e.target.value)} />
      </div>
      {screen === 'compliance' ? (
        <ComplianceView
          complianceItems={items}
          setComplianceItems={reloadItems}
          recurringEvents={[]}
          selectedCorporationId={selected}
          corporations={corporations}
        />
      ) : null}
      {screen === 'meetings' ? (
        <MeetingsView
          meetings={meetings}
          setMeetings={reloadMeetings}
          corporations={corporations}
          selectedCorporationId={selected}
          searchTerm={searchTerm}
        />
      ) : null}
      {screen === 'resolutions' ? (
        <ResolutionsView
          resolutions={resolutions}
          setResolutions={reloadResolutions}
          corporations={corporations}
          selectedCorporationId={selected}
          searchTerm={searchTerm}
        />
      ) : null}
    </div>
  );
}

installDialogs();
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Host />
  </StrictMode>,
);
