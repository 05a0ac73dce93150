// The resolutions of the selected corporation: status cards that double as a filter,
// accordions by year and month, a form to add or edit, a details dialog, PDF exports.
import { BookOpen, Download, Eye, Pencil, Plus, Trash } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { api } from '../../data-access/api';
import type { Corporation, CreateResolutionInput, Resolution } from '../../data-access/types';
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

const primaryButtonClass =
  'inline-flex items-center gap-2 rounded-lg bg-[hsl(var(--accent-resolutions,261_80%_50%))] px-4 py-2 text-sm font-medium text-white shadow-sm transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-50';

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

  const resolutionForm = useRecordForm<ResolutionForm>(EMPTY_FORM);
  const { values: form, editingId, saving } = resolutionForm;
  const [shown, setShown] = useState<Resolution | null>(null);
  const [filter, setFilter] = useState<StatusFilter>('all');
  const [open, setOpen] = useState<OpenSections>(() => ({ years: new Set(), months: new Set() }));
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

  const heldResolutions = useRef(corporationResolutions);
  useLayoutEffect(() => {
    heldResolutions.current = corporationResolutions;
  });
  useEffect(() => {
    resolutionForm.close();
    setShown(null);
    if (heldResolutions.current.length > 0) setOpen(currentSections());
  }, [selectedCorporationId]);
  useRevealRecord(reveal, corporationResolutions, setOpen);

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
    if (form.title.trim() === '') {
      resolutionForm.setError(t('resolutions.errors.titleRequired'));
      return;
    }
    if (form.date.trim() === '') {
      resolutionForm.setError(t('resolutions.errors.dateRequired'));
      return;
    }
    const payload: CreateResolutionInput = {
      corporationId: selectedCorporationId,
      date: form.date,
      title: form.title,
      description: form.description,
      status: form.status,
    };
    await resolutionForm.save(
      () => api.resolutions.create(payload),
      (id) => api.resolutions.update(id, payload),
      setResolutions,
      (error) => errorMessageOr(error, t('resolutions.errors.saveFailed')),
    );
  };

  const remove = (resolution: Resolution) =>
    confirmAndDelete(
      t('resolutions.deleteConfirm'),
      () => api.resolutions.delete(resolution.id),
      setResolutions,
      t('resolutions.errors.deleteFailed'),
    );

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
    <div className="group flex items-center gap-4 px-4 py-3 transition hover:bg-slate-50 dark:hover:bg-slate-800/50">
      <div className="flex h-11 w-11 shrink-0 items-center justify-center rounded-lg border border-slate-200 bg-slate-50 text-base font-semibold text-slate-700 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200">
        {dayOfMonth(resolution.date)}
      </div>
      {statusTile(resolution.status, 'sm')}
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium text-slate-900 dark:text-slate-100" data-role="resolution-title">
          <bdi>{resolution.title}</bdi>
        </p>
        <div className="mt-1 flex items-center gap-2">
          {statusBadge(resolution.status)}
          {resolution.description !== '' ? (
            <span className="max-w-[200px] truncate text-xs text-slate-500 dark:text-slate-400">
              {resolution.description}
            </span>
          ) : null}
        </div>
      </div>
      <div className="flex shrink-0 items-center gap-1">
        <button
          type="button"
          title={t('common.view')}
          aria-label={t('common.view')}
          className={iconButtonClass}
          onClick={() => setShown(resolution)}
        >
          <Eye className="h-4 w-4" />
        </button>
        <button
          type="button"
          title={t('common.edit')}
          aria-label={t('common.edit')}
          className={iconButtonClass}
          onClick={() => openEdit(resolution)}
        >
          <Pencil className="h-4 w-4" />
        </button>
        <button
          type="button"
          title={t('common.delete')}
          aria-label={t('common.delete')}
          className={`${iconButtonClass} hover:!bg-red-50 hover:!text-red-600 dark:hover:!bg-red-500/10`}
          onClick={() => void remove(resolution)}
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

  const clearFilterButton = (className: string) => (
    <button type="button" className={className} onClick={() => setFilter('all')}>
      {t('resolutions.clearFilter')}
    </button>
  );

  let body: ReactNode;
  if (!selectedCorporationId) {
    body = emptyCard(
      <>
        <BookOpen className="mb-3 h-10 w-10 text-slate-300 dark:text-slate-600" />
        <p className="text-sm text-slate-500 dark:text-slate-400">{t('resolutions.selectCorporation')}</p>
      </>,
    );
  } else if (corporationResolutions.length === 0) {
    body = emptyCard(
      <>
        <div className="mb-4 flex h-14 w-14 items-center justify-center rounded-2xl bg-violet-50 dark:bg-violet-500/10">
          <BookOpen className="h-7 w-7 text-violet-600 dark:text-violet-400" />
        </div>
        <h3 className="text-base font-semibold text-slate-900 dark:text-slate-100">{t('resolutions.noResolutions')}</h3>
        <p className="mt-1 max-w-sm text-sm text-slate-500 dark:text-slate-400">{t('resolutions.emptyDescription')}</p>
        <button type="button" className={`${primaryButtonClass} mt-5`} onClick={openAdd}>
          <Plus className="h-4 w-4" />
          {t('resolutions.addFirstResolution')}
        </button>
      </>,
    );
  } else if (groups.length === 0) {
    body = emptyCard(
      <>
        <p className="text-sm text-slate-500 dark:text-slate-400">{t('resolutions.noFilterResults')}</p>
        {clearFilterButton(`${secondaryButtonClass} mt-4`)}
      </>,
    );
  } else {
    body = (
      <div className="space-y-3">
        <TimelineToolbar
          yearCountText={t('meetings.yearCount', { count: groups.length })}
          expandAllText={t('common.expandAll')}
          collapseAllText={t('common.collapseAll')}
          onExpandAll={() => setOpen(allSections(groups))}
          onCollapseAll={() => setOpen({ years: new Set(), months: new Set() })}
          extra={
            filter !== 'all'
              ? clearFilterButton(
                  'ml-2 font-medium text-violet-600 hover:text-violet-800 dark:text-violet-400 dark:hover:text-violet-300',
                )
              : null
          }
        />
        <Timeline
          groups={groups}
          open={open}
          onToggleYear={(key) => setOpen((o) => ({ ...o, years: toggled(o.years, key) }))}
          onToggleMonth={(key) => setOpen((o) => ({ ...o, months: toggled(o.months, key) }))}
          locale={locale}
          accent="violet"
          yearCountText={(count) => t('resolutions.resolutionCount', { count })}
          itemKey={(r) => r.id}
          renderItem={renderRow}
        />
      </div>
    );
  }

  // A stored status outside the four stays selected (shown as Pending) until the user picks one.
  const otherStatus = !isResolutionStatus(form.status);

  return (
    <div className="mx-auto max-w-6xl space-y-6 p-6" data-screen="resolutions">
      <header className="flex flex-wrap items-center justify-between gap-4">
        <div className="flex items-center gap-4">
          <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-gradient-to-br from-violet-500 to-purple-600 text-white shadow-md">
            <BookOpen className="h-6 w-6" />
          </div>
          <div>
            <h1 className="text-2xl font-bold text-slate-900 dark:text-slate-100">{t('resolutions.title')}</h1>
            <p className="text-sm text-slate-500 dark:text-slate-400">
              {t('meetings.recorded', { count: corporationResolutions.length })}
            </p>
          </div>
        </div>
        {selectedCorporationId ? (
          <div className="flex items-center gap-3">
            <button
              type="button"
              className={secondaryButtonClass}
              disabled={listExporting || corporationResolutions.length === 0}
              onClick={() => void exportList()}
            >
              {listExporting ? <Spinner /> : <Download className="h-4 w-4" />}
              {t('meetings.exportPdf')}
            </button>
            <button type="button" className={primaryButtonClass} onClick={openAdd}>
              <Plus className="h-4 w-4" />
              {t('resolutions.addResolution')}
            </button>
          </div>
        ) : null}
      </header>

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
                className={`flex items-center gap-3 rounded-xl border p-4 text-left transition ${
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
        <ModalFrame
          onClose={closeForm}
          title={editingId ? t('resolutions.editResolution') : t('resolutions.addResolution')}
          subtitle={t('resolutions.formSubtitle')}
          closeLabel={t('resolutions.closeForm')}
          icon={
            <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-gradient-to-br from-violet-500 to-purple-600 text-white">
              <BookOpen className="h-5 w-5" />
            </div>
          }
          width="lg"
          footer={
            <>
              <button type="button" className={secondaryButtonClass} onClick={closeForm}>
                {t('common.cancel')}
              </button>
              <button type="submit" form="resolution-form" className={primaryButtonClass} disabled={saving}>
                {editingId ? t('meetings.saveChanges') : t('resolutions.addResolution')}
              </button>
            </>
          }
        >
          <form
            id="resolution-form"
            noValidate
            onSubmit={(event) => {
              event.preventDefault();
              void save();
            }}
            className="space-y-4"
          >
            <FormError text={resolutionForm.error} />
            <div>
              <label htmlFor="resolution-title" className={labelClass}>
                {t('resolutions.resolutionTitle')} *
              </label>
              <input
                id="resolution-title"
                type="text"
                className={fieldClass}
                placeholder={t('resolutions.titlePlaceholder')}
                value={form.title}
                onChange={(e) => resolutionForm.update({ title: e.target.value })}
              />
            </div>
            <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
              <div>
                <label htmlFor="resolution-date" className={labelClass}>
                  {t('resolutions.resolutionDate')} *
                </label>
                <input
                  id="resolution-date"
                  type="date"
                  className={fieldClass}
                  value={form.date}
                  onChange={(e) => resolutionForm.update({ date: e.target.value })}
                />
              </div>
              <div>
                <label htmlFor="resolution-status" className={labelClass}>
                  {t('common.status')}
                </label>
                <select
                  id="resolution-status"
                  className={fieldClass}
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
            <div>
              <label htmlFor="resolution-description" className={labelClass}>
                {t('common.description')}
              </label>
              <textarea
                id="resolution-description"
                rows={7}
                className={`${fieldClass} resize-y`}
                placeholder={t('resolutions.descriptionPlaceholder')}
                value={form.description}
                onChange={(e) => resolutionForm.update({ description: e.target.value })}
              />
            </div>
          </form>
        </ModalFrame>
      ) : null}

      {shown ? (
        <ModalFrame
          onClose={() => setShown(null)}
          title={shown.title}
          subtitle={longDateWithWeekday(locale, shown.date)}
          closeLabel={t('resolutions.closeDetails')}
          icon={statusTile(shown.status, 'md')}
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
            <div>
              <h3 className="mb-1.5 text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
                {t('common.status')}
              </h3>
              {statusBadge(shown.status)}
            </div>
            {shown.description !== '' ? (
              <div>
                <h3 className="mb-1.5 text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
                  {t('common.description')}
                </h3>
                <p className="whitespace-pre-wrap rounded-lg bg-slate-50 p-4 text-sm leading-relaxed text-slate-800 dark:bg-slate-800/60 dark:text-slate-200">
                  {shown.description}
                </p>
              </div>
            ) : (
              <p className="text-sm italic text-slate-400">{t('resolutions.noDescription')}</p>
            )}
          </div>
        </ModalFrame>
      ) : null}
    </div>
  );
}
