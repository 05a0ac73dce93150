// The meeting minutes of the selected corporation: accordions by year and month, a form to
// record or edit a meeting, a details dialog, and PDF exports of the list or one meeting.
import { Calendar, FileText, Users } from 'lucide-react';
import { useMemo, useState, type ReactNode } from 'react';

import { api } from '../../data-access/api';
import type { Corporation, CreateMeetingInput, Meeting } from '../../data-access/types';
import { useTranslation } from '../../i18n';
import { useRecordForm, useReportExport } from '../recordForm';
import { accentButton, UserText } from '../../shell/ui';
import { formatLocale, longDateWithWeekday } from '../governance-common/locale';
import {
  DetailSection,
  DetailText,
  EmptyCard,
  ExportAndAdd,
  FirstRecordCard,
  FormField,
  NoCorporationCard,
  GradientTile,
  RecordDetailsDialog,
  RecordFormDialog,
  RowActions,
  ScreenHeader,
  TimelineRow,
} from '../governance-common/RecordParts';
import { TimelineWithToolbar } from '../governance-common/Timeline';
import type { RevealRequest } from '../governance-common/useRevealRecord';
import { useRecordActions } from '../governance-common/useRecordActions';
import { useTimelineSections } from '../governance-common/useTimelineSections';
import { dayOfMonth, groupByYearMonth, matchesSearch, sortNewestFirst } from '../governance-common/timeline';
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

