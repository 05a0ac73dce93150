// The capitalisation of the working corporation: holdings with ownership figures and a ring
// chart, and the share ledger as a read-only registry. Every change of a holding goes through a
// command that writes its ledger entry in the same transaction.
import { useEffect, useEffectEvent, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from '../../i18n';
import {
  Check,
  CircleMinus,
  CirclePlus,
  FileDown,
  Info,
  Pencil,
  Plus,
  ScrollText,
  Trash2,
  TrendingUp,
  Users,
  X,
} from 'lucide-react';

import { api } from '../../data-access/api';
import type { Corporation, Shareholding, ShareTransaction } from '../../data-access/types';
import { useInlinePanel } from '../../shell/useModalDialog';
import { numberFormat } from '../../shell/ui/digits';
import { dateFormat, formatLocalDate, parseLocalDate } from '../../shell/utils';
import { EntityHeader, localeOf } from '../corporations/controls';
import { RECORD_ROW_ATTRIBUTE } from '../governance-common/useRevealRecord';
import { useRecordForm, useReportExport } from '../recordForm';
import { confirmAndDelete, holdingFlag } from '../recordWrites';
import {
  DateField,
  ErrorBanner,
  FieldError,
  FieldLabel,
  inRowsOf,
  inputClass,
  Spinner,
  tabListProps,
  tabProps,
  useGridColumns,
  useVirtualRows,
  VirtualTable,
  UserText,
  secondaryButton,
  iconButton,
  dangerIconButton,
} from '../../shell/ui';

import {
  buildHoldingInput,
  chartSlices,
  EMPTY_HOLDING_FORM,
  holdingFormFrom,
  largestShareText,
  ownershipText,
  sharesRefusal,
  LARGEST_SHARE_COUNT,
  SHARE_TYPES,
  totalShares,
  TRANSACTION_TYPES,
  CHART_COLORS,
  type HoldingFormValues,
  type RegistryFilter,
} from './capTable';

// The style sheet's small breakpoint, where the legend takes two columns.
const LEGEND_COLUMNS = [[640, 2]] as const;

export interface CapTableViewProps {
  shareholdings: Shareholding[];
  setShareholdings: () => Promise<void>;
  shareTransactions: ShareTransaction[];
  setShareTransactions: () => Promise<void>;
  selectedCorporationId: string | null;
  corporations: Corporation[];
}

type CapTableTab = 'shareholders' | 'registry';

// Badge colours of the two ledger entry types, light and dark.
const TYPE_STYLES: Record<string, { badge: string; active: string; icon: ReactNode }> = {
  ALLOTMENT: {
    badge: 'bg-[rgb(209,250,229)] text-[rgb(5,150,105)] dark:bg-[rgb(16_185_129/0.2)] dark:text-[rgb(52,211,153)]',
    active:
      'border-transparent bg-[rgb(209,250,229)] text-[rgb(5,150,105)] dark:bg-[rgb(16_185_129/0.2)] dark:text-[rgb(52,211,153)]',
    icon: <CirclePlus className="h-4 w-4" aria-hidden="true" />,
  },
  CANCELLATION: {
    badge: 'bg-[rgb(254,226,226)] text-[rgb(220,38,38)] dark:bg-[rgb(239_68_68/0.2)] dark:text-[rgb(248,113,113)]',
    active:
      'border-transparent bg-[rgb(254,226,226)] text-[rgb(220,38,38)] dark:bg-[rgb(239_68_68/0.2)] dark:text-[rgb(248,113,113)]',
    icon: <CircleMinus className="h-4 w-4" aria-hidden="true" />,
  },
};

// The core's sentence when a command failed (it arrives as a plain text), else a fallback.
function changeFailureText(failure: unknown, fallback: string): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  return fallback;
}

