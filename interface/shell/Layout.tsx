// The frame around the current screen: the collapsible sidebar, and the header with the
// corporations button, the corporation switcher, the global search and the lock and light or
// dark buttons. It holds no data: everything is the root's state, read and changed here.
import {
  BookOpen,
  Building2,
  ChevronDown,
  File,
  FileText,
  LayoutDashboard,
  Lock,
  Menu,
  Moon,
  Search,
  Settings,
  Shield,
  Sun,
  TrendingUp,
  Users,
  X,
  Zap,
  type LucideIcon,
} from 'lucide-react';
import type { ParseKeys } from 'i18next';
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { useTranslation } from '../i18n';

import type { Corporation, Director, Document, Meeting, Resolution } from '../data-access/types';
import { meetingRowTitle } from '../screens/meetings/meetingText';
import { hasResults, searchRecords } from './search';
import { UserText, useVirtualRows } from './ui';
import { dateFormat, focusablesIn, focusInView, keyName, parseLocalDate } from './utils';

export type ViewId =
  | 'dashboard'
  | 'corporations'
  | 'directors'
  | 'captable'
  | 'minutes'
  | 'resolutions'
  | 'compliance'
  | 'templates'
  | 'documents'
  | 'settings';

const NAV_ITEMS: { view: ViewId; labelKey: ParseKeys; icon: LucideIcon }[] = [
  { view: 'dashboard', labelKey: 'nav.dashboard', icon: LayoutDashboard },
  { view: 'directors', labelKey: 'nav.directors', icon: Users },
  { view: 'captable', labelKey: 'nav.capTable', icon: TrendingUp },
  { view: 'minutes', labelKey: 'nav.meetings', icon: FileText },
  { view: 'resolutions', labelKey: 'nav.resolutions', icon: BookOpen },
  { view: 'compliance', labelKey: 'nav.compliance', icon: Shield },
  { view: 'templates', labelKey: 'nav.templates', icon: Zap },
  { view: 'documents', labelKey: 'nav.documents', icon: File },
];

const QUICK_ACCESS: { view: ViewId; labelKey: ParseKeys; icon: LucideIcon; tone: string }[] = [
  { view: 'minutes', labelKey: 'nav.meetings', icon: FileText, tone: 'text-emerald-600 dark:text-emerald-400' },
  { view: 'resolutions', labelKey: 'nav.resolutions', icon: BookOpen, tone: 'text-violet-600 dark:text-violet-400' },
  { view: 'documents', labelKey: 'nav.documents', icon: File, tone: 'text-slate-500 dark:text-slate-400' },
];

export interface LayoutProps {
  view: ViewId;
  // `revealId`: a record that the new view shows, focused (a search result).
  onViewChange: (view: ViewId, revealId?: string) => void;
  corporations: Corporation[];
  currentCorporation: Corporation | null;
  selectedCorporationId: string;
  onSelectCorporation: (id: string) => void;
  meetings: Meeting[];
  resolutions: Resolution[];
  documents: Document[];
  directors: Director[];
  searchTerm: string;
  onSearchTermChange: (term: string) => void;
  sidebarOpen: boolean;
  onSidebarOpenChange: (open: boolean) => void;
  dark: boolean;
  onDarkChange: (dark: boolean) => void;
  switcherOpen: boolean;
  onSwitcherOpenChange: (open: boolean) => void;
  searchOpen: boolean;
  onSearchOpenChange: (open: boolean) => void;
  hasPassword: () => boolean;
  onLock: () => void;
  children: ReactNode;
}

function titleSize(title: string): string {
  if (title.length > 20) return 'text-xs';
  if (title.length > 12) return 'text-sm';
  return 'text-base';
}

// Below this width (a page zoomed to 400% and more) the sidebar folds away behind the header's
// menu button, and opens over the page with its labels.
const NARROW_QUERY = '(max-width: 767px)';

function useNarrowPage(): boolean {
  const [narrow, setNarrow] = useState(() => window.matchMedia(NARROW_QUERY).matches);
  useEffect(() => {
    const query = window.matchMedia(NARROW_QUERY);
    const changed = () => setNarrow(query.matches);
    query.addEventListener('change', changed);
    return () => query.removeEventListener('change', changed);
  }, []);
  return narrow;
}

interface SidebarProps extends LayoutProps {
  narrow: boolean;
  // On a narrow page: whether the folded sidebar is open, and its closing.
  menuOpen: boolean;
  onMenuClose: (returnFocus: boolean) => void;
}

