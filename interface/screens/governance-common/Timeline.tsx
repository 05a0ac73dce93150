// The year and month accordions of the meetings and resolutions screens.
import { Calendar, ChevronDown } from 'lucide-react';
import type { ReactNode } from 'react';

import { monthName } from './locale';
import type { OpenSections, YearGroup } from './timeline';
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
}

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
}: TimelineProps<T>) {
  const look = ACCENTS[accent];
  return (
    <div className="space-y-4">
      {groups.map((group) => {
        const yearOpen = open.years.has(group.key);
        const yearLabel = group.year === null ? UNDATED_LABEL : String(group.year);
        return (
          <section
            key={group.key}
            data-year={yearLabel}
            className="overflow-hidden rounded-xl border border-slate-200 bg-white shadow-sm dark:border-slate-700 dark:bg-slate-900"
          >
            <button
              type="button"
              aria-expanded={yearOpen}
              onClick={() => onToggleYear(group.key)}
              className="flex w-full items-center gap-4 px-5 py-4 text-left transition hover:bg-slate-50 dark:hover:bg-slate-800/60"
            >
              <span className={`rounded-lg px-2.5 py-1 text-xs font-bold ${look.yearBadge}`}>{yearLabel}</span>
              <span className="flex-1">
                <span className="block text-base font-semibold text-slate-900 dark:text-slate-100">{yearLabel}</span>
                <span className="block text-xs text-slate-500 dark:text-slate-400">{yearCountText(group.count)}</span>
              </span>
              <ChevronDown className={`h-5 w-5 text-slate-400 transition-transform ${yearOpen ? 'rotate-180' : ''}`} />
            </button>
            {yearOpen ? (
              <div className="space-y-2 border-t border-slate-100 px-4 py-3 dark:border-slate-800">
                {group.months.map((month) => {
                  const monthOpen = open.months.has(month.key);
                  const name =
                    month.year === null || month.month === null
                      ? UNDATED_LABEL
                      : monthName(locale, month.year, month.month);
                  return (
                    <div
                      key={month.key}
                      data-month={name}
                      className="rounded-lg border border-slate-100 dark:border-slate-800"
                    >
                      <button
                        type="button"
                        aria-expanded={monthOpen}
                        onClick={() => onToggleMonth(month.key)}
                        className="flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-left transition hover:bg-slate-50 dark:hover:bg-slate-800/60"
                      >
                        <span
                          className={`w-10 rounded-md py-1 text-center text-[11px] font-semibold ${look.monthBadge}`}
                        >
                          {name.slice(0, 3)}
                        </span>
                        <span className="flex-1 text-sm font-medium text-slate-800 dark:text-slate-200">{name}</span>
                        <span className={`rounded-full px-2 py-0.5 text-xs font-semibold ${look.pill}`}>
                          {month.items.length}
                        </span>
                        <ChevronDown
                          className={`h-4 w-4 text-slate-400 transition-transform ${monthOpen ? 'rotate-180' : ''}`}
                        />
                      </button>
                      {monthOpen ? (
                        <ul className="divide-y divide-slate-100 border-t border-slate-100 dark:divide-slate-800 dark:border-slate-800">
                          {month.items.map((item) => (
                            <li key={itemKey(item)} {...{ [RECORD_ROW_ATTRIBUTE]: itemKey(item) }}>
                              {renderItem(item)}
                            </li>
                          ))}
                        </ul>
                      ) : null}
                    </div>
                  );
                })}
              </div>
            ) : null}
          </section>
        );
      })}
    </div>
  );
}