export function CapTableView({
  shareholdings,
  setShareholdings,
  shareTransactions,
  setShareTransactions,
  selectedCorporationId,
  corporations,
}: CapTableViewProps) {
  const { t, i18n } = useTranslation();
  const locale = localeOf(i18n.resolvedLanguage ?? i18n.language);
  const numbers = numberFormat(locale);
  const [yes, no] = [t('common.yes'), t('common.no')];

  const [tab, setTab] = useState<CapTableTab>('shareholders');
  // The holding this form last stored, kept while the form stays open on it.
  const storedHere = useRef<{ id: string; corporationId: string } | null>(null);
  const holdingForm = useRecordForm<HoldingFormValues>(EMPTY_HOLDING_FORM, {
    onClose: () => {
      storedHere.current = null;
    },
    requiredTexts: { shareholderName: t('capTable.errors.nameRequired') },
    checks: {
      shares: (text) => {
        const refusal = sharesRefusal(text);
        return refusal && t(refusal, { largest: numbers.format(LARGEST_SHARE_COUNT) });
      },
    },
  });
  const { isOpen: formOpen, editingId, values: form, error, setError, saving, setSaving, update } = holdingForm;
  const [exporting, exportReport] = useReportExport(t('capTable.errors.exportFailed'));
  const [filter, setFilter] = useState<RegistryFilter>('ALL');

  const corporation = corporations.find((entry) => entry.id === selectedCorporationId);
  const holdings = shareholdings.filter((holding) => holding.corporationId === selectedCorporationId);
  const entries = shareTransactions.filter((entry) => entry.corporationId === selectedCorporationId);
  const total = totalShares(holdings);
  const shownEntries = filter === 'ALL' ? entries : entries.filter((entry) => entry.transactionType === filter);

  const resetForm = holdingForm.close;

  const corporationShown = useEffectEvent(resetForm);
  useEffect(() => {
    corporationShown();
  }, [selectedCorporationId]);

  // The header's Add button is hidden while the form is open, so closing a new form returns here.
  const headerAddButton = useRef<HTMLButtonElement>(null);
  const { ref: formPanelRef, onKeyDown: onFormPanelKeyDown } = useInlinePanel(formOpen, {
    onEscape: () => {
      if (!saving) resetForm();
    },
    fallbackFocus: () => headerAddButton.current,
  });

  const chooseTab = (next: CapTableTab) => {
    resetForm();
    setTab(next);
  };

  const openEdit = (holding: Shareholding) => {
    storedHere.current = null;
    holdingForm.open(holdingFormFrom(holding), holding.id);
  };

  const reloadBoth = () => Promise.all([setShareholdings(), setShareTransactions()]);

  const save = async () => {
    setError('');
    const corporationId = selectedCorporationId ?? '';
    const input = buildHoldingInput(form, corporationId);
    await holdingForm.save(
      () => api.shareholdings.createWithLedger(input, input.issueDate ?? formatLocalDate()),
      (id) => {
        // A holding this form stored whose reload failed is not in the list yet.
        const stored = shareholdings.find((holding) => holding.id === id) ?? storedHere.current;
        if (stored?.id !== id || stored.corporationId !== selectedCorporationId) {
          throw t('capTable.errors.corporationChangedEdit');
        }
        return api.shareholdings.updateWithLedger(id, corporationId, input, formatLocalDate());
      },
      reloadBoth,
      (failure) => changeFailureText(failure, t('capTable.errors.saveFailed')),
      {
        kept: (id) => {
          if (editingId === null) storedHere.current = { id, corporationId };
        },
      },
    );
  };

  const remove = async (id: string) => {
    const holding = shareholdings.find((entry) => entry.id === id);
    if (!holding) return;
    if (holding.corporationId !== selectedCorporationId) {
      window.alert(t('capTable.errors.corporationChangedDelete'));
      return;
    }
    await confirmAndDelete({
      recordId: id,
      question: t('capTable.deleteConfirm', { name: holding.shareholderName }),
      remove: () => api.shareholdings.deleteWithLedger(id, selectedCorporationId ?? '', formatLocalDate()),
      reload: reloadBoth,
      failureText: (failure) => changeFailureText(failure, t('capTable.errors.deleteFailed')),
      during: holdingFlag(setSaving),
    });
  };

  const exportCapTable = () =>
    corporation &&
    exportReport('buildCapTablePdf', [holdings, entries, corporation], `${corporation.name}_CapTable.pdf`);

  const typeLabel = (value: string) => {
    const known = TRANSACTION_TYPES.find((entry) => entry.value === value);
    return known ? t(known.labelKey) : value;
  };

  const formatDate = (text: string) => {
    const date = parseLocalDate(text);
    return Number.isNaN(date.getTime()) ? text : dateFormat(locale).format(date);
  };

  const sumOf = (type: string) =>
    entries.filter((entry) => entry.transactionType === type).reduce((sum, entry) => sum + entry.shares, 0);

  const tabButton = (id: CapTableTab, label: string, icon: ReactNode) => (
    <button
      type="button"
      {...tabProps(tab === id)}
      onClick={() => chooseTab(id)}
      className={`inline-flex items-center gap-2 rounded-lg px-3.5 py-2 text-sm font-medium transition-colors ${
        tab === id
          ? 'bg-accent-captable text-white shadow-sm dark:text-slate-900'
          : 'text-muted-foreground hover:bg-muted hover:text-foreground'
      }`}
    >
      {icon}
      {label}
    </button>
  );

  // The header's is where a closed form hands the focus back; the one of the emptied list is
  // where the focus goes once its last holding is deleted.
  const addButton = (inHeader: boolean) => (
    <button
      ref={inHeader ? headerAddButton : undefined}
      data-add-record={!inHeader || undefined}
      type="button"
      className="btn-primary inline-flex items-center gap-2"
      onClick={() => holdingForm.open()}
    >
      <Plus className="h-4 w-4" aria-hidden="true" />
      {t('capTable.addShareholder')}
    </button>
  );

  return (
    <div className="space-y-6" data-screen="cap-table">
      <EntityHeader
        icon={TrendingUp}
        accentClass="bg-accent-captable/10 text-accent-captable"
        title={t('capTable.title')}
        titleClass="text-accent-captable"
        subtitle={t('capTable.subtitle')}
      >
        <div className="flex flex-wrap items-center gap-3">
          <button
            type="button"
            className={secondaryButton}
            disabled={exporting || holdings.length === 0}
            onClick={() => void exportCapTable()}
          >
            {exporting ? <Spinner /> : <FileDown className="h-4 w-4" aria-hidden="true" />}
            {t('meetings.exportPdf')}
          </button>
          <div {...tabListProps} className="flex gap-1 rounded-xl border border-border bg-card p-1">
            {tabButton('shareholders', t('capTable.shareholders'), <Users className="h-4 w-4" aria-hidden="true" />)}
            {tabButton('registry', t('capTable.registry'), <ScrollText className="h-4 w-4" aria-hidden="true" />)}
          </div>
        </div>
      </EntityHeader>

      {tab === 'shareholders' ? (
        <>
          <div className="grid grid-cols-1 items-start gap-6 lg:grid-cols-3">
            <section className={`card p-6 ${formOpen ? 'lg:col-span-2' : 'lg:col-span-3'}`}>
              <h2 className="mb-4 text-base font-semibold text-foreground">{t('capTable.shareDistribution')}</h2>
              {holdings.length === 0 ? (
                <div className="flex flex-col items-center py-10 text-center text-muted-foreground">
                  <TrendingUp className="mb-3 h-10 w-10 opacity-60" aria-hidden="true" />
                  <p className="max-w-sm text-sm">{t('capTable.emptyChartDescription')}</p>
                </div>
              ) : (
                <div className="flex flex-col items-center gap-8 md:flex-row md:items-start">
                  <DistributionChart
                    holdings={holdings}
                    totalLabel={t('common.total')}
                    totalText={numbers.format(total)}
                  />
                  <div className="w-full min-w-0 max-w-xl flex-1">
                    <h3 className="mb-3 text-xs font-semibold uppercase tracking-wider text-muted-foreground">
                      {t('capTable.shareholders')}
                    </h3>
                    <ChartLegend holdings={holdings} total={total} locale={locale} />
                  </div>
                </div>
              )}
            </section>

            {formOpen && (
              <section
                ref={formPanelRef}
                onKeyDown={onFormPanelKeyDown}
                className="card p-6 lg:sticky lg:top-6"
                aria-labelledby="holding-form-title"
              >
                <h2 id="holding-form-title" className="mb-4 text-base font-semibold text-foreground">
                  {editingId !== null ? t('capTable.editShareholding') : t('capTable.addShareholding')}
                </h2>
                <form
                  className="space-y-4"
                  noValidate
                  onSubmit={(event) => {
                    event.preventDefault();
                    if (!saving) void save();
                  }}
                >
                  <ErrorBanner text={error} />
                  <div>
                    <FieldLabel htmlFor="holding-name" required>
                      {t('capTable.shareholderName')}
                    </FieldLabel>
                    <input
                      type="text"
                      className={inputClass}
                      placeholder={t('capTable.namePlaceholder')}
                      value={form.shareholderName}
                      onChange={(event) => update({ shareholderName: event.target.value })}
                      {...holdingForm.fieldAttributes('shareholderName', 'holding-name')}
                    />
                    <FieldError fieldId="holding-name" error={holdingForm.fieldError('shareholderName')} />
                  </div>
                  <div>
                    <FieldLabel htmlFor="holding-shares" required>
                      {t('capTable.numberOfShares')}
                    </FieldLabel>
                    {/* A text field, read as typed: a number field hides a text it reads no
                        number in, and takes "1e3" for a thousand. */}
                    <input
                      type="text"
                      inputMode="numeric"
                      autoComplete="off"
                      className={inputClass}
                      placeholder="0"
                      value={form.shares}
                      onChange={(event) => update({ shares: event.target.value })}
                      aria-required
                      {...holdingForm.fieldAttributes('shares', 'holding-shares')}
                    />
                    <FieldError fieldId="holding-shares" error={holdingForm.fieldError('shares')} />
                  </div>
                  <div className="grid grid-cols-2 gap-3">
                    <div>
                      <FieldLabel htmlFor="holding-type">{t('capTable.shareType')}</FieldLabel>
                      <select
                        id="holding-type"
                        className={inputClass}
                        value={form.shareType}
                        onChange={(event) => update({ shareType: event.target.value })}
                      >
                        {SHARE_TYPES.map((entry) => (
                          <option key={entry.value} value={entry.value}>
                            {t(entry.labelKey)}
                          </option>
                        ))}
                        {!SHARE_TYPES.some((entry) => entry.value === form.shareType) && (
                          <option value={form.shareType}>{form.shareType}</option>
                        )}
                      </select>
                    </div>
                    <div>
                      <FieldLabel htmlFor="holding-class">{t('capTable.shareClass')}</FieldLabel>
                      <input
                        id="holding-class"
                        type="text"
                        className={inputClass}
                        placeholder={t('capTable.classPlaceholder')}
                        value={form.shareClass}
                        onChange={(event) => update({ shareClass: event.target.value })}
                      />
                    </div>
                  </div>
                  <div className="grid grid-cols-2 gap-3">
                    <label className="flex cursor-pointer items-center gap-2 text-sm text-foreground">
                      <input
                        type="checkbox"
                        className="checked:bg-accent-captable"
                        checked={form.dividendRights}
                        onChange={(event) => update({ dividendRights: event.target.checked })}
                      />
                      {t('capTable.dividendRights')}
                    </label>
                    <label className="flex cursor-pointer items-center gap-2 text-sm text-foreground">
                      <input
                        type="checkbox"
                        className="checked:bg-accent-captable"
                        checked={form.votingRights}
                        onChange={(event) => update({ votingRights: event.target.checked })}
                      />
                      {t('capTable.votingRights')}
                    </label>
                  </div>
                  <div className="grid grid-cols-2 gap-3">
                    <div>
                      <FieldLabel htmlFor="holding-certificate">{t('capTable.certificateNumber')}</FieldLabel>
                      <input
                        id="holding-certificate"
                        type="text"
                        className={inputClass}
                        placeholder="e.g., CERT-001"
                        value={form.certificateNumber}
                        onChange={(event) => update({ certificateNumber: event.target.value })}
                      />
                    </div>
                    <div>
                      <FieldLabel htmlFor="holding-issued">{t('capTable.issueDate')}</FieldLabel>
                      <DateField id="holding-issued" className={inputClass} {...holdingForm.dateField('issueDate')} />
                    </div>
                  </div>
                  <div>
                    <FieldLabel htmlFor="holding-consideration">{t('capTable.consideration')}</FieldLabel>
                    <input
                      id="holding-consideration"
                      type="text"
                      className={inputClass}
                      placeholder={t('capTable.considerationPlaceholder')}
                      value={form.consideration}
                      onChange={(event) => update({ consideration: event.target.value })}
                    />
                  </div>
                  <div className="flex justify-end gap-3 pt-1">
                    <button type="button" className={secondaryButton} disabled={saving} onClick={resetForm}>
                      {t('common.cancel')}
                    </button>
                    <button type="submit" className="btn-primary inline-flex items-center gap-2" disabled={saving}>
                      {saving && <Spinner />}
                      {editingId !== null ? t('common.update') : t('common.add')}
                    </button>
                  </div>
                </form>
              </section>
            )}
          </div>

          <section className="card overflow-hidden">
            <div className="flex items-center justify-between gap-4 border-b border-border px-6 py-4">
              <h2 className="text-base font-semibold text-foreground">{t('capTable.shareholdings')}</h2>
              {!formOpen && addButton(true)}
            </div>
            {holdings.length === 0 ? (
              <div className="flex flex-col items-center px-6 py-12 text-center text-muted-foreground">
                <Users className="mb-3 h-10 w-10 opacity-60" aria-hidden="true" />
                <p className="mb-5 max-w-sm text-sm">{t('capTable.noShareholdersDescription')}</p>
                {addButton(false)}
              </div>
            ) : (
              <VirtualTable
                items={holdings}
                rowKey={(holding) => holding.id}
                tableAttributes={{ 'data-testid': 'holdings-table' }}
                rowAttributes={(holding) => ({ 'data-holding-id': holding.id, [RECORD_ROW_ATTRIBUTE]: holding.id })}
                columns={8}
                head={
                  <>
                    <th>{t('capTable.shareholderName')}</th>
                    <th>{t('capTable.typeClass')}</th>
                    <th className="text-end!">{t('capTable.shares')}</th>
                    <th className="text-end!">{t('capTable.ownership')}</th>
                    <th className="text-center!">{t('capTable.dividendShort')}</th>
                    <th className="text-center!">{t('capTable.voteShort')}</th>
                    <th>{t('capTable.certificateShort')}</th>
                    <th className="text-end!">{t('common.actions')}</th>
                  </>
                }
                cells={(holding) => (
                  <>
                    <td className="font-medium wrap-anywhere text-foreground">
                      <UserText>{holding.shareholderName}</UserText>
                    </td>
                    <td>
                      <span className="badge bg-indigo-50 text-indigo-700 ring-1 ring-inset ring-indigo-600/15 dark:bg-indigo-500/15 dark:text-indigo-300 dark:ring-indigo-400/25">
                        {holding.shareType}
                        {holding.shareClass ? ` (${holding.shareClass})` : ''}
                      </span>
                    </td>
                    <td className="text-end tabular-nums">{numbers.format(holding.shares)}</td>
                    <td className="text-end font-medium tabular-nums">
                      {ownershipText(holding.shares, total, 2, locale)}
                    </td>
                    <td className="text-center">
                      <RightMark on={holding.dividendRights} yes={yes} no={no} />
                    </td>
                    <td className="text-center">
                      <RightMark on={holding.votingRights} yes={yes} no={no} />
                    </td>
                    <td className="text-muted-foreground">{holding.certificateNumber || '—'}</td>
                    <td className="text-end">
                      <div className="inline-flex gap-1">
                        <button
                          type="button"
                          className={iconButton}
                          title={t('common.edit')}
                          aria-label={t('common.editNamed', { name: holding.shareholderName })}
                          onClick={() => openEdit(holding)}
                        >
                          <Pencil className="h-4 w-4" aria-hidden="true" />
                        </button>
                        <button
                          type="button"
                          className={dangerIconButton}
                          title={t('common.delete')}
                          aria-label={t('common.deleteNamed', { name: holding.shareholderName })}
                          onClick={() => void remove(holding.id)}
                        >
                          <Trash2 className="h-4 w-4" aria-hidden="true" />
                        </button>
                      </div>
                    </td>
                  </>
                )}
              />
            )}
          </section>

          {holdings.length > 0 && (
            <div className="grid grid-cols-1 gap-4 sm:grid-cols-3" data-testid="cap-table-summary">
              <SummaryCard label={t('capTable.totalShareholders')} value={numbers.format(holdings.length)} />
              <SummaryCard label={t('capTable.totalSharesOutstanding')} value={numbers.format(total)} />
              <SummaryCard label={t('capTable.largestHolder')} value={largestShareText(holdings, locale)} />
            </div>
          )}
        </>
      ) : (
        <>
          <div className="flex items-start gap-3 rounded-xl border border-accent-captable/30 bg-accent-captable/10 px-4 py-3">
            <Info className="mt-0.5 h-5 w-5 shrink-0 text-accent-captable" aria-hidden="true" />
            <div>
              <p className="text-sm font-semibold text-foreground">{t('capTable.autoRegistry')}</p>
              <p className="text-sm text-muted-foreground">{t('capTable.autoRegistryDescription')}</p>
            </div>
          </div>

          <div className="flex flex-wrap gap-2" role="group">
            <button
              type="button"
              aria-pressed={filter === 'ALL'}
              onClick={() => setFilter('ALL')}
              className={`inline-flex items-center gap-1.5 rounded-lg border px-3 py-1.5 text-sm font-medium transition-colors ${
                filter === 'ALL'
                  ? 'border-transparent bg-accent-captable text-white dark:text-slate-900'
                  : 'border-border bg-card text-muted-foreground hover:text-foreground'
              }`}
            >
              {t('common.all')} ({entries.length})
            </button>
            {TRANSACTION_TYPES.map((type) => (
              <button
                key={type.value}
                type="button"
                aria-pressed={filter === type.value}
                onClick={() => setFilter(type.value)}
                className={`inline-flex items-center gap-1.5 rounded-lg border px-3 py-1.5 text-sm font-medium transition-colors ${
                  filter === type.value
                    ? TYPE_STYLES[type.value].active
                    : 'border-border bg-card text-muted-foreground hover:text-foreground'
                }`}
              >
                {TYPE_STYLES[type.value].icon}
                {t(type.labelKey)} ({entries.filter((entry) => entry.transactionType === type.value).length})
              </button>
            ))}
          </div>

          <section className="card overflow-hidden">
            {shownEntries.length === 0 ? (
              <div className="flex flex-col items-center px-6 py-12 text-center text-muted-foreground">
                <ScrollText className="mb-3 h-10 w-10 opacity-60" aria-hidden="true" />
                <p className="max-w-sm text-sm">
                  {filter === 'ALL'
                    ? t('capTable.noTransactions')
                    : t('capTable.noTransactionType', { type: typeLabel(filter) })}
                </p>
              </div>
            ) : (
              <VirtualTable
                items={shownEntries}
                rowKey={(entry) => entry.id}
                tableAttributes={{ 'data-testid': 'registry-table' }}
                columns={5}
                head={
                  <>
                    <th>{t('common.date')}</th>
                    <th>{t('capTable.type')}</th>
                    <th>{t('capTable.shareholderName')}</th>
                    <th className="text-end!">{t('capTable.shares')}</th>
                    <th>{t('common.details')}</th>
                  </>
                }
                cells={(entry) => {
                  const style = TYPE_STYLES[entry.transactionType];
                  const remark = entry.notes || entry.consideration || '';

                  return (
                    <>
                      <td className="whitespace-nowrap tabular-nums">{formatDate(entry.transactionDate)}</td>
                      <td>
                        <span
                          className={`badge inline-flex items-center gap-1 ${style ? style.badge : 'bg-muted text-foreground'}`}
                        >
                          {style?.icon}
                          {typeLabel(entry.transactionType)}
                        </span>
                      </td>
                      <td className="font-medium wrap-anywhere text-foreground">
                        <UserText>{entry.shareholderName}</UserText>
                      </td>
                      <td className="text-end tabular-nums">{numbers.format(entry.shares)}</td>
                      <td className="max-w-[200px] truncate text-muted-foreground" title={remark}>
                        {entry.certificateNumber ? (
                          <span className="me-1.5 font-mono text-xs text-foreground">#{entry.certificateNumber}</span>
                        ) : null}
                        {remark || (entry.certificateNumber ? '' : '—')}
                      </td>
                    </>
                  );
                }}
              />
            )}
          </section>

          {entries.length > 0 && (
            <div className="grid grid-cols-1 gap-4 sm:grid-cols-2" data-testid="registry-totals">
              <TotalCard
                label={t('capTable.totalAllotted')}
                value={numbers.format(sumOf('ALLOTMENT'))}
                icon={TYPE_STYLES.ALLOTMENT.icon}
                stripe="bg-emerald-500"
                tone="text-[rgb(5,150,105)] dark:text-[rgb(52,211,153)]"
              />
              <TotalCard
                label={t('capTable.totalCancelled')}
                value={numbers.format(sumOf('CANCELLATION'))}
                icon={TYPE_STYLES.CANCELLATION.icon}
                stripe="bg-red-500"
                tone="text-[rgb(220,38,38)] dark:text-[rgb(248,113,113)]"
              />
            </div>
          )}
        </>
      )}
    </div>
  );
}

