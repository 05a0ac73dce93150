import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import '../i18n';
import '../styles/index.css';
import { App, requestStartLists } from './App';
import { installDialogs } from './dialogs';

installDialogs();
requestStartLists();
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