function Sidebar(props: SidebarProps) {
  const { view, onViewChange, currentCorporation, onSidebarOpenChange, dark, narrow, menuOpen, onMenuClose } = props;
  const { t } = useTranslation();
  const sidebarOpen = narrow || props.sidebarOpen;
  const aside = useRef<HTMLElement>(null);
  // The opened menu takes the focus on the current screen's entry (the first, for a screen it
  // has none for).
  useEffect(() => {
    const menu = aside.current;
    if (!narrow || !menuOpen || !menu) return;
    const entry =
      menu.querySelector<HTMLElement>('[data-nav][aria-current="page"]') ??
      menu.querySelector<HTMLElement>('[data-nav]');
    if (entry) focusInView(entry);
  }, [narrow, menuOpen]);
  if (narrow && !menuOpen) return null;
  const logo = currentCorporation?.logo ? currentCorporation.logo : null;
  const title = logo && currentCorporation ? currentCorporation.name : 'QuillStack';

  const item = (target: ViewId, labelKey: ParseKeys, Icon: LucideIcon) => (
    <button
      key={target}
      type="button"
      className={`sidebar-item w-full ${view === target ? 'active' : ''} ${sidebarOpen ? '' : 'justify-center'}`}
      title={sidebarOpen ? undefined : t(labelKey)}
      aria-current={view === target ? 'page' : undefined}
      onClick={() => {
        if (narrow) onMenuClose(false);
        onViewChange(target);
      }}
      data-nav={target}
    >
      <Icon size={18} className="shrink-0" />
      {sidebarOpen && <span className="truncate">{t(labelKey)}</span>}
    </button>
  );

  return (
    <aside
      ref={aside}
      id="sidebar"
      className={`flex shrink-0 flex-col border-e border-border bg-card ${
        narrow
          ? 'fixed inset-y-0 start-0 z-50 w-64 max-w-full overflow-y-auto shadow-lg'
          : `transition-[width] duration-300 ease-out ${sidebarOpen ? 'w-64' : 'w-[72px]'}`
      }`}
      data-sidebar={sidebarOpen ? 'expanded' : 'collapsed'}
      onKeyDown={(event) => {
        if (!narrow) return;
        const key = keyName(event);
        // Shift+Tab from its first control would leave the menu for the page's start, where
        // nothing closes it: it closes, back on the button that opened it.
        const backOut = key === 'Tab' && event.shiftKey && event.target === focusablesIn(event.currentTarget)[0];
        if (key === 'Escape' || backOut) {
          event.preventDefault();
          onMenuClose(true);
        }
      }}
      // The menu over the page closes once the focus leaves it.
      onBlur={(event) => {
        const next = event.relatedTarget;
        if (narrow && next instanceof Node && !event.currentTarget.contains(next)) onMenuClose(false);
      }}
    >
      <div
        className={`flex h-16 shrink-0 items-center gap-3 border-b border-border ${sidebarOpen ? 'px-5' : 'justify-center'}`}
      >
        {logo ? (
          <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-white p-1 ring-1 ring-border">
            <img src={logo} alt={currentCorporation?.name ?? ''} className="max-h-full max-w-full object-contain" />
          </div>
        ) : (
          <img
            src={dark ? '/faviconstakbgblue.png' : '/faviconstakwhite.png'}
            alt="QuillStack"
            className="h-9 w-9 shrink-0 rounded-lg object-cover"
            data-product-logo
          />
        )}
        {sidebarOpen && (
          <div className="min-w-0 max-w-[150px]">
            <p
              className={`truncate font-semibold leading-tight text-foreground ${titleSize(title)}`}
              data-sidebar-title
            >
              <UserText>{title}</UserText>
            </p>
            <p className="truncate text-[10px] leading-tight">{t('app.tagline')}</p>
          </div>
        )}
      </div>

      <nav className={`flex-1 space-y-1 px-3 py-4 ${narrow ? '' : 'overflow-y-auto'}`}>
        <p className="mb-2 h-4 px-3 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground">
          {sidebarOpen ? t('app.mainMenu') : ''}
        </p>
        {NAV_ITEMS.map(({ view: target, labelKey, icon }) => item(target, labelKey, icon))}
      </nav>

      <div className="space-y-1 border-t border-border px-3 py-3">
        {item('settings', 'nav.settings', Settings)}
        <button
          type="button"
          className={`sidebar-item w-full ${sidebarOpen ? '' : 'justify-center'}`}
          title={sidebarOpen ? t('common.collapse') : t('common.expand')}
          onClick={() => (narrow ? onMenuClose(true) : onSidebarOpenChange(!sidebarOpen))}
          data-sidebar-toggle
        >
          {sidebarOpen ? <X size={18} className="shrink-0" /> : <Menu size={18} className="shrink-0" />}
          {sidebarOpen && <span>{t('common.collapse')}</span>}
        </button>
      </div>
    </aside>
  );
}