function DistributionChart({
  holdings,
  totalLabel,
  totalText,
}: {
  holdings: Shareholding[];
  totalLabel: string;
  totalText: string;
}) {
  const slices = chartSlices(holdings);
  return (
    <div className="relative h-64 w-64 shrink-0">
      <svg viewBox="0 0 200 200" className="h-full w-full" role="img" aria-label={`${totalLabel} ${totalText}`}>
        {slices.map((slice, index) =>
          slice.kind === 'disc' ? (
            <circle key={index} cx={100} cy={100} r={80} fill={slice.color} stroke="white" strokeWidth={2} />
          ) : (
            <path key={index} d={slice.d} fill={slice.color} stroke="white" strokeWidth={2} />
          ),
        )}
        <circle cx={100} cy={100} r={50} className="fill-white dark:fill-muted" />
      </svg>
      <div className="pointer-events-none absolute inset-0 flex flex-col items-center justify-center">
        <span className="text-xs text-muted-foreground">{totalLabel}</span>
        <span className="text-lg font-bold tabular-nums text-foreground">{totalText}</span>
      </div>
    </div>
  );
}

// A right held or not, drawn as a mark and told to a screen reader as a word.
function RightMark({ on, yes, no }: { on: boolean; yes: string; no: string }) {
  return (
    <>
      {on ? (
        <Check className="inline h-4 w-4 text-emerald-600 dark:text-emerald-400" aria-hidden="true" />
      ) : (
        <X className="inline h-4 w-4 text-muted-foreground opacity-60" aria-hidden="true" />
      )}
      <span className="sr-only">{on ? yes : no}</span>
    </>
  );
}

