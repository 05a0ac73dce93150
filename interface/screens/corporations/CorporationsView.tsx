// The corporations of the minute book as cards: choosing one makes it the working corporation;
// a modal form with four tabs creates and edits them.
import { useRef, useState, type ChangeEvent, type KeyboardEvent, type ReactNode } from 'react';
import { useTranslation } from '../../i18n';
import {
  Building2,
  Calendar,
  Check,
  Copy,
  FileText,
  Globe,
  ImagePlus,
  Mail,
  MapPin,
  Pencil,
  Phone,
  Plus,
  Trash2,
  X,
} from 'lucide-react';

import { api } from '../../data-access/api';
import type { Corporation } from '../../data-access/types';
import { useBusy } from '../../shell/useBusy';
import { useModalDialog } from '../../shell/useModalDialog';
import { dateFormat, keyName, parseLocalDate } from '../../shell/utils';
import { EntityHeader, FirstEntityCard, localeOf } from './controls';
import { useRecordForm } from '../recordForm';
import { confirmAndDelete } from '../recordWrites';
import {
  DateField,
  ErrorBanner,
  errorMessageOr,
  FieldLabel,
  inputClass,
  Modal,
  Spinner,
  tabListProps,
  tabProps,
  threeColumnCards,
  VirtualCardGrid,
  FieldError,
  UserText,
  secondaryButton,
  iconButton,
  dangerIconButton,
} from '../../shell/ui';
import {
  ADDRESS_KEYS,
  buildCorporationPayload,
  effectiveMailingAddress,
  emptyCorporationForm,
  formFromCorporation,
  OTHER_TAX_KEY,
  TAX_ID_LABELS,
  textOf,
  withMailingField,
  withMailingSameAsRegistered,
  withRegisteredField,
  withTaxField,
  type AddressKey,
  type CorporationFormValues,
} from './corporationForm';
import {
  isJurisdictionCode,
  JURISDICTION_CODES,
  JURISDICTIONS,
  parseJurisdiction,
  UNKNOWN_JURISDICTION_FLAG,
} from './jurisdictions';

export interface CorporationsViewProps {
  corporations: Corporation[];
  setCorporations: () => Promise<void>;
  selectedCorporationId: string | null;
  onSelectCorporation: (id: string) => void;
}

type FormTab = 'basic' | 'contact' | 'addresses' | 'tax';

export const MAX_LOGO_BYTES = 500 * 1024;

const EMPTY_FORM = emptyCorporationForm();

const ADDRESS_PLACEHOLDER_KEYS = {
  street: 'corporations.address.street',
  city: 'corporations.address.city',
  stateProvince: 'corporations.address.region',
  postalCode: 'corporations.address.postalCode',
  country: 'corporations.address.country',
} as const satisfies Record<AddressKey, string>;

