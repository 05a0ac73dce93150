// The root of the interface and the only holder of application-wide state: it decides what
// fills the window, loads and holds the lists, hands every screen its lists with one reload
// callback per list it changes, and switches among the views.
import { Building2, XCircle } from 'lucide-react';
import { lazy, Suspense, useCallback, useEffect, useEffectEvent, useMemo, useRef, useState } from 'react';
import { useTranslation } from '../i18n';

import { api } from '../data-access/api';
import type {
  AuditLog,
  ComplianceItem,
  Corporation,
  Director,
  Document,
  Meeting,
  RecurringEvent,
  Resolution,
  ShareTransaction,
  Shareholding,
} from '../data-access/types';
import type { RevealRequest } from '../screens/governance-common/useRevealRecord';
import { prepareReports } from '../reports/save';
import { applyTheme, initTheme, readStoredTheme } from '../styles/themes';
import { ConfirmationDialog } from './ConfirmationDialog';
import { DashboardView } from './DashboardView';
import { Layout, type ViewId } from './Layout';
import { LockScreen } from './LockScreen';
import { useLatest } from './useLatest';
import { useLockState } from './useLockState';
import { focusAfterReload, focusInView, focusScreenWhenDrawn, readAuditLogLimit, STORAGE_KEYS } from './utils';
import { Spinner } from './ui';

// The eight lists of the selected corporation: always loaded, applied and emptied together.
interface CorporationLists {
  directors: Director[];
  meetings: Meeting[];
  resolutions: Resolution[];
  documents: Document[];
  shareholdings: Shareholding[];
  shareTransactions: ShareTransaction[];
  complianceItems: ComplianceItem[];
  auditLogs: AuditLog[];
}

const EMPTY_LISTS: CorporationLists = {
  directors: [],
  meetings: [],
  resolutions: [],
  documents: [],
  shareholdings: [],
  shareTransactions: [],
  complianceItems: [],
  auditLogs: [],
};

// The screens other than the dashboard are scripts of their own, so that the page's first
// script holds only what its first frame draws. They are fetched once the dashboard is
// painted (see `prefetchScreens`), and each the moment its view opens if that comes first.
function once<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () => (loading ??= load());
}
const SCREEN_MODULES = {
  corporations: once(() => import('../screens/corporations')),
  directors: once(() => import('../screens/directors')),
  capTable: once(() => import('../screens/cap-table')),
  meetings: once(() => import('../screens/meetings')),
  resolutions: once(() => import('../screens/resolutions')),
  compliance: once(() => import('../screens/compliance')),
  documents: once(() => import('../screens/documents')),
  // The template library is a large part of it.
  templates: once(() => import('../screens/templates')),
  settings: once(() => import('./SettingsView')),
};
function prefetchScreens(): void {
  for (const load of Object.values(SCREEN_MODULES)) {
    load().catch((failure: unknown) => console.error('Failed to load a screen:', failure));
  }
}
const CorporationsView = lazy(() => SCREEN_MODULES.corporations().then((m) => ({ default: m.CorporationsView })));
const WelcomeDialog = lazy(() => SCREEN_MODULES.corporations().then((m) => ({ default: m.WelcomeDialog })));
const DirectorsView = lazy(() => SCREEN_MODULES.directors().then((m) => ({ default: m.DirectorsView })));
const CapTableView = lazy(() => SCREEN_MODULES.capTable().then((m) => ({ default: m.CapTableView })));
const MeetingsView = lazy(() => SCREEN_MODULES.meetings().then((m) => ({ default: m.MeetingsView })));
const ResolutionsView = lazy(() => SCREEN_MODULES.resolutions().then((m) => ({ default: m.ResolutionsView })));
const ComplianceView = lazy(() => SCREEN_MODULES.compliance().then((m) => ({ default: m.ComplianceView })));
const DocumentsView = lazy(() => SCREEN_MODULES.documents().then((m) => ({ default: m.DocumentsView })));
const TemplatesView = lazy(() => SCREEN_MODULES.templates().then((m) => ({ default: m.TemplatesView })));
const SettingsView = lazy(() => SCREEN_MODULES.settings().then((m) => ({ default: m.SettingsView })));

