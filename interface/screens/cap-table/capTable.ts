// The arithmetic of the cap table: holding inputs from the form, ownership figures and the
// ring chart's slices.
import type { CreateShareholdingInput, Shareholding } from '../../data-access/types';
import { formatPercent, latinDigits } from '../../shell/ui/digits';

// The same eight colours, in the same order, as the chart of the cap-table report.
export const CHART_COLORS = [
  '#6366f1',
  '#8b5cf6',
  '#ec4899',
  '#f43f5e',
  '#f97316',
  '#eab308',
  '#84cc16',
  '#10b981',
] as const;

export const TRANSACTION_TYPES = [
  { value: 'ALLOTMENT', labelKey: 'capTable.allotment' },
  { value: 'CANCELLATION', labelKey: 'capTable.cancellation' },
] as const;

export type TransactionTypeValue = (typeof TRANSACTION_TYPES)[number]['value'];
export type RegistryFilter = 'ALL' | TransactionTypeValue;

export const SHARE_TYPES = [
  { value: 'Common', labelKey: 'capTable.shareTypes.common' },
  { value: 'Preferred', labelKey: 'capTable.shareTypes.preferred' },
  { value: 'Convertible', labelKey: 'capTable.shareTypes.convertible' },
] as const;

export interface HoldingFormValues {
  shareholderName: string;
  shares: string;
  shareType: string;
  shareClass: string;
  dividendRights: boolean;
  votingRights: boolean;
  certificateNumber: string;
  issueDate: string;
  consideration: string;
}

export const EMPTY_HOLDING_FORM: Readonly<HoldingFormValues> = Object.freeze({
  shareholderName: '',
  shares: '',
  shareType: 'Common',
  shareClass: '',
  dividendRights: true,
  votingRights: true,
  certificateNumber: '',
  issueDate: '',
  consideration: '',
});

export function holdingFormFrom(holding: Shareholding): HoldingFormValues {
  return {
    shareholderName: holding.shareholderName,
    shares: String(holding.shares),
    shareType: holding.shareType,
    shareClass: holding.shareClass ?? '',
    dividendRights: holding.dividendRights,
    votingRights: holding.votingRights,
    certificateNumber: holding.certificateNumber ?? '',
    issueDate: holding.issueDate ?? '',
    consideration: holding.consideration ?? '',
  };
}

// The share count of the field: a whole number written in the digits the date fields read, with
// a minus sign where one is typed; NaN for anything else (a fraction, an exponent, a digit
// separator, words), which is never read as another number.
export function readShares(text: string): number {
  const typed = latinDigits(text).trim();
  return /^-?\d+$/.test(typed) ? Number(typed) : Number.NaN;
}

// The largest count the register holds (a 32-bit count in the core).
export const LARGEST_SHARE_COUNT = 2_147_483_647;

// Why the form refuses the count typed, as a translation key; null for a whole number from 1 to
// the largest count the register holds.
export function sharesRefusal(
  text: string,
): 'capTable.errors.sharesPositive' | 'capTable.errors.sharesWholeNumber' | 'capTable.errors.sharesTooMany' | null {
  if (text.trim() === '') return 'capTable.errors.sharesPositive';
  const shares = readShares(text);
  if (Number.isNaN(shares)) return 'capTable.errors.sharesWholeNumber';
  if (shares <= 0) return 'capTable.errors.sharesPositive';
  return shares > LARGEST_SHARE_COUNT ? 'capTable.errors.sharesTooMany' : null;
}

export function buildHoldingInput(form: HoldingFormValues, corporationId: string): CreateShareholdingInput {
  const trimmedOrNull = (text: string) => (text.trim() === '' ? null : text.trim());
  return {
    corporationId,
    shareholderName: form.shareholderName.trim(),
    shares: readShares(form.shares),
    shareType: form.shareType,
    shareClass: trimmedOrNull(form.shareClass),
    dividendRights: form.dividendRights,
    votingRights: form.votingRights,
    certificateNumber: trimmedOrNull(form.certificateNumber),
    issueDate: form.issueDate !== '' ? form.issueDate : null,
    consideration: trimmedOrNull(form.consideration),
  };
}

export function totalShares(holdings: readonly Pick<Shareholding, 'shares'>[]): number {
  return holdings.reduce((sum, holding) => sum + holding.shares, 0);
}

// A holding's share of the total in the language's digits and decimal mark; a dash when the
// holdings add up to nothing, since no share of nothing exists.
export function ownershipText(shares: number, total: number, decimals: 1 | 2, locale?: string): string {
  if (!(total > 0) || !Number.isFinite(shares)) return '—';
  return formatPercent((shares / total) * 100, decimals, locale);
}

export function largestShareText(holdings: readonly Pick<Shareholding, 'shares'>[], locale?: string): string {
  const total = totalShares(holdings);
  if (holdings.length === 0) return '—';
  return ownershipText(Math.max(...holdings.map((holding) => holding.shares)), total, 1, locale);
}

export type ChartSlice = { kind: 'disc'; color: string } | { kind: 'path'; color: string; d: string };

function pointAt(angle: number): [number, number] {
  const radians = (angle * Math.PI) / 180 - Math.PI / 2;
  return [100 + 80 * Math.cos(radians), 100 + 80 * Math.sin(radians)];
}

// Slices of a circle of radius 80 around (100, 100), clockwise from the top, in list order.
export function chartSlices(holdings: readonly Pick<Shareholding, 'shares'>[]): ChartSlice[] {
  const total = totalShares(holdings);
  if (!(total > 0)) return [];
  let start = 0;
  return holdings.map((holding, index) => {
    const color = CHART_COLORS[index % CHART_COLORS.length];
    const sweep = (holding.shares / total) * 360;
    const from = start;
    start += sweep;
    if (sweep >= 360) return { kind: 'disc', color };
    const [x1, y1] = pointAt(from);
    const [x2, y2] = pointAt(from + sweep);
    const largeArc = sweep > 180 ? 1 : 0;
    return { kind: 'path', color, d: `M 100 100 L ${x1} ${y1} A 80 80 0 ${largeArc} 1 ${x2} ${y2} Z` };
  });
}
