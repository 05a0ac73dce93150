// Stand-in until the Corporations screen lands; it only shows the view's title.
import { useTranslation } from '../../i18n';

import type { Corporation } from '../../data-access/types';

export interface CorporationsViewProps {
  corporations: Corporation[];
  setCorporations: () => Promise<void>;
  selectedCorporationId: string;
  onSelectCorporation: (id: string) => void;
}

export function CorporationsView(_props: CorporationsViewProps) {
  const { t } = useTranslation();
  return <h1 data-screen="corporations">{t('nav.corporations')}</h1>;
}

export interface WelcomeDialogProps {
  onComplete: (corporation: Corporation) => void;
  onSkip: () => void;
}

export function WelcomeDialog({ onSkip }: WelcomeDialogProps) {
  const { t } = useTranslation();
  return (
    <div role="dialog" aria-modal="true" className="fixed inset-0 z-50 flex items-center justify-center bg-black/40">
      <div className="card p-8">
        <h2>{t('welcome.title')}</h2>
        <button type="button" className="btn-primary mt-4" onClick={onSkip}>
          {t('welcome.skipForNow')}
        </button>
      </div>
    </div>
  );
}
