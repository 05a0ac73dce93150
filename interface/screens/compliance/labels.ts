// Translation keys and colours of the compliance vocabulary. A value outside the vocabulary
// (possible for statuses and recurrence types stored by other means) shows as its own text.
import type { ParseKeys } from 'i18next';

import type { RequirementCategory } from './requirements';

export const STATUS_LABEL_KEYS: Readonly<Record<string, ParseKeys>> = {
  Compliant: 'compliance.compliant',
  'In Progress': 'compliance.inProgress',
  'Non-Compliant': 'compliance.nonCompliant',
};

export const RECURRENCE_LABEL_KEYS: Readonly<Record<string, ParseKeys>> = {
  monthly: 'compliance.recurrence.monthly',
  quarterly: 'compliance.recurrence.quarterly',
  yearly: 'compliance.recurrence.yearly',
  'one-time': 'compliance.recurrence.one-time',
};

export const CATEGORY_LABEL_KEYS: Readonly<Record<RequirementCategory, ParseKeys>> = {
  filing: 'compliance.categories.filing',
  tax: 'compliance.categories.tax',
  meeting: 'compliance.categories.meeting',
  corporate: 'compliance.categories.corporate',
};

export function labelKeyOf(keys: Readonly<Record<string, ParseKeys>>, value: string): ParseKeys | null {
  return Object.hasOwn(keys, value) ? keys[value] : null;
}

export const STATUS_BADGES: Readonly<Record<string, string>> = {
  Compliant:
    'border-emerald-200 bg-emerald-50 text-emerald-700 dark:border-emerald-500/30 dark:bg-emerald-500/15 dark:text-emerald-300',
  'In Progress':
    'border-amber-200 bg-amber-50 text-amber-700 dark:border-amber-500/30 dark:bg-amber-500/15 dark:text-amber-300',
  'Non-Compliant': 'border-red-200 bg-red-50 text-red-700 dark:border-red-500/30 dark:bg-red-500/15 dark:text-red-300',
};
export const NEUTRAL_BADGE =
  'border-slate-200 bg-[hsl(var(--muted,220_14%_96%))] text-[hsl(var(--muted-foreground,220_9%_46%))] dark:border-slate-600';

// The list dot: an unknown status is drawn as one still in progress.
export function listDotClass(status: string): string {
  if (status === 'Compliant') return 'bg-emerald-500';
  if (status === 'Non-Compliant') return 'bg-red-500';
  return 'bg-amber-500';
}

export const CATEGORY_BADGES: Readonly<Record<RequirementCategory, string>> = {
  tax: 'bg-amber-50 text-amber-700 dark:bg-amber-500/15 dark:text-amber-300',
  filing: 'bg-blue-50 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300',
  meeting: 'bg-violet-50 text-violet-700 dark:bg-violet-500/15 dark:text-violet-300',
  corporate: 'bg-emerald-50 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300',
};