function CorporationSwitcher({
  corporations,
  currentCorporation,
  selectedCorporationId,
  onSelectCorporation,
  switcherOpen,
  onSwitcherOpenChange,
  button,
}: LayoutProps & { button: RefObject<HTMLButtonElement | null> }) {
  const { t } = useTranslation();
  const headingId = useId();
  // The list's entries vanish as it closes, so the focus goes back to the switcher's button.
  const close = () => {
    onSwitcherOpenChange(false);
    if (button.current) focusInView(button.current);
  };
  return (
    // The wrapper only hears what bubbles up from the switcher's button and list: it is no
    // control of its own.
    <div
      role="presentation"
      className="min-w-0 max-md:flex-1 md:relative"
      data-dropdown="corp"
      // The list closes as the focus moves on past it, so that it lies over no control the focus is on.
      onBlur={(event) => {
        const next = event.relatedTarget;
        if (switcherOpen && next instanceof Node && !event.currentTarget.contains(next)) onSwitcherOpenChange(false);
      }}
      onKeyDown={(event) => {
        if (keyName(event) === 'Escape' && switcherOpen) {
          event.preventDefault();
          close();
        }
      }}
    >
      <button
        ref={button}
        type="button"
        className="flex w-full items-center justify-between gap-2 rounded-lg border border-border bg-card px-3 py-2 text-sm font-medium text-foreground hover:bg-muted md:w-40 xl:w-[220px]"
        aria-haspopup="listbox"
        aria-expanded={switcherOpen}
        onClick={() => onSwitcherOpenChange(!switcherOpen)}
        data-switcher
      >
        {currentCorporation ? (
          <UserText className="truncate">{currentCorporation.name}</UserText>
        ) : (
          <span className="truncate">{t('app.select')}</span>
        )}
        <ChevronDown size={14} className={`shrink-0 transition-transform ${switcherOpen ? 'rotate-180' : ''}`} />
      </button>
      {switcherOpen && (
        <>
          <div className="fixed inset-0 z-40" aria-hidden="true" onClick={() => onSwitcherOpenChange(false)} />
          <div className="absolute top-full z-50 mt-2 overflow-hidden max-md:inset-x-3 md:inset-s-0 md:w-64 rounded-xl border border-border bg-card shadow-lg animate-fadeIn">
            <p
              id={headingId}
              className="border-b border-border px-4 py-2.5 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground"
            >
              {t('app.selectCorporation')}
            </p>
            <SwitcherList
              corporations={corporations}
              selectedCorporationId={selectedCorporationId}
              labelledBy={headingId}
              onChoose={(id) => {
                onSelectCorporation(id);
                close();
              }}
            />
          </div>
        </>
      )}
    </div>
  );
}

