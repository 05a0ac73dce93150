// The compliance tracker of the selected corporation: counters by status, a month calendar of
// due dates, the item list, the item form, the items of one day, the requirements typical of
// the corporation's country and six generic annual events.
import {
  Calendar,
  CircleAlert,
  CircleCheck,
  Clock,
  FileText,
  Globe,
  Plus,
  Repeat,
  Shield,
  ShieldCheck,
  type LucideIcon,
} from 'lucide-react';
import { useMemo, useState } from 'react';

import { api } from '../../data-access/api';
import type { ComplianceItem, Corporation, CreateComplianceItemInput, RecurringEvent } from '../../data-access/types';
import { useTranslation } from '../../i18n';
import { RECORD_ROW_ATTRIBUTE } from '../governance-common/useRevealRecord';
import { useRecordForm } from '../recordForm';
import { confirmAndDelete } from '../recordWrites';
import {
  accentButton,
  BackChevron,
  errorMessageOr,
  ForwardChevron,
  iconButton,
  inputClass,
  labelClass,
  ModalFrame,
  UserText,
  VirtualList,
} from '../../shell/ui';
import { formatCount } from '../../shell/ui/digits';
import { dateFormat, formatLocalDate, parseLocalDate } from '../../shell/utils';
import { JURISDICTIONS } from '../corporations/jurisdictions';
import { formatLocale, monthTitle } from '../governance-common/locale';
import { FormField, GradientTile, RecordFormDialog, RowActions, ScreenHeader } from '../governance-common/RecordParts';
import {
  COMPLIANCE_STATUSES,
  RECURRENCE_TYPES,
  dayDots,
  dayKey,
  monthGrid,
  nextMonth,
  previousMonth,
  weekdayNames,
} from './calendar';
import {
  CATEGORY_BADGES,
  CATEGORY_LABEL_KEYS,
  NEUTRAL_BADGE,
  RECURRENCE_LABEL_KEYS,
  STATUS_BADGES,
  STATUS_LABEL_KEYS,
  labelKeyOf,
  listDotClass,
} from './labels';
import {
  COMMON_ANNUAL_EVENTS,
  jurisdictionCountryCode,
  suggestionsFor,
  type ComplianceRequirementTemplate,
} from './requirements';

export interface ComplianceViewProps {
  complianceItems: ComplianceItem[];
  setComplianceItems: () => Promise<void>;
  recurringEvents: RecurringEvent[];
  selectedCorporationId: string | null;
  corporations: Corporation[];
}

interface ItemForm {
  requirement: string;
  status: string;
  dueDate: string;
  notes: string;
  isRecurring: boolean;
  recurrenceType: string;
}

const DEFAULT_FORM: ItemForm = {
  requirement: '',
  status: 'In Progress',
  dueDate: '',
  notes: '',
  isRecurring: false,
  recurrenceType: 'yearly',
};

const DOT_CLASSES = { red: 'bg-red-500', amber: 'bg-amber-500', emerald: 'bg-emerald-500' } as const;

const COUNTERS: ReadonlyArray<{ status: string; icon: LucideIcon; figure: string; tile: string }> = [
  {
    status: 'Compliant',
    icon: CircleCheck,
    figure: 'text-emerald-600 dark:text-emerald-400',
    tile: 'bg-emerald-50 text-emerald-600 dark:bg-emerald-500/10 dark:text-emerald-400',
  },
  {
    status: 'In Progress',
    icon: Clock,
    figure: 'text-amber-600 dark:text-amber-400',
    tile: 'bg-amber-50 text-amber-600 dark:bg-amber-500/10 dark:text-amber-400',
  },
  {
    status: 'Non-Compliant',
    icon: CircleAlert,
    figure: 'text-red-600 dark:text-red-400',
    tile: 'bg-red-50 text-red-600 dark:bg-red-500/10 dark:text-red-400',
  },
];