export function CorporationsView({
  corporations,
  setCorporations,
  selectedCorporationId,
  onSelectCorporation,
}: CorporationsViewProps) {
  const { t, i18n } = useTranslation();
  const locale = localeOf(i18n.resolvedLanguage ?? i18n.language);

  const [tab, setTab] = useState<FormTab>('basic');
  const fileInput = useRef<HTMLInputElement>(null);
  // The Add button is hidden while the form is open, so closing a new form returns here.
  const addButton = useRef<HTMLButtonElement>(null);

  const clearFileChooser = () => {
    if (fileInput.current) fileInput.current.value = '';
  };

  const corporationForm = useRecordForm<CorporationFormValues>(EMPTY_FORM, {
    onClose: () => {
      setTab('basic');
      clearFileChooser();
    },
    requiredTexts: {
      name: t('corporations.errors.nameRequired'),
      registrationNumber: t('corporations.errors.registrationRequired'),
    },
  });
  const { isOpen: formOpen, editingId, values: form, setValues: setForm, error, setError, update } = corporationForm;
  const [deleting, runDelete] = useBusy();
  const busy = corporationForm.saving || deleting;

  const closeForm = corporationForm.close;

  const dialog = useModalDialog(formOpen, closeForm, { fallbackFocus: () => addButton.current });

  const openNew = () => corporationForm.open();

  const openEdit = (corporation: Corporation) => {
    corporationForm.open(formFromCorporation(corporation), corporation.id);
    setTab('basic');
  };

  const save = async () => {
    setError('');
    // The required fields are on the first tab: a refusal is shown there.
    if (form.name.trim() === '' || form.registrationNumber.trim() === '') setTab('basic');
    const payload = buildCorporationPayload(form);
    await corporationForm.save(
      () => api.corporations.create(payload),
      (id) => api.corporations.update(id, payload),
      setCorporations,
      (failure) => errorMessageOr(failure, t('corporations.errors.saveFailed')),
    );
  };

  const remove = async (id: string) => {
    const corporation = corporations.find((entry) => entry.id === id);
    if (!corporation) return;
    await confirmAndDelete({
      recordId: id,
      question: t('corporations.deleteConfirm', { name: corporation.name }),
      remove: () => api.corporations.delete(id),
      reload: setCorporations,
      failureText: t('corporations.errors.deleteFailed'),
      during: runDelete,
    });
  };

  const chooseLogo = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (!file) return;
    if (!file.type.startsWith('image/')) {
      setError(t('corporations.errors.imageType'));
      return;
    }
    if (file.size > MAX_LOGO_BYTES) {
      setError(t('corporations.errors.imageSize'));
      return;
    }
    const reader = new FileReader();
    reader.onload = () => {
      update({ logo: typeof reader.result === 'string' ? reader.result : '' });
      setError('');
    };
    reader.onerror = () => setError(t('corporations.errors.imageRead'));
    reader.readAsDataURL(file);
  };

  const removeLogo = () => {
    update({ logo: '' });
    clearFileChooser();
  };

  const countryName = (code: string) =>
    isJurisdictionCode(code) ? t(`jurisdictions.${code}`, { defaultValue: JURISDICTIONS[code].name }) : '';

  const formatIncorporation = (text: string) => {
    const date = parseLocalDate(text);
    if (Number.isNaN(date.getTime())) return text;
    return dateFormat(locale, { year: 'numeric', month: 'short', day: 'numeric' }).format(date);
  };

  const tabs: { id: FormTab; label: string; icon: ReactNode }[] = [
    { id: 'basic', label: t('corporations.tabs.basic'), icon: <Building2 className="h-4 w-4" /> },
    { id: 'contact', label: t('corporations.tabs.contact'), icon: <Mail className="h-4 w-4" /> },
    { id: 'addresses', label: t('corporations.tabs.addresses'), icon: <MapPin className="h-4 w-4" /> },
    { id: 'tax', label: t('corporations.tabs.taxIds'), icon: <FileText className="h-4 w-4" /> },
  ];

  const mailing = effectiveMailingAddress(form);
  const country = form.jurisdictionCountry;

  return (
    <div className="space-y-6" data-screen="corporations">
      <EntityHeader
        icon={Building2}
        accentClass="bg-accent-corporations/10 text-accent-corporations"
        title={t('corporations.title')}
        subtitle={t('corporations.registeredCount', { count: corporations.length })}
      >
        {!formOpen && (
          <button
            ref={addButton}
            type="button"
            className="btn-primary inline-flex items-center gap-2"
            onClick={openNew}
          >
            <Plus className="h-4 w-4" aria-hidden="true" /> {t('common.add')}
          </button>
        )}
      </EntityHeader>

      {corporations.length === 0 ? (
        <FirstEntityCard
          icon={Building2}
          accentClass="bg-accent-corporations/10 text-accent-corporations"
          title={t('corporations.noCorporations')}
          description={t('corporations.emptyDescription')}
          addText={t('corporations.createCorporation')}
          onAdd={openNew}
        />
      ) : (
        <VirtualCardGrid
          sections={[{ key: 'all', items: corporations }]}
          cardKey={(corporation) => corporation.id}
          {...threeColumnCards}
          estimateSize={170}
          card={(corporation, place) => (
            <CorporationCard
              place={place}
              corporation={corporation}
              selected={corporation.id === selectedCorporationId}
              busy={busy}
              onSelect={() => onSelectCorporation(corporation.id)}
              onEdit={() => openEdit(corporation)}
              onDelete={() => void remove(corporation.id)}
              editLabel={t('common.editNamed', { name: corporation.name })}
              deleteLabel={t('common.deleteNamed', { name: corporation.name })}
              incorporatedLabel={t('corporations.incorporated')}
              formatDate={formatIncorporation}
            />
          )}
        />
      )}

      {formOpen && (
        <Modal dialog={dialog} onBackdropClick={closeForm} widthClass="max-w-2xl">
          <div className="flex items-start justify-between gap-4 border-b border-border px-6 py-5">
            <div>
              <h2 {...dialog.titleProps} className="text-lg font-semibold text-foreground">
                {editingId !== null ? t('corporations.editCorporation') : t('corporations.newCorporation')}
              </h2>
              <p className="mt-0.5 text-sm text-muted-foreground">
                {editingId !== null ? t('corporations.updateSubtitle') : t('corporations.addSubtitle')}
              </p>
            </div>
            <button
              type="button"
              className={iconButton}
              aria-label={t('corporations.closeForm')}
              disabled={busy}
              onClick={closeForm}
            >
              <X className="h-5 w-5" aria-hidden="true" />
            </button>
          </div>

          {/* The bar's line is drawn inside it, under the tabs' own: a tab standing over a border
              below the bar would have its bottom cut by the scrolling bar. */}
          <div
            {...tabListProps}
            className="flex gap-1 overflow-x-auto px-4 shadow-[inset_0_-1px_0_var(--color-border)]"
          >
            {tabs.map((entry) => (
              <button
                key={entry.id}
                type="button"
                {...tabProps(tab === entry.id)}
                onClick={() => setTab(entry.id)}
                className={`inline-flex items-center gap-2 whitespace-nowrap border-b-2 px-3 py-3 text-sm font-medium transition-colors ${
                  tab === entry.id
                    ? 'border-accent-corporations text-accent-corporations'
                    : 'border-transparent text-muted-foreground hover:text-foreground'
                }`}
              >
                {entry.icon}
                {entry.label}
              </button>
            ))}
          </div>

          <form
            className="flex min-h-0 flex-1 flex-col"
            noValidate
            onSubmit={(event) => {
              event.preventDefault();
              if (!busy) void save();
            }}
          >
            <div className="flex-1 space-y-4 overflow-y-auto px-6 py-5">
              <ErrorBanner text={error} />

              {tab === 'basic' && (
                <div className="space-y-4">
                  <div>
                    <FieldLabel htmlFor="corporation-name" required>
                      {t('corporations.corporationName')}
                    </FieldLabel>
                    <input
                      data-dialog-initial-focus
                      type="text"
                      className={inputClass}
                      placeholder={t('corporations.namePlaceholder')}
                      value={form.name}
                      disabled={busy}
                      onChange={(event) => update({ name: event.target.value })}
                      {...corporationForm.fieldAttributes('name', 'corporation-name')}
                    />
                    <FieldError fieldId="corporation-name" error={corporationForm.fieldError('name')} />
                  </div>
                  <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
                    <div>
                      <FieldLabel htmlFor="corporation-registration" required>
                        {t('corporations.registrationNumber')}
                      </FieldLabel>
                      <input
                        type="text"
                        className={inputClass}
                        placeholder="123456789"
                        value={form.registrationNumber}
                        disabled={busy}
                        onChange={(event) => update({ registrationNumber: event.target.value })}
                        {...corporationForm.fieldAttributes('registrationNumber', 'corporation-registration')}
                      />
                      <FieldError
                        fieldId="corporation-registration"
                        error={corporationForm.fieldError('registrationNumber')}
                      />
                    </div>
                    <div>
                      <FieldLabel htmlFor="corporation-incorporated">{t('corporations.incorporationDate')}</FieldLabel>
                      <DateField
                        id="corporation-incorporated"
                        className={inputClass}
                        disabled={busy}
                        {...corporationForm.dateField('incorporationDate')}
                      />
                    </div>
                  </div>
                  <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
                    <div>
                      <FieldLabel htmlFor="corporation-country">{t('corporations.jurisdictionCountry')}</FieldLabel>
                      <select
                        id="corporation-country"
                        className={inputClass}
                        value={country}
                        disabled={busy}
                        onChange={(event) => {
                          const value = event.target.value;
                          update({
                            jurisdictionCountry: isJurisdictionCode(value) ? value : '',
                            jurisdictionRegion: '',
                          });
                        }}
                      >
                        <option value="">{t('corporations.selectCountry')}</option>
                        {JURISDICTION_CODES.map((code) => (
                          <option key={code} value={code}>
                            {JURISDICTIONS[code].flag} {countryName(code)}
                          </option>
                        ))}
                      </select>
                    </div>
                    <div>
                      <FieldLabel htmlFor="corporation-region">{t('corporations.jurisdictionRegion')}</FieldLabel>
                      <select
                        id="corporation-region"
                        className={inputClass}
                        value={form.jurisdictionRegion}
                        disabled={busy || country === ''}
                        onChange={(event) => update({ jurisdictionRegion: event.target.value })}
                      >
                        <option value="">{t('corporations.selectRegion')}</option>
                        {country !== '' &&
                          JURISDICTIONS[country].subJurisdictions.map((region) => (
                            <option key={region} value={region}>
                              {region}
                            </option>
                          ))}
                      </select>
                    </div>
                  </div>
                  <div>
                    <FieldLabel htmlFor="corporation-fiscal">{t('corporations.fiscalYearEnd')}</FieldLabel>
                    <input
                      id="corporation-fiscal"
                      type="text"
                      className={inputClass}
                      placeholder={t('corporations.fiscalYearPlaceholder')}
                      value={form.fiscalYearEnd}
                      disabled={busy}
                      onChange={(event) => update({ fiscalYearEnd: event.target.value })}
                    />
                  </div>
                  <div>
                    <span className="mb-1.5 block text-sm font-medium text-foreground">
                      {t('corporations.companyLogo')}
                    </span>
                    <div className="flex items-center gap-4">
                      {form.logo !== '' ? (
                        <div className="relative">
                          <img
                            src={form.logo}
                            alt={t('corporations.logoPreview')}
                            className="h-16 w-16 rounded-xl border border-border bg-white object-contain p-1"
                          />
                          <button
                            type="button"
                            className="absolute -inset-e-2 -top-2 inline-flex h-6 w-6 items-center justify-center rounded-full bg-red-500 text-white shadow hover:bg-red-600 disabled:opacity-50"
                            aria-label={t('common.delete')}
                            disabled={busy}
                            onClick={removeLogo}
                          >
                            <Trash2 className="h-3.5 w-3.5" aria-hidden="true" />
                          </button>
                        </div>
                      ) : (
                        <button
                          type="button"
                          className={secondaryButton}
                          disabled={busy}
                          onClick={() => fileInput.current?.click()}
                        >
                          <ImagePlus className="h-4 w-4" aria-hidden="true" />
                          {t('common.upload')}
                        </button>
                      )}
                      <div className="text-xs text-muted-foreground">
                        <p>PNG, JPG or SVG</p>
                        <p>{t('corporations.maxImageSize')}</p>
                      </div>
                      <input
                        ref={fileInput}
                        type="file"
                        accept="image/*"
                        className="hidden"
                        data-testid="corporation-logo-file"
                        disabled={busy}
                        onChange={chooseLogo}
                      />
                    </div>
                  </div>
                </div>
              )}

              {tab === 'contact' && (
                <div className="space-y-4">
                  <IconField
                    id="corporation-email"
                    label={t('directors.email')}
                    icon={<Mail className="h-4 w-4" />}
                    type="email"
                    placeholder="contact@example.com"
                    value={form.email}
                    disabled={busy}
                    onChange={(email) => update({ email })}
                  />
                  <IconField
                    id="corporation-phone"
                    label={t('directors.phone')}
                    icon={<Phone className="h-4 w-4" />}
                    type="tel"
                    placeholder="+1 (555) 123-4567"
                    value={form.phone}
                    disabled={busy}
                    onChange={(phone) => update({ phone })}
                  />
                  <IconField
                    id="corporation-website"
                    label={t('corporations.website')}
                    icon={<Globe className="h-4 w-4" />}
                    type="url"
                    placeholder="https://www.example.com"
                    value={form.website}
                    disabled={busy}
                    onChange={(website) => update({ website })}
                  />
                </div>
              )}

              {tab === 'addresses' && (
                <div className="space-y-6">
                  <section>
                    <h3 className="mb-3 flex items-center gap-2 text-sm font-semibold text-foreground">
                      <MapPin className="h-4 w-4 text-accent-corporations" aria-hidden="true" />
                      {t('corporations.registeredAddress')}
                    </h3>
                    <AddressInputs
                      prefix="registered"
                      values={form.registeredAddress}
                      placeholder={(key) => t(ADDRESS_PLACEHOLDER_KEYS[key])}
                      disabled={busy}
                      onChange={(key, value) => setForm((current) => withRegisteredField(current, key, value))}
                    />
                  </section>
                  <section>
                    <div className="mb-3 flex items-center justify-between gap-2">
                      <h3 className="flex items-center gap-2 text-sm font-semibold text-foreground">
                        <Mail className="h-4 w-4 text-accent-corporations" aria-hidden="true" />
                        {t('corporations.mailingAddress')}
                      </h3>
                      <button
                        type="button"
                        aria-pressed={form.sameAsRegistered}
                        disabled={busy}
                        onClick={() => setForm(withMailingSameAsRegistered)}
                        className={`inline-flex items-center gap-1.5 rounded-lg border px-2.5 py-1.5 text-xs font-medium transition-colors disabled:opacity-50 ${
                          form.sameAsRegistered
                            ? 'border-accent-corporations bg-accent-corporations/10 text-accent-corporations'
                            : 'border-border text-muted-foreground hover:bg-muted hover:text-foreground'
                        }`}
                      >
                        <Copy className="h-3.5 w-3.5" aria-hidden="true" />
                        {t('corporations.sameAsRegistered')}
                      </button>
                    </div>
                    <AddressInputs
                      prefix="mailing"
                      values={mailing}
                      placeholder={(key) => t(ADDRESS_PLACEHOLDER_KEYS[key])}
                      disabled={busy}
                      onChange={(key, value) => setForm((current) => withMailingField(current, key, value))}
                    />
                  </section>
                </div>
              )}

              {tab === 'tax' &&
                (country === '' ? (
                  <div className="flex flex-col items-center px-4 py-10 text-center text-muted-foreground">
                    <FileText className="mb-3 h-10 w-10 opacity-60" aria-hidden="true" />
                    <p className="max-w-sm text-sm">{t('corporations.selectCountryForTax')}</p>
                  </div>
                ) : (
                  <div className="space-y-4">
                    <div className="flex items-center gap-2 rounded-lg bg-accent-corporations/10 px-3.5 py-2.5 text-sm text-foreground">
                      <span aria-hidden="true" className="text-lg leading-none">
                        {JURISDICTIONS[country].flag}
                      </span>
                      {t('corporations.taxFieldsFor', { country: countryName(country) })}
                    </div>
                    {[TAX_ID_LABELS[country].primary, TAX_ID_LABELS[country].secondary].map((field) => (
                      <div key={field.key}>
                        <FieldLabel htmlFor={`tax-${field.key}`}>{field.label}</FieldLabel>
                        <input
                          id={`tax-${field.key}`}
                          type="text"
                          className={inputClass}
                          placeholder={t('corporations.enterTaxId', { label: field.label })}
                          value={textOf(form.taxInfo[field.key])}
                          disabled={busy}
                          onChange={(event) =>
                            setForm((current) => withTaxField(current, field.key, event.target.value))
                          }
                        />
                      </div>
                    ))}
                    <div>
                      <FieldLabel htmlFor="tax-other">{t('corporations.otherTaxId')}</FieldLabel>
                      <input
                        id="tax-other"
                        type="text"
                        className={inputClass}
                        placeholder={t('corporations.otherTaxPlaceholder')}
                        value={textOf(form.taxInfo[OTHER_TAX_KEY])}
                        disabled={busy}
                        onChange={(event) =>
                          setForm((current) => withTaxField(current, OTHER_TAX_KEY, event.target.value))
                        }
                      />
                    </div>
                  </div>
                ))}
            </div>

            <div className="flex justify-end gap-3 border-t border-border bg-muted/40 px-6 py-4">
              <button type="button" className={secondaryButton} disabled={busy} onClick={closeForm}>
                {t('common.cancel')}
              </button>
              <button type="submit" className="btn-primary inline-flex items-center gap-2" disabled={busy}>
                {busy ? <Spinner /> : <Check className="h-4 w-4" aria-hidden="true" />}
                {editingId !== null ? t('meetings.saveChanges') : t('corporations.createCorporation')}
              </button>
            </div>
          </form>
        </Modal>
      )}
    </div>
  );
}