// The switcher's entries, one stop of the Tab order: Up and Down, Page Up and Down, Home and
// End move between them. Mounted as the switcher opens.
function SwitcherList({
  corporations,
  selectedCorporationId,
  labelledBy,
  onChoose,
}: {
  corporations: Corporation[];
  selectedCorporationId: string | null;
  labelledBy: string;
  onChoose: (id: string) => void;
}) {
  const { listRef, rows, before, after, listProps, rowTabIndex, focusIndex, scrolling } =
    useVirtualRows<HTMLDivElement>({
      count: corporations.length,
      estimateSize: 36,
      rowKey: (index) => corporations[index].id,
    });
  // The list opens with the focus on the current entry, above the layer that closes it, as a
  // list box does; once the list knows the box it scrolls in, so that a far entry is shown too.
  const focusedAtOpening = useRef(false);
  useEffect(() => {
    if (focusedAtOpening.current || !scrolling || corporations.length === 0) return;
    focusedAtOpening.current = true;
    focusIndex(
      Math.max(
        corporations.findIndex((corporation) => corporation.id === selectedCorporationId),
        0,
      ),
    );
  });
  return (
    <div className="max-h-64 overflow-y-auto py-1">
      <div
        ref={listRef}
        {...listProps}
        role="listbox"
        aria-labelledby={labelledBy}
        style={{ paddingTop: before, paddingBottom: after }}
      >
        {rows.map((row) => {
          const corporation = corporations[row.index];
          const selected = corporation.id === selectedCorporationId;
          return (
            <button
              key={row.key}
              {...row.props}
              type="button"
              role="option"
              aria-selected={selected}
              tabIndex={rowTabIndex(row.index)}
              style={row.style}
              className={`flex w-full items-center border-s-2 px-4 py-2 text-start text-sm hover:bg-muted ${
                selected ? 'border-blue-500 bg-blue-50 dark:bg-blue-500/10' : 'border-transparent'
              }`}
              onClick={() => onChoose(corporation.id)}
              data-switcher-entry={corporation.id}
            >
              <UserText className="w-full truncate font-medium text-foreground">{corporation.name}</UserText>
            </button>
          );
        })}
      </div>
    </div>
  );
}

