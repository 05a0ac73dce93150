// The one set of button and field looks every screen and dialog draws its controls with.

const buttonBase =
  'inline-flex items-center justify-center gap-2 rounded-lg text-sm font-medium transition-colors disabled:cursor-not-allowed disabled:opacity-50';

export const primaryButton = `${buttonBase} bg-primary px-4 py-2 text-white shadow-sm hover:bg-primary-light`;

// A screen's main action in the screen's own accent colour: the screen adds its `bg-` colour.
export const accentButton = `${buttonBase} px-4 py-2 text-white shadow-sm hover:brightness-110`;

export const secondaryButton = `${buttonBase} border border-border bg-card px-3.5 py-2 text-foreground shadow-sm hover:bg-muted`;

export const dangerButton = `${buttonBase} border border-red-200 bg-card px-3.5 py-2 text-red-600 shadow-sm hover:bg-red-50 dark:border-red-500/30 dark:text-red-400 dark:hover:bg-red-500/10`;

export const destructiveButton = `${buttonBase} bg-red-600 px-4 py-2 text-white shadow-sm hover:bg-red-700`;

export const linkButton =
  'inline-flex items-center gap-1.5 rounded-md px-2 py-1 text-sm font-medium text-muted-foreground transition-colors hover:bg-muted hover:text-foreground';

export const iconButton = `${buttonBase} h-8 w-8 shrink-0 text-muted-foreground hover:bg-muted hover:text-foreground`;

export const dangerIconButton = `${buttonBase} h-8 w-8 shrink-0 text-muted-foreground hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10 dark:hover:text-red-400`;

export const inputClass =
  'w-full rounded-lg border border-border bg-card px-3.5 py-2.5 text-sm text-foreground placeholder:text-muted-foreground/70 disabled:cursor-not-allowed disabled:opacity-60';

export const labelClass = 'mb-1.5 block text-sm font-medium text-foreground';
