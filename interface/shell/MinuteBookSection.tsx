// The settings screen's minute book section: one PDF that indexes the selected corporation's
// core records, saved where the user chooses.
import type { TFunction } from 'i18next';
import { FileDown, FileText } from 'lucide-react';

import type {
  Corporation,
  Director,
  Document,
  Meeting,
  Resolution,
  ShareTransaction,
  Shareholding,
} from '../data-access/types';
import { exportPdf } from '../reports/save';
import { Spinner } from './ui';

export interface MinuteBookRecords {
  directors: Director[];
  meetings: Meeting[];
  resolutions: Resolution[];
  shareholdings: Shareholding[];
  shareTransactions: ShareTransaction[];
  documents: Document[];
}

export function exportMinuteBookSummary(
  corporation: Corporation,
  records: MinuteBookRecords,
  failedText: string,
): Promise<void> {
  const own = <T extends { corporationId: string }>(list: T[]) =>
    list.filter((record) => record.corporationId === corporation.id);
  const data = {
    corporation,
    directors: own(records.directors),
    meetings: own(records.meetings),
    resolutions: own(records.resolutions),
    shareholdings: own(records.shareholdings),
    shareTransactions: own(records.shareTransactions),
    documents: own(records.documents),
  };
  return exportPdf(
    { report: 'buildMinuteBookSummaryPdf', args: [data] },
    `${corporation.name}_Minute_Book_Summary.pdf`,
    failedText,
  );
}

export interface MinuteBookSectionProps {
  t: TFunction;
  corporation: Corporation | null;
  busy: boolean;
  onExport: () => void;
}

export function MinuteBookSection({ t, corporation, busy, onExport }: MinuteBookSectionProps) {
  return (
    <div className="rounded-lg border border-border p-4">
      <div className="flex items-start gap-3">
        <FileText size={20} className="mt-0.5 text-indigo-600" />
        <div className="flex-1">
          <h3 className="text-base font-semibold text-foreground">{t('settings.minuteBook.complete')}</h3>
          <p className="mt-1 text-sm text-muted-foreground">
            {t('settings.minuteBook.description', {
              corporation: corporation ? corporation.name : t('settings.minuteBook.selectedCorporation'),
            })}
          </p>
          <button
            type="button"
            disabled={busy || corporation === null}
            onClick={onExport}
            className="mt-4 inline-flex items-center gap-2 rounded-lg bg-indigo-600 px-4 py-2 text-sm font-medium text-white hover:bg-indigo-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {busy ? <Spinner /> : <FileDown size={16} />}
            {busy ? t('settings.minuteBook.exporting') : t('settings.minuteBook.exportPdf')}
          </button>
        </div>
      </div>
    </div>
  );
}