interface CorporationCardProps {
  corporation: Corporation;
  selected: boolean;
  busy: boolean;
  onSelect: () => void;
  onEdit: () => void;
  onDelete: () => void;
  editLabel: string;
  deleteLabel: string;
  incorporatedLabel: string;
  formatDate: (text: string) => string;
  // Its place among all the cards.
  place: { 'aria-posinset': number; 'aria-setsize': number };
}

function CorporationCard({
  corporation,
  selected,
  busy,
  onSelect,
  onEdit,
  onDelete,
  editLabel,
  deleteLabel,
  incorporatedLabel,
  formatDate,
  place,
}: CorporationCardProps) {
  const { jurisdiction, incorporationDate } = corporation;
  const parsed = parseJurisdiction(jurisdiction);
  const jurisdictionFlag = parsed.country !== '' ? JURISDICTIONS[parsed.country].flag : UNKNOWN_JURISDICTION_FLAG;
  const jurisdictionText =
    parsed.region || (parsed.country !== '' ? JURISDICTIONS[parsed.country].name : '') || jurisdiction;

  const onKeyDown = (event: KeyboardEvent<HTMLLIElement>) => {
    if (event.target !== event.currentTarget) return;
    const key = keyName(event);
    if (key === 'Enter' || key === ' ') {
      event.preventDefault();
      onSelect();
    }
  };

  return (
    // eslint-disable-next-line jsx-a11y/no-noninteractive-element-interactions -- Enter and Space choose it as a click does
    <li
      {...place}
      // eslint-disable-next-line jsx-a11y/no-noninteractive-tabindex -- a row the keyboard reaches to choose it
      tabIndex={0}
      data-row-focus
      aria-current={selected ? 'true' : undefined}
      data-corporation-id={corporation.id}
      data-record-id={corporation.id}
      onClick={onSelect}
      onKeyDown={onKeyDown}
      className={`card group relative cursor-pointer p-5 transition-all ${
        selected ? 'border-accent-corporations! ring-2 ring-accent-corporations/30' : 'hover:-translate-y-0.5'
      }`}
    >
      {selected && (
        <span className="absolute -inset-e-2 -top-2 flex h-6 w-6 items-center justify-center rounded-full bg-accent-corporations text-white shadow dark:text-slate-900">
          <Check className="h-3.5 w-3.5" aria-hidden="true" />
        </span>
      )}
      <div className="flex items-start gap-3">
        {corporation.logo ? (
          <img
            src={corporation.logo}
            alt={`${corporation.name} logo`}
            className="h-12 w-12 shrink-0 rounded-xl border border-border bg-white object-contain p-1"
          />
        ) : (
          <div className="flex h-12 w-12 shrink-0 items-center justify-center rounded-xl bg-accent-corporations/10 text-accent-corporations">
            <Building2 className="h-6 w-6" aria-hidden="true" />
          </div>
        )}
        <div className="min-w-0 flex-1">
          <h2 className="truncate text-base font-semibold text-foreground" title={corporation.name}>
            <UserText>{corporation.name}</UserText>
          </h2>
          <p className="truncate text-sm text-muted-foreground">#{corporation.registrationNumber}</p>
        </div>
        <div className="flex shrink-0 gap-1">
          <button
            type="button"
            className={iconButton}
            title={editLabel}
            aria-label={editLabel}
            disabled={busy}
            onClick={(event) => {
              event.stopPropagation();
              onEdit();
            }}
          >
            <Pencil className="h-4 w-4" aria-hidden="true" />
          </button>
          <button
            type="button"
            className={dangerIconButton}
            title={deleteLabel}
            aria-label={deleteLabel}
            disabled={busy}
            onClick={(event) => {
              event.stopPropagation();
              onDelete();
            }}
          >
            <Trash2 className="h-4 w-4" aria-hidden="true" />
          </button>
        </div>
      </div>
      {(incorporationDate !== '' || jurisdiction !== '') && (
        <div className="mt-4 space-y-1.5 border-t border-border pt-3 text-sm text-muted-foreground">
          {jurisdiction !== '' && (
            <p className="flex items-center gap-2" data-testid="corporation-jurisdiction">
              <span aria-hidden="true" className="text-base leading-none">
                {jurisdictionFlag}
              </span>
              <span className="truncate">{jurisdictionText}</span>
            </p>
          )}
          {incorporationDate !== '' && (
            <p className="flex items-center gap-2">
              <Calendar className="h-4 w-4 shrink-0" aria-hidden="true" />
              <span>
                {incorporatedLabel} {formatDate(incorporationDate)}
              </span>
            </p>
          )}
        </div>
      )}
    </li>
  );
}