function GlobalSearch(props: LayoutProps & { switcherButton: RefObject<HTMLButtonElement | null> }) {
  const {
    corporations,
    meetings,
    resolutions,
    documents,
    directors,
    searchTerm,
    onSearchTermChange,
    searchOpen,
    onSearchOpenChange,
    onViewChange,
    onSelectCorporation,
    switcherButton,
  } = props;
  const { t, i18n } = useTranslation();
  const wrapper = useRef<HTMLDivElement>(null);
  const groupTitleId = useId();
  const results = useMemo(
    () => searchRecords(searchTerm, { corporations, meetings, resolutions, documents, directors }),
    [searchTerm, corporations, meetings, resolutions, documents, directors],
  );
  const locale = i18n.resolvedLanguage ?? i18n.language;
  // How many records the term finds (none while no term is typed): a search that finds none
  // shows its word in a panel that is no list, and either is told in the status line.
  const found =
    results === null ? null : (Object.values(results) as unknown[][]).reduce((sum, group) => sum + group.length, 0);
  const listShown = searchOpen && found !== 0;
  const told =
    !searchOpen || found === null
      ? ''
      : found === 0
        ? t('common.noResults')
        : t('app.searchResultCount', { count: found });

  const choose = (action: () => void) => {
    onSearchOpenChange(false);
    action();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const key = keyName(event);
    if (key === 'Escape') {
      onSearchOpenChange(false);
    } else if (key === 'ArrowDown') {
      event.preventDefault();
      const result = wrapper.current?.querySelector<HTMLElement>('[data-search-result]');
      if (result) focusInView(result);
    }
  };

  const resultButton = (key: string, onChoose: () => void, content: ReactNode) => (
    <button
      key={key}
      type="button"
      role="option"
      aria-selected="false"
      className="flex w-full items-center gap-2 rounded-md px-3 py-2 text-start text-sm text-foreground hover:bg-muted focus:bg-muted"
      onClick={() => choose(onChoose)}
      data-search-result
    >
      {content}
    </button>
  );

  // A group of results, named by its title for a screen reader.
  const group = (name: string, headingKey: ParseKeys, items: ReactNode[]) =>
    items.length === 0 ? null : (
      <div
        key={name}
        role="group"
        aria-labelledby={`${groupTitleId}-${name}`}
        className="py-1"
        data-search-group={name}
      >
        <p
          id={`${groupTitleId}-${name}`}
          className="px-3 py-1.5 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground"
        >
          {t(headingKey)}
        </p>
        {items}
      </div>
    );

  const muted = (text: string) =>
    text === '' ? null : (
      <span className="truncate text-xs text-muted-foreground">
        (<UserText>{text}</UserText>)
      </span>
    );

  let content: ReactNode;
  if (results === null) {
    content = (
      <div className="p-3">
        <p className="mb-2 px-1 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground">
          {t('app.quickAccess')}
        </p>
        <div className="grid grid-cols-3 gap-2">
          {QUICK_ACCESS.map(({ view, labelKey, icon: Icon, tone }) => (
            <button
              key={view}
              type="button"
              role="option"
              aria-selected="false"
              className="flex flex-col items-center gap-1.5 rounded-lg border border-border/60 px-2 py-3 text-xs font-medium text-foreground hover:bg-muted focus:bg-muted"
              onClick={() => choose(() => onViewChange(view))}
              data-search-result
            >
              <Icon size={18} className={tone} />
              {t(labelKey)}
            </button>
          ))}
        </div>
      </div>
    );
  } else if (!hasResults(results)) {
    content = (
      <div className="flex flex-col items-center gap-2 px-4 py-8 text-sm text-muted-foreground">
        <Search size={20} className="opacity-50" />
        {t('common.noResults')}
      </div>
    );
  } else {
    content = (
      <div className="p-1">
        {group(
          'corporations',
          'nav.corporations',
          results.corporations.map((c) =>
            resultButton(
              c.id,
              () => {
                onSelectCorporation(c.id);
                onSearchTermChange('');
                // The result leaves with the panel: the focus goes to the corporation now shown.
                if (switcherButton.current) focusInView(switcherButton.current);
              },
              <UserText className="truncate">{c.name}</UserText>,
            ),
          ),
        )}
        {group(
          'meetings',
          'nav.meetings',
          results.meetings.map((m) =>
            resultButton(
              m.id,
              () => onViewChange('minutes', m.id),
              // Named by its summary's first line (else its attendees) beside its date.
              <>
                <span className="shrink-0">{dateFormat(locale).format(parseLocalDate(m.date))}</span>
                {muted(meetingRowTitle(m.summary, m.attendees))}
              </>,
            ),
          ),
        )}
        {group(
          'resolutions',
          'nav.resolutions',
          results.resolutions.map((r) =>
            resultButton(
              r.id,
              () => onViewChange('resolutions', r.id),
              <UserText className="truncate">{r.title}</UserText>,
            ),
          ),
        )}
        {group(
          'documents',
          'nav.documents',
          results.documents.map((d) =>
            resultButton(
              d.id,
              () => onViewChange('documents', d.id),
              <>
                <UserText className="truncate">{d.name}</UserText>
                {muted(d.category)}
              </>,
            ),
          ),
        )}
        {group(
          'directors',
          'nav.directors',
          results.directors.map((d) =>
            resultButton(
              d.id,
              () => onViewChange('directors', d.id),
              <>
                <UserText className="truncate">{d.name}</UserText>
                {muted(d.position)}
              </>,
            ),
          ),
        )}
      </div>
    );
  }

  return (
    <div
      ref={wrapper}
      className="relative min-w-0 max-w-xl flex-1 max-md:order-last max-md:max-w-none max-md:basis-full"
      onFocus={() => onSearchOpenChange(true)}
      onBlur={(event) => {
        const next = event.relatedTarget;
        if (!(next instanceof Node) || !wrapper.current?.contains(next)) onSearchOpenChange(false);
      }}
    >
      <input
        type="text"
        className="pe-10"
        value={searchTerm}
        placeholder={t('app.searchPlaceholder')}
        role="combobox"
        aria-autocomplete="list"
        aria-expanded={listShown}
        aria-controls="global-search-results"
        onChange={(event) => {
          onSearchTermChange(event.target.value);
          // The focus may already be here after a choice closed the panel.
          onSearchOpenChange(true);
        }}
        onKeyDown={onKeyDown}
        data-global-search
      />
      <Search
        size={16}
        className="pointer-events-none absolute inset-e-3 top-1/2 -translate-y-1/2 text-muted-foreground"
      />
      {searchOpen && (
        <div
          id="global-search-results"
          role={listShown ? 'listbox' : undefined}
          className="absolute inset-x-0 top-full z-50 mt-2 max-h-[400px] overflow-y-auto rounded-xl border border-border bg-card shadow-lg animate-fadeIn"
          // Keeps the focus where it is while a result is pressed, so the panel stays open
          // until the click chooses it.
          onMouseDown={(event) => event.preventDefault()}
        >
          {content}
        </div>
      )}
      <p role="status" className="sr-only" data-search-status>
        {told}
      </p>
    </div>
  );
}

interface HeaderProps extends LayoutProps {
  narrow: boolean;
  menuOpen: boolean;
  onMenuOpen: () => void;
  menuButton: RefObject<HTMLButtonElement | null>;
}

