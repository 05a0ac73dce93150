// Looks and helpers shared by the corporation, director and cap-table screens: the PDF
// save flow, the display locale, the title row and the first-record card.
import { Plus, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';

export { saveReport } from '../../reports/save';

export function localeOf(language: string | undefined): string {
  if (!language) return 'en';
  try {
    return Intl.getCanonicalLocales(language)[0] ?? 'en';
  } catch {
    return 'en';
  }
}

// The screen's title row: its icon on the screen's accent (`accentClass`, a background and text
// colour), the title and a line below it, and the screen's buttons at the right.
export function EntityHeader({
  icon: Icon,
  accentClass,
  title,
  titleClass = 'text-foreground',
  subtitle,
  children,
}: {
  icon: LucideIcon;
  accentClass: string;
  title: string;
  titleClass?: string;
  subtitle: string;
  children?: ReactNode;
}) {
  return (
    <header className="flex flex-wrap items-center justify-between gap-4">
      <div className="flex items-center gap-3">
        <div className={`flex h-12 w-12 items-center justify-center rounded-xl ${accentClass}`}>
          <Icon className="h-7 w-7" aria-hidden="true" />
        </div>
        <div>
          <h1 className={`text-2xl font-semibold tracking-tight ${titleClass}`}>{title}</h1>
          <p className="text-sm text-muted-foreground">{subtitle}</p>
        </div>
      </div>
      {children}
    </header>
  );
}

// The screen's body while it has no record yet: an invitation to add the first.
export function FirstEntityCard({
  icon: Icon,
  accentClass,
  title,
  description,
  addText,
  onAdd,
}: {
  icon: LucideIcon;
  accentClass: string;
  title: string;
  description: string;
  addText: string;
  onAdd: () => void;
}) {
  return (
    <div className="card flex flex-col items-center px-6 py-16 text-center">
      <div className={`mb-4 flex h-16 w-16 items-center justify-center rounded-2xl ${accentClass}`}>
        <Icon className="h-8 w-8" aria-hidden="true" />
      </div>
      <h2 className="text-lg font-semibold text-foreground">{title}</h2>
      <p className="mt-1 max-w-md text-sm text-muted-foreground">{description}</p>
      <button type="button" className="btn-primary mt-6 inline-flex items-center gap-2" onClick={onAdd} data-add-record>
        <Plus className="h-4 w-4" aria-hidden="true" />
        {addText}
      </button>
    </div>
  );
}
