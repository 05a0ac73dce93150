// The resolutions of the selected corporation: status cards that double as a filter,
// accordions by year and month, a form to add or edit, a details dialog, PDF exports.
import { BookOpen } from 'lucide-react';
import { useMemo, useState, type ReactNode } from 'react';

import { api } from '../../data-access/api';
import type { Corporation, CreateResolutionInput, Resolution } from '../../data-access/types';
import { useTranslation } from '../../i18n';
import { useRecordForm, useReportExport } from '../recordForm';
import { accentButton, inputClass, labelClass, secondaryButton, UserText } from '../../shell/ui';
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
import {
  CARD_STATUSES,
  FORM_STATUSES,
  RESOLUTION_STATUS_STYLES,
  isResolutionStatus,
  resolutionFileName,
  resolutionsFileName,
  statusStyle,
  type ResolutionStatus,
} from './statusStyles';

export interface ResolutionsViewProps {
  resolutions: Resolution[];
  setResolutions: () => Promise<void>;
  corporations: Corporation[];
  selectedCorporationId: string | null;
  searchTerm: string;
  // A record chosen in the header's search, to be shown open.
  reveal?: RevealRequest | null;
}

interface ResolutionForm {
  date: string;
  title: string;
  description: string;
  status: string;
}

const EMPTY_FORM: ResolutionForm = { date: '', title: '', description: '', status: 'Pending' };

type StatusFilter = 'all' | ResolutionStatus;

const primaryButtonClass = `${accentButton} bg-[hsl(var(--accent-resolutions,261_80%_50%))]`;

