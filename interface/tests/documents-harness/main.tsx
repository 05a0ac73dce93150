// A test host for the Documents screen (?screen=documents) and the Templates screen
// (?screen=templates): it loads the corporations and the first one's documents through `api`
// as the application does, and hands the screen its lists and reload callbacks.
import { StrictMode, useCallback, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';

import './harness.css';
import '../../i18n';
import { api } from '../../data-access/api';
import type { Corporation, Document } from '../../data-access/types';
import { DocumentsView } from '../../screens/documents';
import { TemplatesView } from '../../screens/templates';

function Host() {
  const screen = new URLSearchParams(location.search).get('screen');
  const [corporations, setCorporations] = useState<Corporation[]>([]);
  const [selected, setSelected] = useState('');
  const [documents, setDocumentList] = useState<Document[]>([]);

  useEffect(() => {
    void api.corporations.list().then((list) => {
      setCorporations(list);
      setSelected(list[0]?.id ?? '');
    });
  }, []);

  const reloadDocuments = useCallback(async () => {
    if (selected) setDocumentList(await api.documents.list(selected));
  }, [selected]);
  // The meetings and resolutions are not shown here; their reload only has to succeed.
  const reloadMeetings = useCallback(async () => {
    if (selected) await api.meetings.list(selected);
  }, [selected]);
  const reloadResolutions = useCallback(async () => {
    if (selected) await api.resolutions.list(selected);
  }, [selected]);

  useEffect(() => {
    if (!selected) return;
    void api.documents.list(selected).then((list) => {
      setDocumentList(list);
      document.body.setAttribute('data-loaded', selected);
    });
  }, [selected]);

  if (!selected) return null;
  return (
    <div className="min-h-screen bg-background">
      {screen === 'documents' ? (
        <DocumentsView
          documents={documents}
          setDocuments={reloadDocuments}
          setMeetings={reloadMeetings}
          setResolutions={reloadResolutions}
          selectedCorporationId={selected}
          corporations={corporations}
        />
      ) : null}
      {screen === 'templates' ? (
        <TemplatesView setDocuments={reloadDocuments} selectedCorporationId={selected} corporations={corporations} />
      ) : null}
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Host />
  </StrictMode>,
);
