// The overview of the selected corporation, drawn from the lists the root holds: four
// counters, the recent audit entries, the latest meetings and the resolutions by status.
import { Activity, BookOpen, Building2, Calendar, Clock, FileText, type LucideIcon } from 'lucide-react';
import type { ParseKeys } from 'i18next';
import type { ReactNode } from 'react';
import { useTranslation } from '../i18n';

import type { AuditLog, Corporation, Meeting, Resolution } from '../data-access/types';
import { ForwardArrow, UserText, useScrollRegion } from './ui';
import { dateFormat, parseLocalDate } from './utils';

export interface DashboardViewProps {
  corporations: Corporation[];
  meetings: Meeting[];
  resolutions: Resolution[];
  auditLogs: AuditLog[];
  selectedCorporationId: string;
  onViewMeetings: () => void;
}

const RECENT_MEETINGS = 4;

// Dot, badge background and badge text, light and dark.
const TONES = {
  emerald: {
    dot: 'bg-emerald-500',
    badge: 'bg-emerald-100 text-emerald-700 dark:bg-emerald-500/20 dark:text-emerald-400',
  },
  blue: { dot: 'bg-blue-500', badge: 'bg-blue-100 text-blue-700 dark:bg-blue-500/20 dark:text-blue-400' },
  red: { dot: 'bg-red-500', badge: 'bg-red-100 text-red-700 dark:bg-red-500/20 dark:text-red-400' },
  amber: { dot: 'bg-amber-500', badge: 'bg-amber-100 text-amber-700 dark:bg-amber-500/20 dark:text-amber-400' },
  grey: { dot: 'bg-gray-400', badge: 'bg-gray-100 text-gray-700 dark:bg-gray-500/20 dark:text-gray-400' },
} as const;
type Tone = keyof typeof TONES;

const ACTION_TONES: Record<string, Tone> = { CREATE: 'emerald', UPDATE: 'blue', DELETE: 'red' };

const STATUS_ROWS: { status: string; labelKey: ParseKeys; tone: Tone; bar: string }[] = [
  { status: 'Approved', labelKey: 'dashboard.status.approved', tone: 'emerald', bar: 'bg-emerald-500' },
  { status: 'Pending', labelKey: 'resolutions.pending', tone: 'amber', bar: 'bg-amber-500' },
  { status: 'Executed', labelKey: 'dashboard.status.executed', tone: 'blue', bar: 'bg-blue-500' },
  { status: 'Rejected', labelKey: 'resolutions.rejected', tone: 'red', bar: 'bg-red-500' },
];

const COUNTER_COLOURS = {
  orange: { bar: 'bg-orange-500', icon: 'bg-orange-500/10 text-orange-600 dark:text-orange-400' },
  emerald: { bar: 'bg-emerald-500', icon: 'bg-emerald-500/10 text-emerald-600 dark:text-emerald-400' },
  violet: { bar: 'bg-violet-500', icon: 'bg-violet-500/10 text-violet-600 dark:text-violet-400' },
  amber: { bar: 'bg-amber-500', icon: 'bg-amber-500/10 text-amber-600 dark:text-amber-400' },
} as const;

// Bars are whole per cents, halves rounded up.
export function statusPercent(count: number, total: number): number {
  return total === 0 ? 0 : Math.round((count / total) * 100);
}

function Counter({
  label,
  value,
  icon: Icon,
  colour,
}: {
  label: string;
  value: number;
  icon: LucideIcon;
  colour: keyof typeof COUNTER_COLOURS;
}) {
  const tones = COUNTER_COLOURS[colour];
  return (
    <div className="card relative overflow-hidden p-5" data-counter>
      <div className={`absolute inset-x-0 top-0 h-1 ${tones.bar}`} />
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="truncate text-sm font-medium">{label}</p>
          <p className="mt-2 text-3xl font-bold tracking-tight text-foreground" data-counter-value>
            {value}
          </p>
        </div>
        <div className={`flex h-11 w-11 shrink-0 items-center justify-center rounded-xl ${tones.icon}`}>
          <Icon size={22} />
        </div>
      </div>
    </div>
  );
}