function SummaryCard({ label, value }: { label: string; value: string }) {
  return (
    <div className="card p-5">
      <p className="text-sm text-muted-foreground">{label}</p>
      <p className="mt-1 text-2xl font-semibold tabular-nums text-foreground">{value}</p>
    </div>
  );
}

function TotalCard({
  label,
  value,
  icon,
  stripe,
  tone,
}: {
  label: string;
  value: string;
  icon: ReactNode;
  stripe: string;
  tone: string;
}) {
  return (
    <div className="card relative overflow-hidden p-5 ps-6">
      <span className={`absolute inset-y-0 inset-s-0 w-1 ${stripe}`} aria-hidden="true" />
      <p className={`flex items-center gap-2 text-sm font-medium ${tone}`}>
        {icon}
        {label}
      </p>
      <p className="mt-1 text-2xl font-semibold tabular-nums text-foreground">{value}</p>
    </div>
  );
}

// The legend in two columns on wider windows, one line of holders drawn at a time.
function ChartLegend({ holdings, total, locale }: { holdings: Shareholding[]; total: number; locale: string }) {
  const columns = useGridColumns(LEGEND_COLUMNS);
  const lines = inRowsOf(holdings, columns);
  const { listRef, rows, before, after, listProps } = useVirtualRows<HTMLDivElement>({
    count: lines.length,
    estimateSize: 28,
    rowKey: (index) => lines[index][0].id,
  });
  return (
    <div
      ref={listRef}
      {...listProps}
      role="list"
      data-testid="cap-table-legend"
      style={{ paddingTop: before, paddingBottom: after }}
    >
      {rows.map((row) => (
        <div
          key={row.key}
          data-index={row.index}
          ref={row.props.ref}
          style={row.style}
          role="presentation"
          className="grid grid-cols-1 gap-x-6 pb-2 sm:grid-cols-2"
        >
          {lines[row.index].map((holding, column) => {
            const index = row.index * columns + column;
            return (
              <div
                key={holding.id}
                role="listitem"
                aria-posinset={index + 1}
                aria-setsize={holdings.length}
                className="flex min-w-0 items-center gap-2 text-sm"
              >
                <span
                  className="h-2.5 w-2.5 shrink-0 rounded-full"
                  style={{ backgroundColor: CHART_COLORS[index % CHART_COLORS.length] }}
                  aria-hidden="true"
                />
                <span className="min-w-0 flex-1 truncate text-foreground" title={holding.shareholderName}>
                  <UserText>{holding.shareholderName}</UserText>
                </span>
                <span className="shrink-0 tabular-nums text-muted-foreground">
                  {ownershipText(holding.shares, total, 1, locale)}
                </span>
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}