// Views that show their screen even with no corporation selected.
const VIEWS_WITHOUT_SELECTION: readonly ViewId[] = ['dashboard', 'corporations', 'settings'];
// Views whose screens filter by the header's search term, which therefore survives a switch.
const VIEWS_KEEPING_SEARCH: readonly ViewId[] = ['minutes', 'resolutions'];

async function loadCorporationLists(corporationId: string): Promise<CorporationLists> {
  const [directors, meetings, resolutions, documents, shareholdings, shareTransactions, complianceItems, auditLogs] =
    await Promise.all([
      api.directors.list(corporationId),
      api.meetings.list(corporationId),
      api.resolutions.list(corporationId),
      api.documents.list(corporationId),
      api.shareholdings.list(corporationId),
      api.shareTransactions.list(corporationId),
      api.compliance.listItems(corporationId),
      api.audit.list(corporationId, readAuditLogLimit()),
    ]);
  return { directors, meetings, resolutions, documents, shareholdings, shareTransactions, complianceItems, auditLogs };
}

// The first full load's requests are sent as the script starts, before the first render, so
// that their answers are on their way while the page draws: the corporation list, and the
// eight lists of the stored selection, used when that corporation is still listed.
interface StartRequests {
  corporations: Promise<Corporation[]>;
  selection: { corporationId: string; lists: Promise<CorporationLists> } | null;
}
let startRequests: StartRequests | null = null;
export function requestStartLists(): void {
  const stored = localStorage.getItem(STORAGE_KEYS.SELECTED_CORPORATION) ?? '';
  startRequests = {
    corporations: api.corporations.list(),
    selection: stored === '' ? null : { corporationId: stored, lists: loadCorporationLists(stored) },
  };
  // A failure is handled where the full load takes the answer, or not at all when it is unused.
  startRequests.corporations.catch(() => undefined);
  startRequests.selection?.lists.catch(() => undefined);
}
function takeStartRequests(): StartRequests {
  const taken = startRequests ?? { corporations: api.corporations.list(), selection: null };
  startRequests = null;
  return taken;
}

// An onboarding setting counts as set unless it is absent, null, false, 0 or empty.
function settingIsSet(value: unknown): boolean {
  return !(value === null || value === undefined || value === false || value === 0 || value === '');
}

