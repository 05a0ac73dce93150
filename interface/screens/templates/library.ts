// The Templates screen's view of the library: its search and category filter, and the look of
// each category.
import type { LucideIcon } from 'lucide-react';
import { Award, BookOpen, DollarSign, FileCheck, FileText, FolderOpen, LogOut, Share2, Users } from 'lucide-react';

import { compareCodeUnits } from '../documents/format';
import type { DocumentTemplate, TemplateCategory } from '../../template-library';

export const ALL_CATEGORIES = 'all';

/** `all`, then the offered categories in character-code order. */
export function categoryOptions(templates: readonly DocumentTemplate[]): string[] {
  return [ALL_CATEGORIES, ...[...new Set(templates.map((template) => template.category))].sort(compareCodeUnits)];
}

/**
 * The offered templates, in library order, whose name or description holds the search text
 * (case-insensitive, untrimmed) and whose category is the chosen one unless `all` is chosen.
 */
export function shownTemplates(
  templates: readonly DocumentTemplate[],
  search: string,
  category: string,
): DocumentTemplate[] {
  const needle = search.toLowerCase();
  return templates.filter(
    (template) =>
      (template.name.toLowerCase().includes(needle) || template.description.toLowerCase().includes(needle)) &&
      (category === ALL_CATEGORIES || template.category === category),
  );
}

export const TEMPLATE_CATEGORY_ICONS: Record<TemplateCategory, LucideIcon> = {
  Resolutions: BookOpen,
  Notices: FileCheck,
  Appointments: Users,
  Minutes: FileText,
  Financial: DollarSign,
  Resignations: LogOut,
  Stock: Share2,
  Compliance: Award,
  Filings: FolderOpen,
};

// A pale tint with a dark shade of the colour in the light theme, a faint tint with a light
// shade in the dark theme.
export const TEMPLATE_CATEGORY_STYLES: Record<TemplateCategory, string> = {
  Resolutions: 'bg-blue-50 text-blue-700 dark:bg-blue-500/10 dark:text-blue-300',
  Notices: 'bg-purple-50 text-purple-700 dark:bg-purple-500/10 dark:text-purple-300',
  Appointments: 'bg-green-50 text-green-700 dark:bg-green-500/10 dark:text-green-300',
  Minutes: 'bg-indigo-50 text-indigo-700 dark:bg-indigo-500/10 dark:text-indigo-300',
  Financial: 'bg-emerald-50 text-emerald-700 dark:bg-emerald-500/10 dark:text-emerald-300',
  Resignations: 'bg-orange-50 text-orange-700 dark:bg-orange-500/10 dark:text-orange-300',
  Stock: 'bg-pink-50 text-pink-700 dark:bg-pink-500/10 dark:text-pink-300',
  Compliance: 'bg-cyan-50 text-cyan-700 dark:bg-cyan-500/10 dark:text-cyan-300',
  Filings: 'bg-amber-50 text-amber-700 dark:bg-amber-500/10 dark:text-amber-300',
};