function Header({ narrow, menuOpen, onMenuOpen, menuButton, ...layout }: HeaderProps) {
  const { view, onViewChange, corporations, hasPassword, onLock, dark, onDarkChange } = layout;
  const { t } = useTranslation();
  const active = view === 'corporations';
  const switcherButton = useRef<HTMLButtonElement>(null);
  return (
    // On a narrow page the header's controls wrap: the search takes a row of its own.
    <header className="relative flex shrink-0 items-center gap-2 border-b border-border bg-card px-4 max-md:flex-wrap max-md:py-2 md:h-16 md:gap-3 lg:px-6">
      {narrow && (
        <button
          ref={menuButton}
          type="button"
          className="shrink-0 rounded-lg p-2 text-muted-foreground hover:bg-muted hover:text-foreground"
          title={t('app.mainMenu')}
          aria-label={t('app.mainMenu')}
          aria-expanded={menuOpen}
          aria-controls="sidebar"
          onClick={onMenuOpen}
          data-menu-button
        >
          <Menu size={18} />
        </button>
      )}
      <button
        type="button"
        className={`flex shrink-0 items-center gap-2 rounded-lg px-3 py-2 text-sm font-medium transition-colors ${
          active
            ? 'bg-primary text-white shadow-sm'
            : 'bg-blue-50 text-blue-700 hover:bg-blue-100 dark:bg-blue-500/15 dark:text-blue-300 dark:hover:bg-blue-500/25'
        }`}
        title={t('nav.corporations')}
        onClick={() => onViewChange('corporations')}
        data-corporations-button
      >
        <Building2 size={16} />
        <span className="hidden xl:inline">{t('nav.corporations')}</span>
        <span
          className={`rounded-full px-1.5 py-px text-[11px] font-semibold ${active ? 'bg-white/20' : 'bg-blue-100 dark:bg-blue-500/25'}`}
          data-corporation-count
        >
          {corporations.length}
        </span>
      </button>
      <div className="h-6 w-px shrink-0 bg-border max-md:hidden" />
      <CorporationSwitcher {...layout} button={switcherButton} />
      <GlobalSearch {...layout} switcherButton={switcherButton} />
      <div className="flex shrink-0 items-center gap-1 md:ms-auto">
        {hasPassword() && (
          <button
            type="button"
            className="rounded-lg p-2 text-muted-foreground hover:bg-muted hover:text-foreground"
            title={t('app.lockApp')}
            aria-label={t('app.lockApp')}
            onClick={onLock}
            data-lock-button
          >
            <Lock size={18} />
          </button>
        )}
        <button
          type="button"
          className="rounded-lg p-2 text-muted-foreground hover:bg-muted hover:text-foreground"
          title={dark ? t('app.lightMode') : t('app.darkMode')}
          aria-label={dark ? t('app.lightMode') : t('app.darkMode')}
          onClick={() => onDarkChange(!dark)}
          data-theme-toggle
        >
          {dark ? <Sun size={18} /> : <Moon size={18} />}
        </button>
      </div>
    </header>
  );
}

export function Layout(props: LayoutProps) {
  const narrow = useNarrowPage();
  const [menuOpen, setMenuOpen] = useState(false);
  const menuButton = useRef<HTMLButtonElement>(null);
  const closeMenu = (returnFocus: boolean) => {
    setMenuOpen(false);
    if (returnFocus && menuButton.current) focusInView(menuButton.current);
  };
  return (
    // On a short page the header scrolls away with the screen: the whole frame scrolls, not the main area.
    <div className="flex h-screen overflow-hidden bg-background text-foreground short:overflow-y-auto">
      {narrow && menuOpen && (
        <div className="fixed inset-0 z-40 bg-slate-900/50" aria-hidden="true" onClick={() => closeMenu(false)} />
      )}
      <Sidebar {...props} narrow={narrow} menuOpen={menuOpen} onMenuClose={closeMenu} />
      <div className="flex min-w-0 flex-1 flex-col">
        <Header
          {...props}
          narrow={narrow}
          menuOpen={menuOpen}
          onMenuOpen={() => setMenuOpen(true)}
          menuButton={menuButton}
        />
        {/* Takes the focus, out of the Tab order, where no control is left to take it (a dialog closed
            with nothing to go back to, a screen drawn without a control). */}
        <main tabIndex={-1} className="flex-1 overflow-y-auto p-4 outline-none short:overflow-visible md:p-6 lg:p-8">
          <div className="mx-auto max-w-6xl">{props.children}</div>
        </main>
      </div>
    </div>
  );
}
