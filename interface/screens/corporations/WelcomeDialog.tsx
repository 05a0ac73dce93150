// The first-run dialog: asks for the first corporation, or records that the user skipped it.
// Either outcome is stored so that the dialog never comes back.
import { useState } from 'react';
import { useTranslation } from '../../i18n';
import { Building2 } from 'lucide-react';

import { api } from '../../data-access/api';
import type { Corporation } from '../../data-access/types';
import { useModalDialog } from '../../shell/useModalDialog';
import { focusInView, formatLocalDate } from '../../shell/utils';
import {
  ErrorBanner,
  errorMessageOr,
  FieldLabel,
  fieldErrorAttributes,
  fieldErrorId,
  inputClass,
  Modal,
  secondaryButton,
  Spinner,
} from '../../shell/ui';
import { JURISDICTION_CODES, JURISDICTIONS } from './jurisdictions';

export const ONBOARDING_COMPLETED_KEY = 'onboarding_completed';
export const ONBOARDING_DISMISSED_KEY = 'onboarding_dismissed';

export interface WelcomeDialogProps {
  onComplete: (corporation: Corporation) => void;
  onSkip: () => void;
}

export function WelcomeDialog({ onComplete, onSkip }: WelcomeDialogProps) {
  const { t } = useTranslation();
  const [name, setName] = useState('');
  const [registrationNumber, setRegistrationNumber] = useState('');
  const [jurisdiction, setJurisdiction] = useState('');
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState('');
  // The corporation once it is stored: a retry then repeats only the settings write, and the
  // fields and Skip stay disabled, since the corporation they describe exists already.
  const [created, setCreated] = useState<Corporation | null>(null);
  // The field the last try was refused for, marked for screen readers and given the focus.
  const [refused, setRefused] = useState('');
  const marks = (id: string) => fieldErrorAttributes(id, refused === id ? error : undefined, true);

  // A failed write of the skip leaves the dialog open without a message; the rejection is
  // left to the page's unhandled-rejection report.
  const skip = async () => {
    await api.settings.set(ONBOARDING_DISMISSED_KEY, true);
    onSkip();
  };

  const dialog = useModalDialog(true, () => {
    if (!creating && !created) void skip();
  });

  const create = async () => {
    if (!created) {
      const refusal: [string, string] | null =
        name.trim() === ''
          ? ['welcome-name', t('welcome.errors.nameRequired')]
          : registrationNumber.trim() === ''
            ? ['welcome-registration', t('welcome.errors.registrationRequired')]
            : jurisdiction === ''
              ? ['welcome-jurisdiction', t('welcome.errors.jurisdictionRequired')]
              : null;
      setRefused(refusal?.[0] ?? '');
      if (refusal) {
        setError(refusal[1]);
        const field = document.getElementById(refusal[0]);
        if (field) focusInView(field);
        return;
      }
    }
    setCreating(true);
    setError('');
    let corporation = created;
    try {
      if (!corporation) {
        corporation = await api.corporations.create({
          name: name.trim(),
          registrationNumber: registrationNumber.trim(),
          jurisdiction,
          incorporationDate: formatLocalDate(),
        });
        setCreated(corporation);
      }
      await api.settings.set(ONBOARDING_COMPLETED_KEY, true);
      // The creating mark stays: the dialog is about to be removed.
      onComplete(corporation);
    } catch (failure) {
      const fallback = corporation ? 'welcome.errors.finishFailed' : 'welcome.errors.createFailed';
      setError(errorMessageOr(failure, t(fallback)));
      setCreating(false);
    }
  };

  const locked = creating || created !== null;

  return (
    <Modal dialog={dialog} widthClass="max-w-md">
      {/* The heading scrolls with the fields, so that on a short page the buttons below stay in
          sight and the fields keep the rest. */}
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="flex flex-col items-center border-b border-border px-6 pb-5 pt-7 text-center">
          <div className="mb-3 flex h-14 w-14 items-center justify-center rounded-2xl bg-accent-corporations/10 text-accent-corporations">
            <Building2 className="h-7 w-7" aria-hidden="true" />
          </div>
          <h2 {...dialog.titleProps} className="text-xl font-semibold text-foreground">
            {t('welcome.title')}
          </h2>
          <p {...dialog.descriptionProps} className="mt-1 text-sm text-muted-foreground">
            {t('welcome.subtitle')}
          </p>
        </div>

        <form
          id="welcome-form"
          className="space-y-4 px-6 py-5"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            if (!creating) void create();
          }}
        >
          <p className="text-sm font-medium text-foreground">{t('welcome.setupFirst')}</p>
          <ErrorBanner text={error} id={refused ? fieldErrorId(refused) : undefined} />
          <div>
            <FieldLabel htmlFor="welcome-name" required>
              {t('corporations.corporationName')}
            </FieldLabel>
            <input
              id="welcome-name"
              {...marks('welcome-name')}
              data-dialog-initial-focus
              type="text"
              className={inputClass}
              placeholder="Acme Corporation Inc."
              value={name}
              disabled={locked}
              onChange={(event) => setName(event.target.value)}
            />
          </div>
          <div>
            <FieldLabel htmlFor="welcome-registration" required>
              {t('corporations.registrationNumber')}
            </FieldLabel>
            <input
              id="welcome-registration"
              {...marks('welcome-registration')}
              type="text"
              className={inputClass}
              placeholder="BC1234567"
              value={registrationNumber}
              disabled={locked}
              onChange={(event) => setRegistrationNumber(event.target.value)}
            />
          </div>
          <div>
            <FieldLabel htmlFor="welcome-jurisdiction" required>
              {t('corporations.jurisdiction')}
            </FieldLabel>
            <select
              id="welcome-jurisdiction"
              {...marks('welcome-jurisdiction')}
              className={inputClass}
              value={jurisdiction}
              disabled={locked}
              onChange={(event) => setJurisdiction(event.target.value)}
            >
              <option value="">{t('welcome.selectJurisdiction')}</option>
              {JURISDICTION_CODES.map((code) => {
                const info = JURISDICTIONS[code];
                return (
                  <optgroup
                    key={code}
                    label={`${info.flag} ${t(`jurisdictions.${code}`, { defaultValue: info.name })}`}
                  >
                    {info.subJurisdictions.map((region) => (
                      <option key={region} value={`${region}, ${info.name}`}>
                        {region}
                      </option>
                    ))}
                  </optgroup>
                );
              })}
            </select>
          </div>
          <p className="text-xs text-muted-foreground">{t('welcome.moreDetailsLater')}</p>
        </form>
      </div>
      <div className="grid shrink-0 grid-cols-2 gap-3 border-t border-border px-6 py-4">
        <button type="button" className={secondaryButton} disabled={locked} onClick={() => void skip()}>
          {t('welcome.skipForNow')}
        </button>
        <button
          type="submit"
          form="welcome-form"
          className="btn-primary inline-flex items-center justify-center gap-2"
          disabled={creating}
        >
          {creating ? (
            <>
              <Spinner /> {t('welcome.creating')}
            </>
          ) : (
            t('welcome.createAndStart')
          )}
        </button>
      </div>
    </Modal>
  );
}