const primaryButtonClass = `${accentButton} bg-[hsl(var(--accent-compliance,174_100%_33%))] dark:text-slate-900`;
const cardClass = 'rounded-2xl border border-slate-200 bg-white shadow-sm dark:border-slate-700 dark:bg-slate-900';

export function ComplianceView({
  complianceItems,
  setComplianceItems,
  selectedCorporationId,
  corporations,
}: ComplianceViewProps) {
  const { t, i18n } = useTranslation();
  const locale = formatLocale(i18n.resolvedLanguage ?? i18n.language);

  const [viewed, setViewed] = useState(() => new Date());
  const itemForm = useRecordForm<ItemForm>(DEFAULT_FORM, {
    requiredTexts: { requirement: t('compliance.errors.requirementRequired') },
  });
  const { isOpen: formOpen, editingId, values: form, saving, update } = itemForm;
  const [selectedDay, setSelectedDay] = useState<number | null>(null);

  const corporation = corporations.find((c) => c.id === selectedCorporationId);
  const items = useMemo(
    () => complianceItems.filter((item) => item.corporationId === selectedCorporationId),
    [complianceItems, selectedCorporationId],
  );
  const country = jurisdictionCountryCode(corporation?.jurisdiction);
  const suggestions = suggestionsFor(country);

  const statusLabel = (status: string) => {
    const key = labelKeyOf(STATUS_LABEL_KEYS, status);
    return key ? t(key) : status;
  };
  const recurrenceLabel = (type: string | null) => {
    const value = type ?? 'yearly';
    const key = labelKeyOf(RECURRENCE_LABEL_KEYS, value);
    return key ? t(key) : value;
  };
  const statusBadge = (status: string) => (
    <span
      className={`inline-flex shrink-0 items-center rounded-full border px-2 py-0.5 text-xs font-medium ${STATUS_BADGES[status] ?? NEUTRAL_BADGE}`}
    >
      {statusLabel(status)}
    </span>
  );

  // ---- Form ----

  const closeForm = itemForm.close;
  const openAdd = () => itemForm.open();

  const openEdit = (item: ComplianceItem) =>
    itemForm.open(
      {
        requirement: item.requirement,
        status: item.status,
        dueDate: item.dueDate,
        notes: item.notes ?? '',
        isRecurring: item.isRecurring ?? false,
        recurrenceType: item.recurrenceType ?? 'yearly',
      },
      item.id,
    );

  const prefillFromSuggestion = (suggestion: ComplianceRequirementTemplate) => {
    const oneTime = suggestion.frequency === 'one-time';
    itemForm.open({
      requirement: suggestion.name,
      status: 'In Progress',
      dueDate: '',
      notes: suggestion.description,
      isRecurring: !oneTime,
      recurrenceType: oneTime ? 'yearly' : suggestion.frequency,
    });
  };

  const prefillFromEvent = (name: string, description: string) =>
    itemForm.open({
      requirement: name,
      status: 'In Progress',
      dueDate: '',
      notes: description,
      isRecurring: true,
      recurrenceType: 'yearly',
    });

  const save = async () => {
    if (saving || !selectedCorporationId) return;
    const requirement = form.requirement.trim();
    const payload: CreateComplianceItemInput = {
      corporationId: selectedCorporationId,
      requirement,
      status: form.status,
      dueDate: form.dueDate === '' ? formatLocalDate() : form.dueDate,
      notes: form.notes.trim(),
      isRecurring: form.isRecurring,
      recurrenceType: form.recurrenceType,
    };
    await itemForm.save(
      () => api.compliance.createItem(payload),
      (id) => api.compliance.updateItem(id, payload),
      setComplianceItems,
      (error) => errorMessageOr(error, t('compliance.errors.saveFailed')),
      { tell: (text) => window.alert(text) },
    );
  };

  const remove = (item: ComplianceItem) =>
    confirmAndDelete({
      recordId: item.id,
      question: t('compliance.deleteConfirm'),
      remove: () => api.compliance.deleteItem(item.id),
      reload: setComplianceItems,
      failureText: t('compliance.errors.deleteFailed'),
    });

  // ---- Calendar ----

  const year = viewed.getFullYear();
  const month = viewed.getMonth();
  const grid = monthGrid(year, month);
  const itemsOnDay = (day: number) => {
    const key = dayKey(year, month, day);
    return items.filter((item) => item.dueDate === key);
  };
  const weekdays = weekdayNames(locale);
  // A day's name for a screen reader, which sees neither the grid's month nor the dots: its
  // date, how many items fall due on it and their statuses, each status once.
  const dayLabel = (day: number, onDay: readonly ComplianceItem[]) => {
    const statuses = [...new Set(onDay.map((item) => statusLabel(item.status)))];
    return t('compliance.dayLabel', {
      date: dateFormat(locale, { day: 'numeric', month: 'long', year: 'numeric' }).format(new Date(year, month, day)),
      count: onDay.length,
      statuses: new Intl.ListFormat(locale, { type: 'unit' }).format(statuses),
    });
  };
  const dayItems = selectedDay === null ? [] : itemsOnDay(selectedDay);

  const shortDue = (text: string) => {
    const date = parseLocalDate(text);
    return Number.isNaN(date.getTime()) ? text : dateFormat(locale, { month: 'short', day: 'numeric' }).format(date);
  };

  const countryName = country ? t(`jurisdictions.${country}`) : '';
  const filingsAndTax = suggestions.filter((s) => s.category === 'filing' || s.category === 'tax');
  const meetingsAndCorporate = suggestions.filter((s) => s.category === 'meeting' || s.category === 'corporate');

  const suggestionGrid = (entries: readonly ComplianceRequirementTemplate[]) => (
    <div className="grid grid-cols-2 gap-3 md:grid-cols-4 lg:grid-cols-5">
      {entries.map((s) => (
        <button
          key={s.name}
          type="button"
          title={s.description}
          onClick={() => prefillFromSuggestion(s)}
          className="flex flex-col items-start gap-2 rounded-xl border border-slate-200 bg-white p-3 text-start transition hover:-translate-y-0.5 hover:border-teal-300 hover:shadow-md dark:border-slate-700 dark:bg-slate-800/60 dark:hover:border-teal-500/50"
        >
          <span className="w-full truncate text-sm font-medium text-slate-900 dark:text-slate-100">{s.name}</span>
          <span className="flex flex-wrap items-center gap-1.5">
            <span className={`rounded-md px-1.5 py-0.5 text-[11px] font-medium ${CATEGORY_BADGES[s.category]}`}>
              {t(CATEGORY_LABEL_KEYS[s.category], { defaultValue: s.category })}
            </span>
            <span className="text-[11px] text-slate-500 dark:text-slate-400">{recurrenceLabel(s.frequency)}</span>
          </span>
        </button>
      ))}
    </div>
  );

  return (
    <div className="mx-auto max-w-7xl space-y-6 p-6" data-screen="compliance">
      <ScreenHeader
        icon={ShieldCheck}
        gradient="from-teal-500 to-cyan-600"
        title={t('compliance.title')}
        subtitle={t('compliance.subtitle')}
      >
        <button type="button" className={primaryButtonClass} onClick={openAdd}>
          <Plus className="h-4 w-4" />
          {t('compliance.addItem')}
        </button>
      </ScreenHeader>

      <div className="grid grid-cols-1 gap-4 sm:grid-cols-3">
        {COUNTERS.map(({ status, icon: Icon, figure, tile }) => (
          <div key={status} data-counter={status} className={`${cardClass} flex items-center gap-4 p-5`}>
            <div className={`flex h-11 w-11 items-center justify-center rounded-xl ${tile}`}>
              <Icon className="h-5 w-5" />
            </div>
            <div>
              <p className={`text-2xl font-bold ${figure}`} data-role="count">
                {items.filter((item) => item.status === status).length}
              </p>
              <p className="text-sm text-slate-500 dark:text-slate-400">{statusLabel(status)}</p>
            </div>
          </div>
        ))}
      </div>

      <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
        <section className={`${cardClass} p-5 lg:col-span-2`} aria-label={monthTitle(locale, viewed)}>
          <div className="mb-4 flex items-center justify-between">
            <h2 className="text-lg font-semibold text-slate-900 dark:text-slate-100" data-role="month-title">
              {monthTitle(locale, viewed)}
            </h2>
            <div className="flex items-center gap-1">
              <button
                type="button"
                title={t('compliance.previousMonth')}
                aria-label={t('compliance.previousMonth')}
                className={iconButton}
                onClick={() => setViewed(previousMonth(viewed))}
              >
                <BackChevron aria-hidden="true" className="h-5 w-5" />
              </button>
              <button
                type="button"
                className="rounded-lg px-3 py-1 text-sm font-medium text-slate-600 transition hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800"
                onClick={() => setViewed(new Date())}
              >
                {t('compliance.today')}
              </button>
              <button
                type="button"
                title={t('compliance.nextMonth')}
                aria-label={t('compliance.nextMonth')}
                className={iconButton}
                onClick={() => setViewed(nextMonth(viewed))}
              >
                <ForwardChevron aria-hidden="true" className="h-5 w-5" />
              </button>
            </div>
          </div>
          <div className="grid grid-cols-7 gap-1.5 text-center">
            {weekdays.map((name, index) => (
              <div key={index} className="pb-1 text-xs font-semibold uppercase text-slate-400">
                {name}
              </div>
            ))}
            {Array.from({ length: grid.leadingBlanks }, (_, i) => (
              <div key={`blank-${i}`} data-role="blank" />
            ))}
            {Array.from({ length: grid.days }, (_, i) => {
              const day = i + 1;
              const onDay = itemsOnDay(day);
              if (onDay.length === 0) {
                return (
                  <div
                    key={day}
                    data-day={day}
                    className="flex h-14 items-start justify-center rounded-lg pt-2 text-sm text-slate-600 dark:text-slate-400"
                  >
                    {formatCount(day, locale)}
                  </div>
                );
              }
              return (
                <button
                  key={day}
                  type="button"
                  data-day={day}
                  aria-label={dayLabel(day, onDay)}
                  onClick={() => setSelectedDay(day)}
                  className="flex h-14 flex-col items-center justify-start gap-1 rounded-lg border border-teal-200 bg-teal-50/60 pt-2 text-sm font-semibold text-slate-900 transition hover:border-teal-400 hover:bg-teal-50 dark:border-teal-500/30 dark:bg-teal-500/10 dark:text-slate-100 dark:hover:border-teal-400/60 dark:hover:bg-teal-500/20"
                >
                  {formatCount(day, locale)}
                  <span className="flex gap-1">
                    {dayDots(onDay.map((item) => item.status)).map((colour) => (
                      <span
                        key={colour}
                        data-dot={colour}
                        className={`h-1.5 w-1.5 rounded-full ${DOT_CLASSES[colour]}`}
                      />
                    ))}
                  </span>
                </button>
              );
            })}
          </div>
          <div className="mt-4 flex flex-wrap items-center gap-4 border-t border-slate-100 pt-3 text-xs text-slate-500 dark:border-slate-800 dark:text-slate-400">
            {COUNTERS.map(({ status }) => (
              <span key={status} className="flex items-center gap-1.5">
                <span className={`h-2 w-2 rounded-full ${listDotClass(status)}`} />
                {statusLabel(status)}
              </span>
            ))}
          </div>
        </section>

        <section className={`${cardClass} flex flex-col`}>
          <div className="flex items-center justify-between border-b border-slate-100 px-5 py-4 dark:border-slate-800">
            <h2 className="text-base font-semibold text-slate-900 dark:text-slate-100">{t('compliance.items')}</h2>
            <span className="rounded-full bg-slate-100 px-2.5 py-0.5 text-xs font-semibold text-slate-600 dark:bg-slate-800 dark:text-slate-300">
              {items.length}
            </span>
          </div>
          {items.length === 0 ? (
            <div className="flex flex-1 flex-col items-center justify-center px-6 py-10 text-center">
              <Shield className="mb-3 h-10 w-10 text-slate-300 dark:text-slate-600" />
              <p className="mb-4 text-sm text-slate-500 dark:text-slate-400">{t('compliance.itemsDescription')}</p>
              <button type="button" className={primaryButtonClass} onClick={openAdd} data-add-record>
                <Plus className="h-4 w-4" />
                {t('compliance.addItem')}
              </button>
            </div>
          ) : (
            <VirtualList
              items={items}
              rowKey={(item) => item.id}
              estimateSize={65}
              boxClassName="max-h-[28rem] overflow-y-auto"
              className="divide-y divide-slate-100 dark:divide-slate-800"
              rowClassName="group flex items-center gap-3 px-5 py-3 transition hover:bg-slate-50 dark:hover:bg-slate-800/50"
              rowAttributes={(item) => ({ 'data-item': item.requirement, [RECORD_ROW_ATTRIBUTE]: item.id })}
            >
              {(item) => (
                <>
                  <span className={`h-2 w-2 shrink-0 rounded-full ${listDotClass(item.status)}`} />
                  <div className="min-w-0 flex-1">
                    <div className="flex items-center gap-1.5">
                      <span className="min-w-0 truncate text-sm font-medium text-slate-900 dark:text-slate-100">
                        <UserText>{item.requirement}</UserText>
                      </span>
                      {item.isRecurring ? (
                        <Repeat className="h-3 w-3 shrink-0 text-slate-400" aria-hidden="true" />
                      ) : null}
                    </div>
                    <div className="mt-1 flex items-center gap-2">
                      {item.dueDate !== '' ? (
                        <span className="text-xs text-slate-500 dark:text-slate-400" data-role="due">
                          {shortDue(item.dueDate)}
                        </span>
                      ) : null}
                      {statusBadge(item.status)}
                    </div>
                  </div>
                  <RowActions
                    t={t}
                    name={item.requirement}
                    className="flex shrink-0 items-center gap-0.5 opacity-0 transition group-focus-within:opacity-100 group-hover:opacity-100"
                    onEdit={() => openEdit(item)}
                    onDelete={() => void remove(item)}
                  />
                </>
              )}
            </VirtualList>
          )}
        </section>
      </div>

      <section className={`${cardClass} p-5`} data-role="suggestions">
        <div className="mb-4 flex flex-wrap items-start justify-between gap-3">
          <div>
            <h2 className="text-base font-semibold text-slate-900 dark:text-slate-100">
              {country
                ? `${JURISDICTIONS[country].flag} ${t('compliance.jurisdictionTitle', { jurisdiction: countryName })}`
                : t('compliance.jurisdictionRequirements')}
            </h2>
            <p className="text-sm text-slate-500 dark:text-slate-400">{corporation?.name}</p>
          </div>
          <p className="text-xs text-slate-500 dark:text-slate-400">{t('compliance.clickToAdd')}</p>
        </div>
        {country ? (
          <div className="space-y-5">
            <div>
              <h3 className="mb-2 flex items-center gap-2 text-sm font-semibold text-slate-700 dark:text-slate-300">
                <FileText className="h-4 w-4 text-slate-400" />
                {t('compliance.filingsAndTax')}
              </h3>
              {suggestionGrid(filingsAndTax)}
            </div>
            <div>
              <h3 className="mb-2 flex items-center gap-2 text-sm font-semibold text-slate-700 dark:text-slate-300">
                <Calendar className="h-4 w-4 text-slate-400" />
                {t('compliance.meetingsAndCorporate')}
              </h3>
              {suggestionGrid(meetingsAndCorporate)}
            </div>
          </div>
        ) : (
          <div className="flex flex-col items-center py-8 text-center">
            <Globe className="mb-3 h-10 w-10 text-slate-300 dark:text-slate-600" />
            <p className="text-sm font-medium text-slate-700 dark:text-slate-300">{t('compliance.noJurisdiction')}</p>
            <p className="mt-1 text-sm text-slate-500 dark:text-slate-400">{t('compliance.setJurisdictionHint')}</p>
          </div>
        )}
      </section>

      <section className={`${cardClass} p-5`} data-role="annual-events">
        <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
          <h2 className="flex items-center gap-2 text-base font-semibold text-slate-900 dark:text-slate-100">
            <Calendar className="h-4 w-4 text-teal-600 dark:text-teal-400" />
            {t('compliance.commonAnnualEvents')}
          </h2>
          <p className="text-xs text-slate-500 dark:text-slate-400">{t('compliance.genericTemplates')}</p>
        </div>
        <div className="grid grid-cols-2 gap-3 md:grid-cols-4 lg:grid-cols-6">
          {COMMON_ANNUAL_EVENTS.map((event) => {
            const name = t(event.nameKey);
            const description = t(event.descriptionKey);
            return (
              <button
                key={event.nameKey}
                type="button"
                title={name}
                onClick={() => prefillFromEvent(name, description)}
                className="rounded-xl border border-slate-200 bg-slate-50/60 p-3 text-start transition hover:-translate-y-0.5 hover:border-teal-300 hover:bg-white hover:shadow-md dark:border-slate-700 dark:bg-slate-800/60 dark:hover:border-teal-500/50 dark:hover:bg-slate-800"
              >
                <span className="block truncate text-sm font-medium text-slate-900 dark:text-slate-100">{name}</span>
                <span className="block truncate text-xs text-slate-500 dark:text-slate-400">{description}</span>
              </button>
            );
          })}
        </div>
      </section>

      {formOpen ? (
        <RecordFormDialog
          formId="compliance-form"
          title={editingId ? t('compliance.editItem') : t('compliance.addItem')}
          subtitle={t('compliance.formSubtitle')}
          closeLabel={t('compliance.closeForm')}
          icon={<GradientTile icon={ShieldCheck} gradient="from-teal-500 to-cyan-600" />}
          submitText={editingId ? t('compliance.saveChanges') : t('compliance.addItem')}
          primaryButtonClass={primaryButtonClass}
          saving={saving}
          error={itemForm.error}
          onClose={closeForm}
          onSubmit={() => void save()}
        >
          <FormField
            id="compliance-requirement"
            label={t('compliance.requirement')}
            placeholder={t('compliance.requirementPlaceholder')}
            {...itemForm.textField('requirement')}
          />
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
            <div>
              <label htmlFor="compliance-status" className={labelClass}>
                {t('common.status')}
              </label>
              <select
                id="compliance-status"
                className={inputClass}
                value={form.status}
                onChange={(e) => update({ status: e.target.value })}
              >
                {/* A stored status outside the three stays as it is unless the user picks one. */}
                {labelKeyOf(STATUS_LABEL_KEYS, form.status) ? null : (
                  <option value={form.status} hidden>
                    {form.status}
                  </option>
                )}
                {COMPLIANCE_STATUSES.map((status) => (
                  <option key={status} value={status}>
                    {statusLabel(status)}
                  </option>
                ))}
              </select>
            </div>
            <FormField
              id="compliance-due"
              label={t('compliance.dueDate')}
              type="date"
              {...itemForm.dateField('dueDate')}
            />
          </div>
          <FormField
            id="compliance-notes"
            label={t('common.notes')}
            rows={3}
            placeholder={t('compliance.notesPlaceholder')}
            value={form.notes}
            onChange={(notes) => update({ notes })}
          />
          <div className="rounded-xl border border-slate-200 bg-slate-50/70 p-4 dark:border-slate-700 dark:bg-slate-800/40">
            <div className="flex items-center justify-between gap-4">
              <div className="flex items-start gap-3">
                <Repeat className="mt-0.5 h-4 w-4 text-teal-600 dark:text-teal-400" />
                <div>
                  <p id="compliance-recurring-label" className="text-sm font-medium text-slate-900 dark:text-slate-100">
                    {t('compliance.recurringItem')}
                  </p>
                  <p className="text-xs text-slate-500 dark:text-slate-400">{t('compliance.recurringDescription')}</p>
                </div>
              </div>
              <button
                type="button"
                role="switch"
                aria-checked={form.isRecurring}
                aria-labelledby="compliance-recurring-label"
                onClick={() => update({ isRecurring: !form.isRecurring })}
                className={`relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition ${
                  form.isRecurring
                    ? 'bg-[hsl(var(--accent-compliance,174_100%_33%))]'
                    : 'bg-slate-300 dark:bg-slate-600'
                }`}
              >
                <span
                  className={`inline-block h-5 w-5 rounded-full bg-white shadow transition ${form.isRecurring ? 'translate-x-5' : 'translate-x-0.5'}`}
                />
              </button>
            </div>
            {form.isRecurring ? (
              <div className="mt-3 grid grid-cols-3 gap-2" role="group" aria-labelledby="compliance-recurring-label">
                {RECURRENCE_TYPES.map((type) => {
                  const chosen = form.recurrenceType === type;
                  return (
                    <button
                      key={type}
                      type="button"
                      aria-pressed={chosen}
                      onClick={() => update({ recurrenceType: type })}
                      className={`rounded-lg border px-3 py-1.5 text-sm font-medium transition ${
                        chosen
                          ? 'border-teal-500 bg-teal-50 text-teal-700 dark:border-teal-400 dark:bg-teal-500/15 dark:text-teal-300'
                          : 'border-slate-200 bg-white text-slate-600 hover:border-slate-300 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-300'
                      }`}
                    >
                      {recurrenceLabel(type)}
                    </button>
                  );
                })}
              </div>
            ) : null}
          </div>
        </RecordFormDialog>
      ) : null}

      {selectedDay !== null ? (
        <ModalFrame
          onClose={() => setSelectedDay(null)}
          closeOnBackdrop
          title={dateFormat(locale, { dateStyle: 'long' }).format(new Date(year, month, selectedDay))}
          subtitle={t('compliance.eventsOnDay')}
          closeLabel={t('compliance.closeEventDetails')}
          icon={
            <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-teal-50 text-teal-600 dark:bg-teal-500/10 dark:text-teal-400">
              <Calendar className="h-5 w-5" />
            </div>
          }
        >
          <h3 className="mb-3 text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
            {t('compliance.scheduledItems')}
          </h3>
          <div className="space-y-3">
            {dayItems.map((item) => (
              <div key={item.id} className="rounded-xl border border-slate-200 p-4 dark:border-slate-700">
                <div className="flex items-start justify-between gap-3">
                  <p className="min-w-0 text-sm font-medium wrap-anywhere text-slate-900 dark:text-slate-100">
                    <UserText>{item.requirement}</UserText>
                  </p>
                  {statusBadge(item.status)}
                </div>
                {item.notes ? (
                  <p className="mt-1 text-sm wrap-anywhere text-slate-500 dark:text-slate-400">
                    <UserText>{item.notes}</UserText>
                  </p>
                ) : null}
                {item.isRecurring ? (
                  <p className="mt-2 flex items-center gap-1.5 text-xs text-teal-700 dark:text-teal-300">
                    <Repeat className="h-3.5 w-3.5" />
                    {t('compliance.recurs', { recurrence: recurrenceLabel(item.recurrenceType) })}
                  </p>
                ) : null}
              </div>
            ))}
          </div>
        </ModalFrame>
      ) : null}
    </div>
  );
}
