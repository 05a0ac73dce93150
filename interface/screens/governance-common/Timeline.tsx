// The year and month accordions of the meetings and resolutions screens.
import { Calendar, ChevronDown } from 'lucide-react';
import { useMemo, type Dispatch, type ReactNode, type SetStateAction } from 'react';

import { useTranslation } from '../../i18n';

import { useRevealRow, useVirtualRows } from '../../shell/ui/virtualRows';

import { monthName } from './locale';
import { allSections, toggled, type MonthGroup, type OpenSections, type YearGroup } from './timeline';
import { RECORD_ROW_ATTRIBUTE } from './useRevealRecord';

type Accent = 'emerald' | 'violet';

const ACCENTS: Record<Accent, { yearBadge: string; monthBadge: string; pill: string }> = {
  emerald: {
    yearBadge: 'bg-emerald-100 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300',
    monthBadge: 'bg-emerald-50 text-emerald-700 dark:bg-emerald-500/10 dark:text-emerald-300',
    pill: 'bg-emerald-100 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300',
  },
  violet: {
    yearBadge: 'bg-violet-100 text-violet-700 dark:bg-violet-500/15 dark:text-violet-300',
    monthBadge: 'bg-violet-50 text-violet-700 dark:bg-violet-500/10 dark:text-violet-300',
    pill: 'bg-violet-100 text-violet-700 dark:bg-violet-500/15 dark:text-violet-300',
  },
};

// Shown for records whose stored date reads as no day.
const UNDATED_LABEL = '—';

interface ToolbarProps {
  yearCountText: string;
  expandAllText: string;
  collapseAllText: string;
  onExpandAll: () => void;
  onCollapseAll: () => void;
  extra?: ReactNode;
}

export function TimelineToolbar({
  yearCountText,
  expandAllText,
  collapseAllText,
  onExpandAll,
  onCollapseAll,
  extra,
}: ToolbarProps) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 px-1">
      <div className="flex items-center gap-2 text-sm text-slate-500 dark:text-slate-400">
        <Calendar className="h-4 w-4" />
        <span>{yearCountText}</span>
        {extra}
      </div>
      <div className="flex items-center gap-2 text-sm">
        <button
          type="button"
          onClick={onExpandAll}
          className="font-medium text-slate-600 hover:text-slate-900 dark:text-slate-300 dark:hover:text-white"
        >
          {expandAllText}
        </button>
        <span className="h-4 w-px bg-slate-300 dark:bg-slate-600" aria-hidden="true" />
        <button
          type="button"
          onClick={onCollapseAll}
          className="font-medium text-slate-600 hover:text-slate-900 dark:text-slate-300 dark:hover:text-white"
        >
          {collapseAllText}
        </button>
      </div>
    </div>
  );
}

interface TimelineProps<T> {
  groups: YearGroup<T>[];
  open: OpenSections;
  onToggleYear: (key: string) => void;
  onToggleMonth: (key: string) => void;
  locale: string | undefined;
  accent: Accent;
  yearCountText: (count: number) => string;
  itemKey: (item: T) => string;
  renderItem: (item: T) => ReactNode;
  // A record to scroll into view once its sections are open; `onRevealed` when it is.
  revealItem?: string | null;
  onRevealed?: () => void;
}

// One line of the accordions: a year's head, a month's head or a record. The open sections are
// laid out as one flat list so that only the lines in view are drawn; each line draws its part
// of the year's card and the month's box around it.
type Line<T> =
  | { kind: 'year'; key: string; group: YearGroup<T>; first: boolean; closesYear: boolean }
  | { kind: 'month'; key: string; month: MonthGroup<T>; opensMonth: boolean; closesYear: boolean; closesMonth: boolean }
  | { kind: 'item'; key: string; item: T; closesMonth: boolean; closesYear: boolean };

function timelineLines<T>(groups: YearGroup<T>[], open: OpenSections, itemKey: (item: T) => string): Line<T>[] {
  const lines: Line<T>[] = [];
  groups.forEach((group, groupIndex) => {
    const yearOpen = open.years.has(group.key);
    lines.push({ kind: 'year', key: `y:${group.key}`, group, first: groupIndex === 0, closesYear: !yearOpen });
    if (!yearOpen) return;
    group.months.forEach((month, monthIndex) => {
      const lastMonth = monthIndex === group.months.length - 1;
      const monthOpen = open.months.has(month.key);
      lines.push({
        kind: 'month',
        key: `m:${month.key}`,
        month,
        opensMonth: monthOpen,
        closesMonth: !monthOpen,
        closesYear: lastMonth && !monthOpen,
      });
      if (!monthOpen) return;
      month.items.forEach((item, itemIndex) => {
        const lastItem = itemIndex === month.items.length - 1;
        lines.push({
          kind: 'item',
          key: `i:${itemKey(item)}`,
          item,
          closesMonth: lastItem,
          closesYear: lastItem && lastMonth,
        });
      });
    });
  });
  return lines;
}

const yearCardSides = 'border-x border-slate-200 bg-white dark:border-slate-700 dark:bg-slate-900';
const monthBoxSides = 'border-x border-slate-100 dark:border-slate-800';