const primaryButtonClass = `${accentButton} bg-[hsl(var(--accent-meetings,142_71%_38%))] dark:text-slate-900`;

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

  const meetingForm = useRecordForm<MeetingForm>(EMPTY_FORM, {
    requiredDates: { date: t('meetings.errors.dateRequired') },
  });
  const { values: form, editingId, saving } = meetingForm;
  const { store, remove: removeRecord } = useRecordActions(meetingForm, api.meetings, setMeetings, {
    saveFailed: t('meetings.errors.saveFailed'),
    deleteConfirm: t('meetings.deleteConfirm'),
    deleteFailed: t('meetings.errors.deleteFailed'),
  });
  const [shown, setShown] = useState<Meeting | null>(null);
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

  const { open, setOpen, revealItem, onRevealed } = useTimelineSections(
    corporationMeetings,
    selectedCorporationId,
    reveal,
    () => {
      meetingForm.close();
      setShown(null);
    },
  );

  const closeForm = meetingForm.close;
  const openRecord = () => meetingForm.open();
  const openEdit = (meeting: Meeting) => {
    meetingForm.open({ date: meeting.date, attendees: meeting.attendees, summary: meeting.summary }, meeting.id);
    setShown(null);
  };

  const save = async () => {
    if (saving || !selectedCorporationId) return;
    const payload: CreateMeetingInput = {
      corporationId: selectedCorporationId,
      date: form.date,
      attendees: form.attendees,
      summary: form.summary,
    };
    await store(payload);
  };

  const remove = (meeting: Meeting) => removeRecord(meeting.id);

  const exportList = () =>
    corporation &&
    exportReport('buildMeetingsPdf', [corporationMeetings, corporation], meetingsFileName(corporation.name));

  const exportOne = (meeting: Meeting) =>
    corporation && exportSingle('buildMeetingPdf', [meeting, corporation], meetingFileName(meeting.date));

  const renderRow = (meeting: Meeting) => {
    const title = meetingRowTitle(meeting.summary, t('meetings.title'));
    return (
      <TimelineRow
        day={dayOfMonth(meeting.date, locale)}
        marker={<FileText className="h-5 w-5 shrink-0 text-emerald-600 dark:text-emerald-400" />}
        actions={
          <RowActions
            t={t}
            name={title}
            className="flex shrink-0 items-center gap-1"
            onView={() => setShown(meeting)}
            onEdit={() => openEdit(meeting)}
            onDelete={() => void remove(meeting)}
          />
        }
      >
        <h2
          className="truncate text-sm font-medium tracking-normal text-slate-900 dark:text-slate-100"
          data-role="meeting-title"
        >
          <UserText>{title}</UserText>
        </h2>
        {meeting.attendees !== '' ? (
          <div className="mt-1 flex items-center gap-2">
            <span className="shrink-0 rounded-full bg-emerald-50 px-2 py-0.5 text-xs font-medium text-emerald-700 dark:bg-emerald-500/10 dark:text-emerald-300">
              {t('meetings.attendeeCount', { count: attendeeCount(meeting.attendees) })}
            </span>
            <span className="max-w-[200px] truncate text-xs text-slate-500 dark:text-slate-400">
              <UserText>{meeting.attendees}</UserText>
            </span>
          </div>
        ) : null}
      </TimelineRow>
    );
  };

  let body: ReactNode;
  if (!selectedCorporationId) {
    body = <NoCorporationCard icon={FileText} text={t('meetings.selectCorporation')} />;
  } else if (corporationMeetings.length === 0) {
    body = (
      <FirstRecordCard
        icon={FileText}
        tileClass="bg-emerald-50 dark:bg-emerald-500/10"
        iconClass="text-emerald-600 dark:text-emerald-400"
        title={t('meetings.noMeetings')}
        description={t('meetings.emptyDescription')}
        addText={t('meetings.recordFirstMeeting')}
        onAdd={openRecord}
        primaryButtonClass={primaryButtonClass}
      />
    );
  } else if (groups.length === 0) {
    body = (
      <EmptyCard>
        <p className="text-sm text-slate-500 dark:text-slate-400">{t('meetings.noSearchResults')}</p>
      </EmptyCard>
    );
  } else {
    body = (
      <TimelineWithToolbar
        groups={groups}
        open={open}
        setOpen={setOpen}
        locale={locale}
        accent="emerald"
        yearCountText={(count) => t('meetings.meetingCount', { count })}
        itemKey={(m) => m.id}
        revealItem={revealItem}
        onRevealed={onRevealed}
        renderItem={renderRow}
      />
    );
  }

  return (
    <div className="mx-auto max-w-6xl space-y-6 p-6" data-screen="meetings">
      <ScreenHeader
        icon={FileText}
        gradient="from-emerald-500 to-teal-600"
        title={t('meetings.title')}
        subtitle={t('meetings.recorded', { count: corporationMeetings.length })}
      >
        {selectedCorporationId ? (
          <ExportAndAdd
            exportText={t('meetings.exportPdf')}
            exporting={listExporting}
            canExport={corporationMeetings.length > 0}
            onExport={() => void exportList()}
            addText={t('meetings.recordMeeting')}
            onAdd={openRecord}
            primaryButtonClass={primaryButtonClass}
          />
        ) : null}
      </ScreenHeader>

      {body}

      {meetingForm.isOpen && selectedCorporationId ? (
        <RecordFormDialog
          formId="meeting-form"
          title={editingId ? t('meetings.editMeeting') : t('meetings.recordMeeting')}
          subtitle={t('meetings.formSubtitle')}
          closeLabel={t('meetings.closeForm')}
          icon={<GradientTile icon={FileText} gradient="from-emerald-500 to-teal-600" />}
          width="lg"
          submitText={editingId ? t('meetings.saveChanges') : t('meetings.recordMeeting')}
          primaryButtonClass={primaryButtonClass}
          saving={saving}
          error={meetingForm.error}
          onClose={closeForm}
          onSubmit={() => void save()}
        >
          <FormField
            id="meeting-date"
            label={t('meetings.meetingDate')}
            required
            type="date"
            {...meetingForm.dateField('date')}
          />
          <FormField
            id="meeting-attendees"
            label={t('meetings.attendees')}
            placeholder={t('meetings.attendeesPlaceholder')}
            value={form.attendees}
            onChange={(attendees) => meetingForm.update({ attendees })}
          />
          <FormField
            id="meeting-summary"
            label={t('meetings.summary')}
            rows={9}
            placeholder={t('meetings.summaryPlaceholder')}
            value={form.summary}
            onChange={(summary) => meetingForm.update({ summary })}
          />
        </RecordFormDialog>
      ) : null}

      {shown ? (
        <RecordDetailsDialog
          title={t('meetings.title')}
          subtitle={longDateWithWeekday(locale, shown.date)}
          closeLabel={t('meetings.closeDetails')}
          icon={
            <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-emerald-50 text-emerald-600 dark:bg-emerald-500/10 dark:text-emerald-400">
              <Calendar className="h-5 w-5" />
            </div>
          }
          exportText={t('meetings.exportPdf')}
          exporting={singleExporting}
          onExport={() => void exportOne(shown)}
          onEdit={() => openEdit(shown)}
          onClose={() => setShown(null)}
          primaryButtonClass={primaryButtonClass}
        >
          {shown.attendees !== '' ? (
            <DetailSection heading={t('meetings.attendees')}>
              <div className="flex items-start gap-2 text-sm text-slate-800 dark:text-slate-200">
                <Users className="mt-0.5 h-4 w-4 shrink-0 text-slate-400" />
                <UserText>{shown.attendees}</UserText>
              </div>
            </DetailSection>
          ) : null}
          <DetailText heading={t('meetings.summary')} text={shown.summary} emptyText={t('meetings.noSummary')} />
        </RecordDetailsDialog>
      ) : null}
    </div>
  );
}
