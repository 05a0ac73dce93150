// The meeting minutes of the selected corporation: accordions by year and month, a form to
// record or edit a meeting, a details dialog, and PDF exports of the list or one meeting.
import { Calendar, Download, Eye, FileText, Pencil, Plus, Trash, Users } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { api } from '../../data-access/api';
import type { Corporation, CreateMeetingInput, Meeting } from '../../data-access/types';
import { useTranslation } from '../../i18n';
import { useRecordForm, useReportExport } from '../recordForm';
import { confirmAndDelete } from '../recordWrites';
import { errorMessageOr, FormError, ModalFrame, Spinner } from '../../shell/ui';
import { formatLocale, longDateWithWeekday } from '../governance-common/locale';
import { fieldClass, iconButtonClass, labelClass, secondaryButtonClass } from '../governance-common/styles';
import { Timeline, TimelineToolbar } from '../governance-common/Timeline';
import { useRevealRecord, type RevealRequest } from '../governance-common/useRevealRecord';
import {
  allSections,
  currentSections,
  dayOfMonth,
  groupByYearMonth,
  matchesSearch,
  sortNewestFirst,
  toggled,
  type OpenSections,
} from '../governance-common/timeline';
import { attendeeCount, meetingFileName, meetingRowTitle, meetingsFileName } from './meetingText';

export interface MeetingsViewProps {
  meetings: Meeting[];
  setMeetings: () => Promise<void>;
  corporations: Corporation[];
  selectedCorporationId: string | null;
  searchTerm: string;
  // A record chosen in the header's search, to be shown open.
  reveal?: RevealRequest | null;
}

interface MeetingForm {
  date: string;
  attendees: string;
  summary: string;
}

const EMPTY_FORM: MeetingForm = { date: '', attendees: '', summary: '' };

const primaryButtonClass =
  'inline-flex items-center gap-2 rounded-lg bg-[hsl(var(--accent-meetings,142_71%_38%))] px-4 py-2 text-sm font-medium text-white shadow-sm transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-50 dark:text-slate-900';