export function Timeline<T>({
  groups,
  open,
  onToggleYear,
  onToggleMonth,
  locale,
  accent,
  yearCountText,
  itemKey,
  renderItem,
  revealItem = null,
  onRevealed,
}: TimelineProps<T>) {
  const look = ACCENTS[accent];
  const lines = useMemo(() => timelineLines(groups, open, itemKey), [groups, open, itemKey]);
  const virtualRows = useVirtualRows<HTMLUListElement>({
    count: lines.length,
    estimateSize: (index) => (lines[index].kind === 'year' ? 90 : 60),
    rowKey: (index) => lines[index].key,
  });
  const { listRef, rows, before, after, listProps } = virtualRows;

  useRevealRow(
    revealItem,
    lines.findIndex((line) => line.key === `i:${revealItem}`),
    () => listRef.current?.querySelector<HTMLElement>(`[${RECORD_ROW_ATTRIBUTE}="${CSS.escape(revealItem ?? '')}"]`),
    virtualRows,
    onRevealed,
  );

  const yearFoot = (line: Line<T>) =>
    line.closesYear ? 'rounded-b-xl border-b border-slate-200 pb-3 shadow-sm dark:border-slate-700' : '';
  const monthName_ = (month: MonthGroup<T>) =>
    month.year === null || month.month === null ? UNDATED_LABEL : monthName(locale, month.year, month.month);

  const draw = (line: Line<T>) => {
    if (line.kind === 'year') {
      const { group } = line;
      const yearOpen = !line.closesYear;
      const yearLabel = group.year === null ? UNDATED_LABEL : String(group.year);
      return (
        <div className={line.first ? '' : 'pt-4'} data-year={yearLabel}>
          <div
            className={`overflow-hidden rounded-t-xl border-t ${yearCardSides} ${
              yearOpen ? 'border-b border-b-slate-100 dark:border-b-slate-800' : 'rounded-b-xl border-b shadow-sm'
            }`}
          >
            <button
              type="button"
              data-row-focus
              aria-expanded={yearOpen}
              onClick={() => onToggleYear(group.key)}
              className="flex w-full items-center gap-4 px-5 py-4 text-start transition hover:bg-slate-50 dark:hover:bg-slate-800/60"
            >
              <span className={`rounded-lg px-2.5 py-1 text-xs font-bold ${look.yearBadge}`}>{yearLabel}</span>
              <span className="flex-1">
                <span className="block text-base font-semibold text-slate-900 dark:text-slate-100">{yearLabel}</span>
                <span className="block text-xs text-slate-500 dark:text-slate-400">{yearCountText(group.count)}</span>
              </span>
              <ChevronDown className={`h-5 w-5 text-slate-400 transition-transform ${yearOpen ? 'rotate-180' : ''}`} />
            </button>
          </div>
        </div>
      );
    }
    if (line.kind === 'month') {
      const { month } = line;
      const name = monthName_(month);
      return (
        <div className={`${yearCardSides} px-4 pt-3 ${yearFoot(line)}`} data-month={name}>
          <div className={`rounded-t-lg border-t ${monthBoxSides} ${line.closesMonth ? 'rounded-b-lg border-b' : ''}`}>
            <button
              type="button"
              data-row-focus
              aria-expanded={line.opensMonth}
              onClick={() => onToggleMonth(month.key)}
              className="flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-start transition hover:bg-slate-50 dark:hover:bg-slate-800/60"
            >
              <span className={`w-10 rounded-md py-1 text-center text-[11px] font-semibold ${look.monthBadge}`}>
                {name.slice(0, 3)}
              </span>
              <span className="flex-1 text-sm font-medium text-slate-800 dark:text-slate-200">{name}</span>
              <span className={`rounded-full px-2 py-0.5 text-xs font-semibold ${look.pill}`}>
                {month.items.length}
              </span>
              <ChevronDown
                className={`h-4 w-4 text-slate-400 transition-transform ${line.opensMonth ? 'rotate-180' : ''}`}
              />
            </button>
          </div>
        </div>
      );
    }
    return (
      <div className={`${yearCardSides} px-4 ${yearFoot(line)}`}>
        <div
          tabIndex={-1}
          data-row-focus
          {...{ [RECORD_ROW_ATTRIBUTE]: itemKey(line.item) }}
          className={`border-t border-slate-100 outline-offset-[-2px] dark:border-slate-800 ${monthBoxSides} ${
            line.closesMonth ? 'rounded-b-lg border-b' : ''
          }`}
        >
          {renderItem(line.item)}
        </div>
      </div>
    );
  };

  return (
    <ul ref={listRef} {...listProps} style={{ paddingTop: before, paddingBottom: after }}>
      {rows.map((row) => (
        <li key={row.key} {...row.props} style={row.style}>
          {draw(lines[row.index])}
        </li>
      ))}
    </ul>
  );
}

// The toolbar (count of years, expand and collapse all) above the accordions, both driven by
// the screen's open sections.
export function TimelineWithToolbar<T>({
  setOpen,
  toolbarExtra,
  ...timeline
}: Omit<TimelineProps<T>, 'onToggleYear' | 'onToggleMonth'> & {
  setOpen: Dispatch<SetStateAction<OpenSections>>;
  toolbarExtra?: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <div className="space-y-3">
      <TimelineToolbar
        yearCountText={t('meetings.yearCount', { count: timeline.groups.length })}
        expandAllText={t('common.expandAll')}
        collapseAllText={t('common.collapseAll')}
        onExpandAll={() => setOpen(allSections(timeline.groups))}
        onCollapseAll={() => setOpen({ years: new Set(), months: new Set() })}
        extra={toolbarExtra}
      />
      <Timeline
        {...timeline}
        onToggleYear={(key) => setOpen((o) => ({ ...o, years: toggled(o.years, key) }))}
        onToggleMonth={(key) => setOpen((o) => ({ ...o, months: toggled(o.months, key) }))}
      />
    </div>
  );
}
