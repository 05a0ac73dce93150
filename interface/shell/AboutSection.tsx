// The settings screen's about section: name, version and privacy tiles, and the update row.
import type { TFunction } from 'i18next';
import { RefreshCw } from 'lucide-react';

import { updateErrorText, type UpdaterState } from './useUpdater';
import { primaryButton, Spinner } from './ui';

export interface AboutSectionProps {
  t: TFunction;
  appVersion: string;
  updater: UpdaterState & { check(): Promise<void>; install(): Promise<void> };
}

export function AboutSection({ t, appVersion, updater }: AboutSectionProps) {
  const { status } = updater;
  const turning = status === 'checking' || status === 'downloading';
  const statusLine = {
    idle: () => t('settings.updates.idle'),
    checking: () => t('settings.updates.checking'),
    available: () => t('settings.updates.available', { version: updater.newVersion ?? '' }),
    downloading: () => t('settings.updates.downloading', { progress: Math.round(updater.progress) }),
    ready: () => t('settings.updates.ready'),
    error: () => updateErrorText(updater, t),
  }[status]();

  const tile = (label: string, value: string, valueClass = 'text-foreground') => (
    <div className="rounded-lg bg-muted p-4">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p className={`mt-1 font-semibold ${valueClass}`}>{value}</p>
    </div>
  );

  return (
    <div className="space-y-4">
      <div className="grid grid-cols-3 gap-4">
        {tile(t('settings.about.application'), t('app.name'))}
        <div data-testid="app-version">{tile(t('settings.about.version'), appVersion)}</div>
        {tile(t('settings.about.privacy'), t('settings.about.localOnly'), 'text-green-600')}
      </div>
      <div className="flex items-center gap-4 rounded-lg border border-border p-4">
        <RefreshCw size={20} className={`text-muted-foreground ${turning ? 'animate-spin' : ''}`} />
        <div className="min-w-0 flex-1">
          <p className="font-medium text-foreground">{t('settings.updates.title')}</p>
          <p className="text-sm text-muted-foreground" data-testid="update-status">
            {statusLine}
          </p>
          {status === 'downloading' && (
            <div className="mt-2 h-2 w-full overflow-hidden rounded-full bg-muted">
              <div className="h-full bg-primary transition-all" style={{ width: `${updater.progress}%` }} />
            </div>
          )}
        </div>
        {(status === 'idle' || status === 'error') && (
          <button type="button" className={primaryButton} onClick={() => void updater.check()}>
            {t('settings.updates.checkButton')}
          </button>
        )}
        {status === 'available' && (
          <button type="button" className={primaryButton} onClick={() => void updater.install()}>
            {t('settings.updates.installButton')}
          </button>
        )}
        {(status === 'checking' || status === 'downloading' || status === 'ready') && (
          <Spinner className="h-5 w-5 text-muted-foreground" />
        )}
      </div>
    </div>
  );
}