interface IconFieldProps {
  id: string;
  label: string;
  icon: ReactNode;
  type: string;
  placeholder: string;
  value: string;
  disabled: boolean;
  onChange: (value: string) => void;
}

function IconField({ id, label, icon, type, placeholder, value, disabled, onChange }: IconFieldProps) {
  return (
    <div>
      <FieldLabel htmlFor={id}>{label}</FieldLabel>
      <div className="relative">
        <span
          className="pointer-events-none absolute inset-s-3 top-1/2 -translate-y-1/2 text-muted-foreground"
          aria-hidden="true"
        >
          {icon}
        </span>
        <input
          id={id}
          type={type}
          className={`${inputClass} ps-9!`}
          placeholder={placeholder}
          value={value}
          disabled={disabled}
          onChange={(event) => onChange(event.target.value)}
        />
      </div>
    </div>
  );
}

interface AddressInputsProps {
  prefix: string;
  values: Record<string, unknown>;
  placeholder: (key: AddressKey) => string;
  disabled: boolean;
  onChange: (key: AddressKey, value: string) => void;
}

function AddressInputs({ prefix, values, placeholder, disabled, onChange }: AddressInputsProps) {
  const input = (key: AddressKey) => (
    <input
      key={key}
      id={`${prefix}-${key}`}
      type="text"
      className={inputClass}
      placeholder={placeholder(key)}
      aria-label={placeholder(key)}
      value={textOf(values[key])}
      disabled={disabled}
      onChange={(event) => onChange(key, event.target.value)}
    />
  );
  const [street, ...rest] = ADDRESS_KEYS;
  return (
    <div className="space-y-3">
      {input(street)}
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">{rest.map(input)}</div>
    </div>
  );
}