function PanelTitle({ icon: Icon, title, children }: { icon: LucideIcon; title: string; children?: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3 border-b border-border/60 px-5 py-4">
      <h2 className="flex items-center gap-2 text-base">
        <Icon size={18} className="text-muted-foreground" />
        {title}
      </h2>
      {children}
    </div>
  );
}

function EmptyPanel({ icon: Icon, text, hint }: { icon: LucideIcon; text: string; hint?: string }) {
  return (
    <div className="flex flex-col items-center justify-center px-5 py-12 text-center">
      <Icon size={36} className="mb-3 text-muted-foreground opacity-30" />
      <p className="text-sm font-medium">{text}</p>
      {hint && <p className="mt-1 text-xs">{hint}</p>}
    </div>
  );
}

export function DashboardView({
  corporations,
  meetings,
  resolutions,
  auditLogs,
  selectedCorporationId,
  onViewMeetings,
}: DashboardViewProps) {
  const { t, i18n } = useTranslation();
  const activityBox = useScrollRegion({ 'aria-label': t('dashboard.recentActivity') });
  const locale = i18n.resolvedLanguage ?? i18n.language;

  const corporationMeetings = meetings.filter((m) => m.corporationId === selectedCorporationId);
  const corporationResolutions = resolutions.filter((r) => r.corporationId === selectedCorporationId);
  const pending = corporationResolutions.filter((r) => r.status === 'Pending').length;
  const selected = corporations.find((c) => c.id === selectedCorporationId);

  const actionLabel = (action: string) => {
    const lower = action.toLowerCase();
    // Actions without a translated label (the restore's MIGRATE) read as the action itself.
    return t(`common.${lower}`, { defaultValue: lower.charAt(0).toUpperCase() + lower.slice(1) });
  };
  const timeOf = (timestamp: string) => {
    const moment = new Date(timestamp);
    if (Number.isNaN(moment.getTime())) return timestamp;
    const day = dateFormat(locale, { month: 'short', day: 'numeric' }).format(moment);
    const time = dateFormat(locale, { hour: '2-digit', minute: '2-digit' }).format(moment);
    return `${day} ${time}`;
  };
  const meetingDate = (date: string) => {
    const day = parseLocalDate(date);
    return Number.isNaN(day.getTime())
      ? date
      : dateFormat(locale, { month: 'short', day: 'numeric', year: 'numeric' }).format(day);
  };

  return (
    <div className="space-y-6 animate-fadeIn" data-screen="dashboard">
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <p className="text-sm">{t('dashboard.welcomeBack')}</p>
          <h1 className="text-3xl">{t('dashboard.title')}</h1>
        </div>
        {selected && (
          <div className="min-w-0 text-end" data-viewing>
            <p className="text-[11px] font-semibold uppercase tracking-wider">{t('dashboard.viewing')}</p>
            <p className="truncate text-xl font-bold text-foreground">
              <UserText>{selected.name}</UserText>
            </p>
          </div>
        )}
      </div>

      <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
        <Counter label={t('nav.corporations')} value={corporations.length} icon={Building2} colour="orange" />
        <Counter label={t('nav.meetings')} value={corporationMeetings.length} icon={FileText} colour="emerald" />
        <Counter label={t('nav.resolutions')} value={corporationResolutions.length} icon={BookOpen} colour="violet" />
        <Counter label={t('resolutions.pending')} value={pending} icon={Clock} colour="amber" />
      </div>

      <div className="grid grid-cols-1 gap-6 lg:grid-cols-5">
        <section className="card overflow-hidden lg:col-span-3" data-panel="activity">
          <PanelTitle icon={Activity} title={t('dashboard.recentActivity')}>
            <span className="text-xs text-muted-foreground">
              {t('dashboard.activityCount', { count: auditLogs.length })}
            </span>
          </PanelTitle>
          {auditLogs.length === 0 ? (
            <EmptyPanel icon={Activity} text={t('dashboard.noActivity')} hint={t('dashboard.activityHint')} />
          ) : (
            <div
              {...activityBox}
              className="h-[480px] overflow-y-auto p-2 focus-visible:-outline-offset-2"
              data-activity-list
            >
              <ul>
                {auditLogs.map((entry, index) => {
                  const tone = TONES[ACTION_TONES[entry.action] ?? 'grey'];
                  const label = actionLabel(entry.action);
                  return (
                    <li
                      key={entry.id}
                      className={`flex items-center gap-3 rounded-lg px-3 py-2.5 text-sm ${index === 0 ? 'bg-muted/60' : 'hover:bg-muted/40'}`}
                      data-activity
                    >
                      <span className={`h-2 w-2 shrink-0 rounded-full ${tone.dot}`} />
                      <span
                        className="flex min-w-0 flex-1 items-center gap-2"
                        title={`${label} ${entry.entity}: ${entry.details}`}
                      >
                        <span className={`shrink-0 rounded-md px-2 py-0.5 text-[11px] font-semibold ${tone.badge}`}>
                          {label}
                        </span>
                        <span className="shrink-0 font-medium text-foreground">{entry.entity}</span>
                        <span className="truncate text-muted-foreground">
                          <UserText>{entry.details}</UserText>
                        </span>
                      </span>
                      <span className="shrink-0 text-xs tabular-nums text-muted-foreground">
                        {timeOf(entry.timestamp)}
                      </span>
                    </li>
                  );
                })}
              </ul>
            </div>
          )}
        </section>

        <div className="space-y-6 lg:col-span-2">
          <section className="card overflow-hidden" data-panel="meetings">
            <PanelTitle icon={Calendar} title={t('dashboard.recentMeetings')}>
              {corporationMeetings.length > 0 && (
                <button
                  type="button"
                  className="flex items-center gap-1 rounded-md px-2 py-1 text-xs font-medium text-blue-600 hover:bg-blue-50 dark:text-blue-400 dark:hover:bg-blue-500/10"
                  onClick={onViewMeetings}
                  data-view-all
                >
                  {t('dashboard.viewAll')} <ForwardArrow aria-hidden="true" size={14} />
                </button>
              )}
            </PanelTitle>
            {corporationMeetings.length === 0 ? (
              <EmptyPanel icon={FileText} text={t('meetings.noMeetings')} />
            ) : (
              <ul className="divide-y divide-border/60">
                {corporationMeetings.slice(0, RECENT_MEETINGS).map((meeting) => (
                  <li key={meeting.id} className="flex items-center gap-3 px-5 py-3" data-recent-meeting>
                    <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-emerald-500/10 text-emerald-600 dark:text-emerald-400">
                      <FileText size={16} />
                    </div>
                    <div className="min-w-0">
                      <p className="truncate text-sm font-medium text-foreground">
                        {meeting.attendees === '' ? (
                          t('dashboard.boardMeeting')
                        ) : (
                          <UserText>{meeting.attendees}</UserText>
                        )}
                      </p>
                      <p className="text-xs">{meetingDate(meeting.date)}</p>
                    </div>
                  </li>
                ))}
              </ul>
            )}
          </section>

          <section className="card overflow-hidden" data-panel="resolutions">
            <PanelTitle icon={BookOpen} title={t('dashboard.resolutionStatus')} />
            {corporationResolutions.length === 0 ? (
              <EmptyPanel icon={BookOpen} text={t('resolutions.noResolutions')} />
            ) : (
              <div className="space-y-4 px-5 py-4">
                {STATUS_ROWS.map(({ status, labelKey, tone, bar }) => {
                  const count = corporationResolutions.filter((r) => r.status === status).length;
                  if (count === 0) return null;
                  const percent = statusPercent(count, corporationResolutions.length);
                  return (
                    <div key={status} data-status-row={status}>
                      <div className="mb-1.5 flex items-center justify-between">
                        <span className={`rounded-md px-2 py-0.5 text-xs font-semibold ${TONES[tone].badge}`}>
                          {t(labelKey)}
                        </span>
                        <span className="text-sm font-bold text-foreground">{count}</span>
                      </div>
                      <div className="h-1.5 overflow-hidden rounded-full bg-muted">
                        <div
                          className={`h-full rounded-full ${bar} transition-[width] duration-500`}
                          style={{ width: `${percent}%` }}
                          data-status-bar
                        />
                      </div>
                    </div>
                  );
                })}
              </div>
            )}
          </section>
        </div>
      </div>
    </div>
  );
}