export function MeetingsView({
  meetings,
  setMeetings,
  corporations,
  selectedCorporationId,
  searchTerm,
  reveal,
}: MeetingsViewProps) {
  const { t, i18n } = useTranslation();
  const locale = formatLocale(i18n.resolvedLanguage ?? i18n.language);

  const meetingForm = useRecordForm<MeetingForm>(EMPTY_FORM);
  const { values: form, editingId, saving } = meetingForm;
  const [shown, setShown] = useState<Meeting | null>(null);
  const [open, setOpen] = useState<OpenSections>(() => ({ years: new Set(), months: new Set() }));
  const [listExporting, exportReport] = useReportExport(t('meetings.errors.exportFailed'));
  const [singleExporting, exportSingle] = useReportExport(t('meetings.errors.exportFailed'));

  const corporation = corporations.find((c) => c.id === selectedCorporationId);
  const corporationMeetings = useMemo(
    () => meetings.filter((m) => m.corporationId === selectedCorporationId),
    [meetings, selectedCorporationId],
  );
  const groups = useMemo(() => {
    const found = corporationMeetings.filter((m) => matchesSearch(m, searchTerm, [m.attendees, m.summary]));
    return groupByYearMonth(sortNewestFirst(found));
  }, [corporationMeetings, searchTerm]);

  // On first showing and on every change of corporation: open the current year and month when
  // the corporation has meetings in the list held at that moment; otherwise leave them.
  const heldMeetings = useRef(corporationMeetings);
  useLayoutEffect(() => {
    heldMeetings.current = corporationMeetings;
  });
  useEffect(() => {
    meetingForm.close();
    setShown(null);
    if (heldMeetings.current.length > 0) setOpen(currentSections());
  }, [selectedCorporationId]);
  useRevealRecord(reveal, corporationMeetings, setOpen);

  const closeForm = meetingForm.close;
  const openRecord = () => meetingForm.open();
  const openEdit = (meeting: Meeting) => {
    meetingForm.open({ date: meeting.date, attendees: meeting.attendees, summary: meeting.summary }, meeting.id);
    setShown(null);
  };

  const save = async () => {
    if (saving || !selectedCorporationId) return;
    if (form.date.trim() === '') {
      meetingForm.setError(t('meetings.errors.dateRequired'));
      return;
    }
    const payload: CreateMeetingInput = {
      corporationId: selectedCorporationId,
      date: form.date,
      attendees: form.attendees,
      summary: form.summary,
    };
    await meetingForm.save(
      () => api.meetings.create(payload),
      (id) => api.meetings.update(id, payload),
      setMeetings,
      (error) => errorMessageOr(error, t('meetings.errors.saveFailed')),
    );
  };

  const remove = (meeting: Meeting) =>
    confirmAndDelete(
      t('meetings.deleteConfirm'),
      () => api.meetings.delete(meeting.id),
      setMeetings,
      t('meetings.errors.deleteFailed'),
    );

  const exportList = () =>
    corporation &&
    exportReport('buildMeetingsPdf', [corporationMeetings, corporation], meetingsFileName(corporation.name));

  const exportOne = (meeting: Meeting) =>
    corporation && exportSingle('buildMeetingPdf', [meeting, corporation], meetingFileName(meeting.date));

  const renderRow = (meeting: Meeting) => (
    <div className="group flex items-center gap-4 px-4 py-3 transition hover:bg-slate-50 dark:hover:bg-slate-800/50">
      <div className="flex h-11 w-11 shrink-0 items-center justify-center rounded-lg border border-slate-200 bg-slate-50 text-base font-semibold text-slate-700 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200">
        {dayOfMonth(meeting.date)}
      </div>
      <FileText className="h-5 w-5 shrink-0 text-emerald-600 dark:text-emerald-400" />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium text-slate-900 dark:text-slate-100" data-role="meeting-title">
          {meetingRowTitle(meeting.summary, t('meetings.title'))}
        </p>
        {meeting.attendees !== '' ? (
          <div className="mt-1 flex items-center gap-2">
            <span className="shrink-0 rounded-full bg-emerald-50 px-2 py-0.5 text-xs font-medium text-emerald-700 dark:bg-emerald-500/10 dark:text-emerald-300">
              {t('meetings.attendeeCount', { count: attendeeCount(meeting.attendees) })}
            </span>
            <span className="max-w-[200px] truncate text-xs text-slate-500 dark:text-slate-400">
              {meeting.attendees}
            </span>
          </div>
        ) : null}
      </div>
      <div className="flex shrink-0 items-center gap-1">
        <button
          type="button"
          title={t('common.view')}
          aria-label={t('common.view')}
          className={iconButtonClass}
          onClick={() => setShown(meeting)}
        >
          <Eye className="h-4 w-4" />
        </button>
        <button
          type="button"
          title={t('common.edit')}
          aria-label={t('common.edit')}
          className={iconButtonClass}
          onClick={() => openEdit(meeting)}
        >
          <Pencil className="h-4 w-4" />
        </button>
        <button
          type="button"
          title={t('common.delete')}
          aria-label={t('common.delete')}
          className={`${iconButtonClass} hover:!bg-red-50 hover:!text-red-600 dark:hover:!bg-red-500/10`}
          onClick={() => void remove(meeting)}
        >
          <Trash className="h-4 w-4" />
        </button>
      </div>
    </div>
  );

  const emptyCard = (children: ReactNode) => (
    <div className="flex flex-col items-center rounded-2xl border border-dashed border-slate-300 bg-white px-6 py-14 text-center dark:border-slate-700 dark:bg-slate-900">
      {children}
    </div>
  );

  let body: ReactNode;
  if (!selectedCorporationId) {
    body = emptyCard(
      <>
        <FileText className="mb-3 h-10 w-10 text-slate-300 dark:text-slate-600" />
        <p className="text-sm text-slate-500 dark:text-slate-400">{t('meetings.selectCorporation')}</p>
      </>,
    );
  } else if (corporationMeetings.length === 0) {
    body = emptyCard(
      <>
        <div className="mb-4 flex h-14 w-14 items-center justify-center rounded-2xl bg-emerald-50 dark:bg-emerald-500/10">
          <FileText className="h-7 w-7 text-emerald-600 dark:text-emerald-400" />
        </div>
        <h3 className="text-base font-semibold text-slate-900 dark:text-slate-100">{t('meetings.noMeetings')}</h3>
        <p className="mt-1 max-w-sm text-sm text-slate-500 dark:text-slate-400">{t('meetings.emptyDescription')}</p>
        <button type="button" className={`${primaryButtonClass} mt-5`} onClick={openRecord}>
          <Plus className="h-4 w-4" />
          {t('meetings.recordFirstMeeting')}
        </button>
      </>,
    );
  } else if (groups.length === 0) {
    body = emptyCard(<p className="text-sm text-slate-500 dark:text-slate-400">{t('meetings.noSearchResults')}</p>);
  } else {
    body = (
      <div className="space-y-3">
        <TimelineToolbar
          yearCountText={t('meetings.yearCount', { count: groups.length })}
          expandAllText={t('common.expandAll')}
          collapseAllText={t('common.collapseAll')}
          onExpandAll={() => setOpen(allSections(groups))}
          onCollapseAll={() => setOpen({ years: new Set(), months: new Set() })}
        />
        <Timeline
          groups={groups}
          open={open}
          onToggleYear={(key) => setOpen((o) => ({ ...o, years: toggled(o.years, key) }))}
          onToggleMonth={(key) => setOpen((o) => ({ ...o, months: toggled(o.months, key) }))}
          locale={locale}
          accent="emerald"
          yearCountText={(count) => t('meetings.meetingCount', { count })}
          itemKey={(m) => m.id}
          renderItem={renderRow}
        />
      </div>
    );
  }

  return (
    <div className="mx-auto max-w-6xl space-y-6 p-6" data-screen="meetings">
      <header className="flex flex-wrap items-center justify-between gap-4">
        <div className="flex items-center gap-4">
          <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-gradient-to-br from-emerald-500 to-teal-600 text-white shadow-md">
            <FileText className="h-6 w-6" />
          </div>
          <div>
            <h1 className="text-2xl font-bold text-slate-900 dark:text-slate-100">{t('meetings.title')}</h1>
            <p className="text-sm text-slate-500 dark:text-slate-400">
              {t('meetings.recorded', { count: corporationMeetings.length })}
            </p>
          </div>
        </div>
        {selectedCorporationId ? (
          <div className="flex items-center gap-3">
            <button
              type="button"
              className={secondaryButtonClass}
              disabled={listExporting || corporationMeetings.length === 0}
              onClick={() => void exportList()}
            >
              {listExporting ? <Spinner /> : <Download className="h-4 w-4" />}
              {t('meetings.exportPdf')}
            </button>
            <button type="button" className={primaryButtonClass} onClick={openRecord}>
              <Plus className="h-4 w-4" />
              {t('meetings.recordMeeting')}
            </button>
          </div>
        ) : null}
      </header>

      {body}

      {meetingForm.isOpen && selectedCorporationId ? (
        <ModalFrame
          onClose={closeForm}
          title={editingId ? t('meetings.editMeeting') : t('meetings.recordMeeting')}
          subtitle={t('meetings.formSubtitle')}
          closeLabel={t('meetings.closeForm')}
          icon={
            <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-gradient-to-br from-emerald-500 to-teal-600 text-white">
              <FileText className="h-5 w-5" />
            </div>
          }
          width="lg"
          footer={
            <>
              <button type="button" className={secondaryButtonClass} onClick={closeForm}>
                {t('common.cancel')}
              </button>
              <button type="submit" form="meeting-form" className={primaryButtonClass} disabled={saving}>
                {editingId ? t('meetings.saveChanges') : t('meetings.recordMeeting')}
              </button>
            </>
          }
        >
          <form
            id="meeting-form"
            noValidate
            onSubmit={(event) => {
              event.preventDefault();
              void save();
            }}
            className="space-y-4"
          >
            <FormError text={meetingForm.error} />
            <div>
              <label htmlFor="meeting-date" className={labelClass}>
                {t('meetings.meetingDate')} *
              </label>
              <input
                id="meeting-date"
                type="date"
                className={fieldClass}
                value={form.date}
                onChange={(e) => meetingForm.update({ date: e.target.value })}
              />
            </div>
            <div>
              <label htmlFor="meeting-attendees" className={labelClass}>
                {t('meetings.attendees')}
              </label>
              <input
                id="meeting-attendees"
                type="text"
                className={fieldClass}
                placeholder={t('meetings.attendeesPlaceholder')}
                value={form.attendees}
                onChange={(e) => meetingForm.update({ attendees: e.target.value })}
              />
            </div>
            <div>
              <label htmlFor="meeting-summary" className={labelClass}>
                {t('meetings.summary')}
              </label>
              <textarea
                id="meeting-summary"
                rows={9}
                className={`${fieldClass} resize-y`}
                placeholder={t('meetings.summaryPlaceholder')}
                value={form.summary}
                onChange={(e) => meetingForm.update({ summary: e.target.value })}
              />
            </div>
          </form>
        </ModalFrame>
      ) : null}

      {shown ? (
        <ModalFrame
          onClose={() => setShown(null)}
          title={t('meetings.title')}
          subtitle={longDateWithWeekday(locale, shown.date)}
          closeLabel={t('meetings.closeDetails')}
          icon={
            <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-emerald-50 text-emerald-600 dark:bg-emerald-500/10 dark:text-emerald-400">
              <Calendar className="h-5 w-5" />
            </div>
          }
          width="lg"
          footer={
            <>
              <button type="button" className={secondaryButtonClass} onClick={() => setShown(null)}>
                {t('common.close')}
              </button>
              <button
                type="button"
                className={secondaryButtonClass}
                disabled={singleExporting}
                onClick={() => void exportOne(shown)}
              >
                {singleExporting ? <Spinner /> : <Download className="h-4 w-4" />}
                {t('meetings.exportPdf')}
              </button>
              <button type="button" className={primaryButtonClass} onClick={() => openEdit(shown)}>
                <Pencil className="h-4 w-4" />
                {t('common.edit')}
              </button>
            </>
          }
        >
          <div className="space-y-5">
            {shown.attendees !== '' ? (
              <div>
                <h3 className="mb-1.5 text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
                  {t('meetings.attendees')}
                </h3>
                <div className="flex items-start gap-2 text-sm text-slate-800 dark:text-slate-200">
                  <Users className="mt-0.5 h-4 w-4 shrink-0 text-slate-400" />
                  <span>{shown.attendees}</span>
                </div>
              </div>
            ) : null}
            {shown.summary !== '' ? (
              <div>
                <h3 className="mb-1.5 text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
                  {t('meetings.summary')}
                </h3>
                <p className="whitespace-pre-wrap rounded-lg bg-slate-50 p-4 text-sm leading-relaxed text-slate-800 dark:bg-slate-800/60 dark:text-slate-200">
                  {shown.summary}
                </p>
              </div>
            ) : (
              <p className="text-sm italic text-slate-400">{t('meetings.noSummary')}</p>
            )}
          </div>
        </ModalFrame>
      ) : null}
    </div>
  );
}
