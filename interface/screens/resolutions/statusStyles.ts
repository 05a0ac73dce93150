// The four resolution statuses with their labels, icons and colours. Any other stored status
// is shown with the Pending look; statuses compare exactly.
import type { ParseKeys } from 'i18next';
import { CircleCheck, CirclePlay, CircleX, Clock, type LucideIcon } from 'lucide-react';

export type ResolutionStatus = 'Approved' | 'Pending' | 'Executed' | 'Rejected';

export interface ResolutionStatusStyle {
  labelKey: ParseKeys;
  icon: LucideIcon;
  text: string;
  tint: string;
  border: string;
}

export const RESOLUTION_STATUS_STYLES: Readonly<Record<ResolutionStatus, ResolutionStatusStyle>> = {
  Approved: {
    labelKey: 'dashboard.status.approved',
    icon: CircleCheck,
    text: 'text-emerald-600 dark:text-emerald-400',
    tint: 'bg-emerald-50 dark:bg-emerald-500/10',
    border: 'border-emerald-200 dark:border-emerald-500/30',
  },
  Pending: {
    labelKey: 'resolutions.pending',
    icon: Clock,
    text: 'text-amber-600 dark:text-amber-400',
    tint: 'bg-amber-50 dark:bg-amber-500/10',
    border: 'border-amber-200 dark:border-amber-500/30',
  },
  Executed: {
    labelKey: 'dashboard.status.executed',
    icon: CirclePlay,
    text: 'text-blue-600 dark:text-blue-400',
    tint: 'bg-blue-50 dark:bg-blue-500/10',
    border: 'border-blue-200 dark:border-blue-500/30',
  },
  Rejected: {
    labelKey: 'resolutions.rejected',
    icon: CircleX,
    text: 'text-red-600 dark:text-red-400',
    tint: 'bg-red-50 dark:bg-red-500/10',
    border: 'border-red-200 dark:border-red-500/30',
  },
};

// Order of the status cards and of the filter.
export const CARD_STATUSES: readonly ResolutionStatus[] = ['Approved', 'Pending', 'Executed', 'Rejected'];
// Order of the form's choice.
export const FORM_STATUSES: readonly ResolutionStatus[] = ['Pending', 'Approved', 'Rejected', 'Executed'];

export function isResolutionStatus(status: string): status is ResolutionStatus {
  return Object.hasOwn(RESOLUTION_STATUS_STYLES, status);
}

export function statusStyle(status: string): ResolutionStatusStyle {
  return isResolutionStatus(status) ? RESOLUTION_STATUS_STYLES[status] : RESOLUTION_STATUS_STYLES.Pending;
}

// Every UTF-16 unit other than an ASCII letter or digit becomes "_" (so a character outside
// the Basic Multilingual Plane gives two), cut to 30.
export function resolutionFileName(title: string): string {
  return `Resolution_${title.replace(/[^A-Za-z0-9]/g, '_').slice(0, 30)}.pdf`;
}

export function resolutionsFileName(corporationName: string): string {
  return `${corporationName}_Resolutions.pdf`;
}