export function App() {
  const { t } = useTranslation();
  const [locked, checking, unlock, lock, hasPassword, refreshLock] = useLockState();

  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [view, setView] = useState<ViewId>('dashboard');
  const [sidebarOpen, setSidebarOpen] = useState(() => {
    const stored = localStorage.getItem(STORAGE_KEYS.SIDEBAR_OPEN);
    return stored === null || stored === 'true';
  });
  const [corporations, setCorporationList] = useState<Corporation[]>([]);
  const [lists, setLists] = useState<CorporationLists>(EMPTY_LISTS);
  const [recurringEvents, setRecurringEvents] = useState<RecurringEvent[]>([]);
  const [selectedId, setSelectedId] = useState(() => localStorage.getItem(STORAGE_KEYS.SELECTED_CORPORATION) ?? '');
  const [switcherOpen, setSwitcherOpen] = useState(false);
  const [searchTerm, setSearchTerm] = useState('');
  const [dark, setDark] = useState(() => localStorage.getItem(STORAGE_KEYS.DARK_MODE) === 'true');
  const [searchOpen, setSearchOpen] = useState(false);
  const [welcomeShown, setWelcomeShown] = useState(false);

  // Only the newest load may apply its lists; answers of an older one are dropped.
  const requestCounter = useRef(0);
  // The selection now in force, for answers that arrive after it may have moved on.
  const selectedRef = useLatest(selectedId);
  const corporationsRef = useLatest(corporations);
  // Whether the corporation list has arrived at least once (before that, an empty list says
  // nothing about the stored selection).
  const [corporationsLoaded, setCorporationsLoaded] = useState(false);
  // While a full load runs it fetches the lists of the corporation it selects, so the
  // selection step leaves that to it rather than fetching every list a second time.
  const fullLoadRunning = useRef(false);

  const replaceCorporations = useCallback((list: Corporation[]) => {
    setCorporationsLoaded(true);
    setCorporationList(list);
  }, []);

  // Loads everything behind the loading screen, which the caller has put up.
  const loadBehindLoadingScreen = useCallback(async () => {
    fullLoadRunning.current = true;
    try {
      const early = takeStartRequests();
      const list = await early.corporations;
      replaceCorporations(list);
      if (list.length > 0) {
        const stored = localStorage.getItem(STORAGE_KEYS.SELECTED_CORPORATION) ?? '';
        const chosen = list.some((c) => c.id === stored) ? stored : list[0].id;
        setSelectedId(chosen);
        const number = ++requestCounter.current;
        const loaded = await (early.selection?.corporationId === chosen
          ? early.selection.lists
          : loadCorporationLists(chosen));
        if (requestCounter.current === number) setLists(loaded);
      }
      setRecurringEvents(await api.compliance.listRecurringEvents());
    } catch (failure) {
      console.error('Error loading data:', failure);
      setLoadError(failure instanceof Error ? failure.message : t('app.loadDataFailed'));
    } finally {
      fullLoadRunning.current = false;
      setLoading(false);
    }
  }, [replaceCorporations, t]);

  const fullLoad = useCallback(async () => {
    setLoading(true);
    setLoadError(null);
    await loadBehindLoadingScreen();
  }, [loadBehindLoadingScreen]);

  // Loads everything again while the screens stay as they are (no loading screen): after a
  // change that no single reload covers, such as a fresh start that stopped partway. A
  // selection that names a deleted corporation moves on by the selection repair below, whose
  // selection step then loads the new selection's lists.
  const reloadData = useCallback(async () => {
    const list = await api.corporations.list();
    replaceCorporations(list);
    const id = selectedRef.current;
    if (id !== '' && list.some((c) => c.id === id)) {
      const number = ++requestCounter.current;
      const loaded = await loadCorporationLists(id);
      if (requestCounter.current === number) setLists(loaded);
    }
    setRecurringEvents(await api.compliance.listRecurringEvents());
  }, [replaceCorporations, selectedRef]);

  // First render: theme, the full load, and the document-wide listener that closes the
  // switcher on a press outside it.
  // The page starts on the loading screen.
  const loadAtStart = useEffectEvent(() => void loadBehindLoadingScreen());
  useEffect(() => {
    initTheme();
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the load sets its state from its answers, not at its start: the page opens on the loading screen already
    loadAtStart();
    const closeSwitcher = (event: MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Element) || !target.closest('[data-dropdown="corp"]')) setSwitcherOpen(false);
    };
    document.addEventListener('mousedown', closeSwitcher);
    return () => document.removeEventListener('mousedown', closeSwitcher);
  }, []);

  // With the lists in, the report thread readies at idle the fonts that the selected
  // corporation's reports need.
  useEffect(() => {
    if (loading) return;
    const corporation = corporations.find((c) => c.id === selectedId);
    const { directors, meetings, resolutions, documents, shareholdings, shareTransactions } = lists;
    prepareReports([corporation, directors, meetings, resolutions, documents, shareholdings, shareTransactions]);
  }, [loading, corporations, selectedId, lists]);

  useEffect(() => {
    const [theme] = readStoredTheme();
    applyTheme(theme, dark);
    localStorage.setItem(STORAGE_KEYS.DARK_MODE, dark ? 'true' : 'false');
  }, [dark]);

  useEffect(() => {
    localStorage.setItem(STORAGE_KEYS.SIDEBAR_OPEN, sidebarOpen ? 'true' : 'false');
  }, [sidebarOpen]);

  // Selection step: load the newly selected corporation's lists, or empty them.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- a new selection resets the search and lists in the step that drops the answers still on their way for the old one, so none lands after
    setSearchTerm('');
    localStorage.setItem(STORAGE_KEYS.SELECTED_CORPORATION, selectedId);
    if (selectedId === '') {
      requestCounter.current += 1;
      setLists(EMPTY_LISTS);
      return;
    }
    if (fullLoadRunning.current) return;
    const number = ++requestCounter.current;
    loadCorporationLists(selectedId).then(
      (loaded) => {
        if (requestCounter.current === number) setLists(loaded);
      },
      (failure: unknown) => console.error('Error loading corporation data:', failure),
    );
  }, [selectedId]);

  // Selection repair, as the list is drawn: a selection that names no listed corporation moves
  // to the first one. With no corporation left, the selection is cleared, so that the lists of
  // a deleted corporation are not shown as if it still existed.
  let repairedSelection = selectedId;
  if (corporations.length > 0) {
    if (!corporations.some((c) => c.id === selectedId)) repairedSelection = corporations[0].id;
  } else if (corporationsLoaded) {
    repairedSelection = '';
  }
  if (repairedSelection !== selectedId) setSelectedId(repairedSelection);

  // Welcome condition: no corporation and neither onboarding setting stored.
  useEffect(() => {
    if (loading || corporations.length > 0) return;
    let active = true;
    (async () => {
      const dismissed = await api.settings.get('onboarding_dismissed');
      const completed = await api.settings.get('onboarding_completed');
      if (active && !settingIsSet(dismissed) && !settingIsSet(completed) && corporationsRef.current.length === 0) {
        setWelcomeShown(true);
      }
    })().catch((failure: unknown) => console.error('Failed to read onboarding settings:', failure));
    return () => {
      active = false;
    };
  }, [corporations, loading, corporationsRef]);

  // Reload callbacks, made anew for each selection. Answers for a corporation that is no
  // longer selected when they arrive are dropped rather than shown under another one.
  const reloads = useMemo(() => {
    const id = selectedId;
    const still = () => selectedRef.current === id;
    const reloadAudit = async () => {
      const auditLogs = await api.audit.list(id, readAuditLogLimit());
      if (still()) setLists((current) => ({ ...current, auditLogs }));
    };
    const reloadList = async <K extends keyof CorporationLists>(
      key: K,
      fetch: (corporationId: string) => Promise<CorporationLists[K]>,
      withAudit: boolean,
    ) => {
      if (id === '') return;
      const list = await fetch(id);
      if (still()) setLists((current) => ({ ...current, [key]: list }));
      if (withAudit) await reloadAudit();
    };
    return {
      setCorporations: async () => {
        replaceCorporations(await api.corporations.list());
        if (id !== '') await reloadAudit();
      },
      setDirectors: () => reloadList('directors', api.directors.list, true),
      setMeetings: () => reloadList('meetings', api.meetings.list, true),
      setResolutions: () => reloadList('resolutions', api.resolutions.list, true),
      setDocuments: () => reloadList('documents', api.documents.list, true),
      setShareTransactions: () => reloadList('shareTransactions', api.shareTransactions.list, true),
      setShareholdings: () => reloadList('shareholdings', api.shareholdings.list, false),
      setComplianceItems: () => reloadList('complianceItems', api.compliance.listItems, false),
    };
  }, [selectedId, replaceCorporations, selectedRef]);

  // A record to show on the next screen, focused (a meeting, resolution, document or director
  // chosen in the search).
  const [reveal, setReveal] = useState<RevealRequest | null>(null);

  // Counts the screens chosen without a record to show: the screen then takes the focus where
  // it fell (a choice in the folded menu, the search's Quick Access, the welcome dialog's).
  const [screensChosen, setScreensChosen] = useState(0);

  const changeView = useCallback((next: ViewId, revealId?: string) => {
    setView(next);
    setReveal(revealId === undefined ? null : { id: revealId });
    if (revealId === undefined) setScreensChosen((count) => count + 1);
    if (!VIEWS_KEEPING_SEARCH.includes(next)) setSearchTerm('');
  }, []);

  useEffect(() => {
    if (screensChosen === 0) return undefined;
    return focusScreenWhenDrawn(document.querySelector('main'));
  }, [screensChosen]);

  const selectCorporation = useCallback((id: string) => setSelectedId(id), []);

  const onSelectCorporation = useCallback(
    (id: string) => {
      setSelectedId(id);
      changeView('dashboard');
    },
    [changeView],
  );

  const onWelcomeComplete = useCallback(
    async (corporation: Corporation) => {
      setWelcomeShown(false);
      await fullLoad();
      setSelectedId(corporation.id);
      changeView('dashboard');
    },
    [fullLoad, changeView],
  );

  const screensReady = !checking && !locked && !loading && loadError === null;
  // Once drawn, the screens stay mounted under a lock, so that what was typed and not yet saved
  // is still there after the unlock; the focus then goes back to where it was.
  const [screensShown, setScreensShown] = useState(false);
  if (screensReady && !screensShown) setScreensShown(true);
  const lastFocusInScreens = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (locked) return;
    const target = lastFocusInScreens.current;
    if (target?.isConnected) focusInView(target);
  }, [locked]);

  // The first painted main layout, on the page's performance timeline for the benchmarks.
  const firstPaintMarked = useRef(false);
  useEffect(() => {
    if (firstPaintMarked.current || checking || locked || loading) return;
    firstPaintMarked.current = true;
    requestAnimationFrame(() =>
      setTimeout(() => {
        performance.mark('quillstack-first-paint');
        prefetchScreens();
      }, 0),
    );
  }, [checking, locked, loading]);

  // A page loaded again after a restore starts with the focus on the screen shown.
  useEffect(() => {
    if (!screensReady) return undefined;
    return focusAfterReload(document.querySelector('main'));
  }, [screensReady]);

  // Before the screens have been shown there is nothing to keep, and while the data loads the
  // screens are not drawn at all: the lock screen stands alone.
  if (checking || (locked && (!screensShown || loading || loadError !== null))) {
    return <LockScreen onUnlock={unlock} />;
  }

  if (loading) {
    return (
      <div className="flex h-screen flex-col items-center justify-center gap-3 bg-background" data-app-loading>
        <Spinner className="h-8 w-8 text-primary" />
        <p className="text-sm">{t('app.loadingApp')}</p>
      </div>
    );
  }

  if (loadError !== null) {
    return (
      <div className="flex h-screen items-center justify-center bg-background p-6" data-app-load-failed>
        <div className="card w-full max-w-md p-8 text-center">
          <div className="mx-auto mb-4 flex h-14 w-14 items-center justify-center rounded-full bg-red-100 text-red-600 dark:bg-red-500/20 dark:text-red-400">
            <XCircle size={28} />
          </div>
          <h1 className="mb-2 text-2xl">{t('app.failedToLoad')}</h1>
          <p className="mb-6 text-sm" data-load-error>
            {loadError}
          </p>
          <button type="button" className="btn-primary" onClick={() => window.location.reload()}>
            {t('common.retry')}
          </button>
        </div>
      </div>
    );
  }

  const currentCorporation = corporations.find((c) => c.id === selectedId) ?? corporations[0] ?? null;
  const { directors, meetings, resolutions, documents, shareholdings, shareTransactions, complianceItems, auditLogs } =
    lists;

  const screen = () => {
    if (selectedId === '' && !VIEWS_WITHOUT_SELECTION.includes(view)) {
      return (
        <div className="flex min-h-[60vh] items-center justify-center" data-empty-state>
          <div className="card max-w-md p-10 text-center">
            <div className="mx-auto mb-4 flex h-14 w-14 items-center justify-center rounded-2xl bg-primary/10 text-primary dark:bg-blue-500/15 dark:text-blue-300">
              <Building2 size={28} />
            </div>
            <h1 className="mb-2 text-xl">{t('app.createOrSelectCorporation')}</h1>
            <p className="mb-6 text-sm">{t('app.activeCorporationRequired')}</p>
            <button type="button" className="btn-primary" onClick={() => changeView('corporations')}>
              {t('app.goToCorporations')}
            </button>
          </div>
        </div>
      );
    }
    switch (view) {
      case 'dashboard':
        return (
          <DashboardView
            corporations={corporations}
            meetings={meetings}
            resolutions={resolutions}
            auditLogs={auditLogs}
            selectedCorporationId={selectedId}
            onViewMeetings={() => changeView('minutes')}
          />
        );
      case 'corporations':
        return (
          <CorporationsView
            corporations={corporations}
            setCorporations={reloads.setCorporations}
            selectedCorporationId={selectedId}
            onSelectCorporation={onSelectCorporation}
          />
        );
      case 'directors':
        return (
          <DirectorsView
            directors={directors}
            setDirectors={reloads.setDirectors}
            selectedCorporationId={selectedId}
            corporations={corporations}
            reveal={reveal}
          />
        );
      case 'captable':
        return (
          <CapTableView
            shareholdings={shareholdings}
            setShareholdings={reloads.setShareholdings}
            shareTransactions={shareTransactions}
            setShareTransactions={reloads.setShareTransactions}
            selectedCorporationId={selectedId}
            corporations={corporations}
          />
        );
      case 'minutes':
        return (
          <MeetingsView
            meetings={meetings}
            setMeetings={reloads.setMeetings}
            corporations={corporations}
            selectedCorporationId={selectedId}
            searchTerm={searchTerm}
            reveal={reveal}
          />
        );
      case 'resolutions':
        return (
          <ResolutionsView
            resolutions={resolutions}
            setResolutions={reloads.setResolutions}
            corporations={corporations}
            selectedCorporationId={selectedId}
            searchTerm={searchTerm}
            reveal={reveal}
          />
        );
      case 'compliance':
        return (
          <ComplianceView
            complianceItems={complianceItems}
            setComplianceItems={reloads.setComplianceItems}
            recurringEvents={recurringEvents}
            selectedCorporationId={selectedId}
            corporations={corporations}
          />
        );
      case 'templates':
        return (
          <TemplatesView
            setDocuments={reloads.setDocuments}
            selectedCorporationId={selectedId}
            corporations={corporations}
          />
        );
      case 'documents':
        return (
          <DocumentsView
            documents={documents}
            setDocuments={reloads.setDocuments}
            setMeetings={reloads.setMeetings}
            setResolutions={reloads.setResolutions}
            selectedCorporationId={selectedId}
            corporations={corporations}
            reveal={reveal}
          />
        );
      case 'settings':
        return (
          <SettingsView
            auditLogs={auditLogs}
            corporations={corporations}
            selectedCorporationId={selectedId}
            directors={directors}
            meetings={meetings}
            resolutions={resolutions}
            shareholdings={shareholdings}
            shareTransactions={shareTransactions}
            documents={documents}
            onLockSettingsChange={refreshLock}
            onReloadData={reloadData}
          />
        );
    }
  };

  return (
    <>
      {locked ? <LockScreen onUnlock={unlock} /> : null}
      {/* While locked the screens are out of sight, out of the accessibility tree and out of
          the focus order; nothing of them is drawn on the lock screen. */}
      <div
        className={locked ? 'hidden' : 'contents'}
        inert={locked}
        aria-hidden={locked ? true : undefined}
        onFocus={(event) => {
          if (event.target instanceof HTMLElement) lastFocusInScreens.current = event.target;
        }}
        data-screens
      >
        <Layout
          view={view}
          onViewChange={changeView}
          corporations={corporations}
          currentCorporation={currentCorporation}
          selectedCorporationId={selectedId}
          onSelectCorporation={selectCorporation}
          meetings={meetings}
          resolutions={resolutions}
          documents={documents}
          directors={directors}
          searchTerm={searchTerm}
          onSearchTermChange={setSearchTerm}
          sidebarOpen={sidebarOpen}
          onSidebarOpenChange={setSidebarOpen}
          dark={dark}
          onDarkChange={setDark}
          switcherOpen={switcherOpen}
          onSwitcherOpenChange={setSwitcherOpen}
          searchOpen={searchOpen}
          onSearchOpenChange={setSearchOpen}
          hasPassword={hasPassword}
          onLock={() => void lock()}
        >
          <Suspense fallback={<Spinner className="mx-auto h-8 w-8 text-primary" />}>{screen()}</Suspense>
        </Layout>
        {welcomeShown && (
          <Suspense fallback={null}>
            <WelcomeDialog
              onComplete={(corporation) => void onWelcomeComplete(corporation)}
              onSkip={() => setWelcomeShown(false)}
            />
          </Suspense>
        )}
        {/* Inside the screens: a question asked there waits under the lock screen with them. */}
        <ConfirmationDialog />
      </div>
    </>
  );
}