export function ResolutionsView({
  resolutions,
  setResolutions,
  corporations,
  selectedCorporationId,
  searchTerm,
  reveal,
}: ResolutionsViewProps) {
  const { t, i18n } = useTranslation();
  const locale = formatLocale(i18n.resolvedLanguage ?? i18n.language);

  const resolutionForm = useRecordForm<ResolutionForm>(EMPTY_FORM, {
    requiredDates: { date: t('resolutions.errors.dateRequired') },
    requiredTexts: { title: t('resolutions.errors.titleRequired') },
  });
  const { values: form, editingId, saving } = resolutionForm;
  const { store, remove: removeRecord } = useRecordActions(resolutionForm, api.resolutions, setResolutions, {
    saveFailed: t('resolutions.errors.saveFailed'),
    deleteConfirm: t('resolutions.deleteConfirm'),
    deleteFailed: t('resolutions.errors.deleteFailed'),
  });
  const [shown, setShown] = useState<Resolution | null>(null);
  const [filter, setFilter] = useState<StatusFilter>('all');
  const [listExporting, exportReport] = useReportExport(t('resolutions.errors.exportFailed'));
  const [singleExporting, exportSingle] = useReportExport(t('resolutions.errors.exportFailed'));

  const corporation = corporations.find((c) => c.id === selectedCorporationId);
  const corporationResolutions = useMemo(
    () => resolutions.filter((r) => r.corporationId === selectedCorporationId),
    [resolutions, selectedCorporationId],
  );
  const counts = useMemo(() => {
    const result: Record<ResolutionStatus, number> = { Approved: 0, Pending: 0, Executed: 0, Rejected: 0 };
    for (const r of corporationResolutions) if (isResolutionStatus(r.status)) result[r.status] += 1;
    return result;
  }, [corporationResolutions]);
  const groups = useMemo(() => {
    const found = corporationResolutions.filter(
      (r) =>
        (filter === 'all' || r.status === filter) && matchesSearch(r, searchTerm, [r.title, r.status, r.description]),
    );
    return groupByYearMonth(sortNewestFirst(found));
  }, [corporationResolutions, filter, searchTerm]);

  const { open, setOpen, revealItem, onRevealed } = useTimelineSections(
    corporationResolutions,
    selectedCorporationId,
    reveal,
    () => {
      resolutionForm.close();
      setShown(null);
    },
  );

  const closeForm = resolutionForm.close;
  const openAdd = () => resolutionForm.open();
  const openEdit = (resolution: Resolution) => {
    resolutionForm.open(
      {
        date: resolution.date,
        title: resolution.title,
        description: resolution.description,
        status: resolution.status,
      },
      resolution.id,
    );
    setShown(null);
  };

  const save = async () => {
    if (saving || !selectedCorporationId) return;
    const payload: CreateResolutionInput = {
      corporationId: selectedCorporationId,
      date: form.date,
      title: form.title,
      description: form.description,
      status: form.status,
    };
    await store(payload);
  };

  const remove = (resolution: Resolution) => removeRecord(resolution.id);

  const exportList = () =>
    corporation &&
    exportReport('buildResolutionsPdf', [corporationResolutions, corporation], resolutionsFileName(corporation.name));

  const exportOne = (resolution: Resolution) =>
    corporation && exportSingle('buildResolutionPdf', [resolution, corporation], resolutionFileName(resolution.title));

  const statusBadge = (status: string) => {
    const style = statusStyle(status);
    return (
      <span
        className={`inline-flex shrink-0 items-center rounded-full border px-2 py-0.5 text-xs font-medium ${style.text} ${style.tint} ${style.border}`}
      >
        {t(style.labelKey)}
      </span>
    );
  };

  const statusTile = (status: string, size: 'sm' | 'md') => {
    const style = statusStyle(status);
    const Icon = style.icon;
    return (
      <div
        className={`flex shrink-0 items-center justify-center rounded-lg ${style.tint} ${style.text} ${size === 'md' ? 'h-10 w-10' : 'h-8 w-8'}`}
      >
        <Icon className={size === 'md' ? 'h-5 w-5' : 'h-4 w-4'} />
      </div>
    );
  };

  const renderRow = (resolution: Resolution) => (
    <TimelineRow
      day={dayOfMonth(resolution.date, locale)}
      marker={statusTile(resolution.status, 'sm')}
      actions={
        <RowActions
          t={t}
          name={resolution.title}
          className="flex shrink-0 items-center gap-1"
          onView={() => setShown(resolution)}
          onEdit={() => openEdit(resolution)}
          onDelete={() => void remove(resolution)}
        />
      }
    >
      <h2
        className="truncate text-sm font-medium tracking-normal text-slate-900 dark:text-slate-100"
        data-role="resolution-title"
      >
        <UserText>{resolution.title}</UserText>
      </h2>
      <div className="mt-1 flex items-center gap-2">
        {statusBadge(resolution.status)}
        {resolution.description !== '' ? (
          <span className="max-w-[200px] truncate text-xs text-slate-500 dark:text-slate-400">
            <UserText>{resolution.description}</UserText>
          </span>
        ) : null}
      </div>
    </TimelineRow>
  );

  const clearFilterButton = (className: string) => (
    <button type="button" className={className} onClick={() => setFilter('all')}>
      {t('resolutions.clearFilter')}
    </button>
  );

  let body: ReactNode;
  if (!selectedCorporationId) {
    body = <NoCorporationCard icon={BookOpen} text={t('resolutions.selectCorporation')} />;
  } else if (corporationResolutions.length === 0) {
    body = (
      <FirstRecordCard
        icon={BookOpen}
        tileClass="bg-violet-50 dark:bg-violet-500/10"
        iconClass="text-violet-600 dark:text-violet-400"
        title={t('resolutions.noResolutions')}
        description={t('resolutions.emptyDescription')}
        addText={t('resolutions.addFirstResolution')}
        onAdd={openAdd}
        primaryButtonClass={primaryButtonClass}
      />
    );
  } else if (groups.length === 0) {
    body = (
      <EmptyCard>
        <p className="text-sm text-slate-500 dark:text-slate-400">{t('resolutions.noFilterResults')}</p>
        {clearFilterButton(`${secondaryButton} mt-4`)}
      </EmptyCard>
    );
  } else {
    body = (
      <TimelineWithToolbar
        groups={groups}
        open={open}
        setOpen={setOpen}
        toolbarExtra={
          filter !== 'all'
            ? clearFilterButton(
                'ms-2 font-medium text-violet-600 hover:text-violet-800 dark:text-violet-400 dark:hover:text-violet-300',
              )
            : null
        }
        locale={locale}
        accent="violet"
        yearCountText={(count) => t('resolutions.resolutionCount', { count })}
        itemKey={(r) => r.id}
        revealItem={revealItem}
        onRevealed={onRevealed}
        renderItem={renderRow}
      />
    );
  }

  // A stored status outside the four stays selected (shown as Pending) until the user picks one.
  const otherStatus = !isResolutionStatus(form.status);

  return (
    <div className="mx-auto max-w-6xl space-y-6 p-6" data-screen="resolutions">
      <ScreenHeader
        icon={BookOpen}
        gradient="from-violet-500 to-purple-600"
        title={t('resolutions.title')}
        subtitle={t('meetings.recorded', { count: corporationResolutions.length })}
      >
        {selectedCorporationId ? (
          <ExportAndAdd
            exportText={t('meetings.exportPdf')}
            exporting={listExporting}
            canExport={corporationResolutions.length > 0}
            onExport={() => void exportList()}
            addText={t('resolutions.addResolution')}
            onAdd={openAdd}
            primaryButtonClass={primaryButtonClass}
          />
        ) : null}
      </ScreenHeader>

      {selectedCorporationId && corporationResolutions.length > 0 ? (
        <div className="grid grid-cols-2 gap-4 md:grid-cols-4">
          {CARD_STATUSES.map((status) => {
            const style = RESOLUTION_STATUS_STYLES[status];
            const Icon = style.icon;
            const active = filter === status;
            return (
              <button
                key={status}
                type="button"
                aria-pressed={active}
                data-status={status}
                onClick={() => setFilter(active ? 'all' : status)}
                className={`flex items-center gap-3 rounded-xl border p-4 text-start transition ${
                  active
                    ? `${style.tint} ${style.border} shadow-md`
                    : 'border-slate-200 bg-white hover:border-slate-300 hover:shadow-sm dark:border-slate-700 dark:bg-slate-900 dark:hover:border-slate-600'
                }`}
              >
                <div className={`flex h-10 w-10 items-center justify-center rounded-lg ${style.tint} ${style.text}`}>
                  <Icon className="h-5 w-5" />
                </div>
                <div>
                  <p className="text-2xl font-bold text-slate-900 dark:text-slate-100">{counts[status]}</p>
                  <p className="text-xs font-medium text-slate-500 dark:text-slate-400">{t(style.labelKey)}</p>
                </div>
              </button>
            );
          })}
        </div>
      ) : null}

      {body}

      {resolutionForm.isOpen && selectedCorporationId ? (
        <RecordFormDialog
          formId="resolution-form"
          title={editingId ? t('resolutions.editResolution') : t('resolutions.addResolution')}
          subtitle={t('resolutions.formSubtitle')}
          closeLabel={t('resolutions.closeForm')}
          icon={<GradientTile icon={BookOpen} gradient="from-violet-500 to-purple-600" />}
          width="lg"
          submitText={editingId ? t('meetings.saveChanges') : t('resolutions.addResolution')}
          primaryButtonClass={primaryButtonClass}
          saving={saving}
          error={resolutionForm.error}
          onClose={closeForm}
          onSubmit={() => void save()}
        >
          <FormField
            id="resolution-title"
            label={t('resolutions.resolutionTitle')}
            placeholder={t('resolutions.titlePlaceholder')}
            {...resolutionForm.textField('title')}
          />
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
            <FormField
              id="resolution-date"
              label={t('resolutions.resolutionDate')}
              required
              type="date"
              {...resolutionForm.dateField('date')}
            />
            <div>
              <label htmlFor="resolution-status" className={labelClass}>
                {t('common.status')}
              </label>
              <select
                id="resolution-status"
                className={inputClass}
                value={form.status}
                onChange={(e) => resolutionForm.update({ status: e.target.value })}
              >
                {otherStatus ? (
                  <option value={form.status} hidden>
                    {t('resolutions.pending')}
                  </option>
                ) : null}
                {FORM_STATUSES.map((status) => (
                  <option key={status} value={status}>
                    {t(RESOLUTION_STATUS_STYLES[status].labelKey)}
                  </option>
                ))}
              </select>
            </div>
          </div>
          <FormField
            id="resolution-description"
            label={t('common.description')}
            rows={7}
            placeholder={t('resolutions.descriptionPlaceholder')}
            value={form.description}
            onChange={(description) => resolutionForm.update({ description })}
          />
        </RecordFormDialog>
      ) : null}

      {shown ? (
        <RecordDetailsDialog
          title={shown.title}
          subtitle={longDateWithWeekday(locale, shown.date)}
          closeLabel={t('resolutions.closeDetails')}
          icon={statusTile(shown.status, 'md')}
          exportText={t('meetings.exportPdf')}
          exporting={singleExporting}
          onExport={() => void exportOne(shown)}
          onEdit={() => openEdit(shown)}
          onClose={() => setShown(null)}
          primaryButtonClass={primaryButtonClass}
        >
          <DetailSection heading={t('common.status')}>{statusBadge(shown.status)}</DetailSection>
          <DetailText
            heading={t('common.description')}
            text={shown.description}
            emptyText={t('resolutions.noDescription')}
          />
        </RecordDetailsDialog>
      ) : null}
    </div>
  );
}
