// The board of the working corporation: directors as cards, grouped by status and then by
// position, a modal form to create and edit them, and the directors report as a PDF file.
import { useEffect, useEffectEvent } from 'react';
import { useTranslation } from '../../i18n';
import { FileDown, Mail, Pencil, Phone, Plus, Trash2, User, Users, X } from 'lucide-react';

import { api } from '../../data-access/api';
import type { Corporation, CreateDirectorInput, Director } from '../../data-access/types';
import { useModalDialog } from '../../shell/useModalDialog';
import { dateFormat, formatLocalDate, parseLocalDate } from '../../shell/utils';
import { EntityHeader, FirstEntityCard, localeOf } from '../corporations/controls';
import { useRevealRequest, type RevealRequest } from '../governance-common/useRevealRecord';
import { useRecordForm, useReportExport } from '../recordForm';
import { confirmAndDelete, holdingFlag } from '../recordWrites';
import {
  DateField,
  ErrorBanner,
  failureText,
  FieldLabel,
  inputClass,
  Modal,
  Spinner,
  threeColumnCards,
  VirtualCardGrid,
  FieldError,
  UserText,
  secondaryButton,
  iconButton,
  dangerIconButton,
} from '../../shell/ui';

export interface DirectorsViewProps {
  directors: Director[];
  setDirectors: () => Promise<void>;
  selectedCorporationId: string | null;
  corporations: Corporation[];
  // A director to show, focused (chosen in the header's search).
  reveal?: RevealRequest | null;
}

// Stored values are the English words, whatever the interface language.
export const DIRECTOR_POSITIONS = [
  { value: 'Director', labelKey: 'directors.positions.director' },
  { value: 'Shareholder', labelKey: 'directors.positions.shareholder' },
  { value: 'President', labelKey: 'directors.positions.president' },
  { value: 'Vice President', labelKey: 'directors.positions.vicePresident' },
  { value: 'Secretary', labelKey: 'directors.positions.secretary' },
  { value: 'Treasurer', labelKey: 'directors.positions.treasurer' },
  { value: 'Chief Officer', labelKey: 'directors.positions.chiefOfficer' },
] as const;

export const DIRECTOR_STATUSES = [
  { value: 'Active', labelKey: 'directors.active' },
  { value: 'Inactive', labelKey: 'directors.inactive' },
] as const;

export interface DirectorFormValues {
  name: string;
  position: string;
  email: string;
  phone: string;
  appointmentDate: string;
  resignationDate: string;
  status: string;
}

export const EMPTY_DIRECTOR_FORM: Readonly<DirectorFormValues> = Object.freeze({
  name: '',
  position: '',
  email: '',
  phone: '',
  appointmentDate: '',
  resignationDate: '',
  status: 'Active',
});

// The first character of each of the first two words, upper-cased.
export function directorInitials(name: string): string {
  return name
    .split(' ')
    .filter((word) => word !== '')
    .slice(0, 2)
    .map((word) => Array.from(word)[0].toUpperCase())
    .join('');
}

// The same eight keys, in this order, for a create and an update. The share percentage is
// never sent, so an update keeps what is stored.
export function buildDirectorPayload(
  form: DirectorFormValues,
  corporationId: string,
  today: string = formatLocalDate(),
): CreateDirectorInput {
  const trimmedOrNull = (text: string) => (text.trim() === '' ? null : text.trim());
  return {
    corporationId,
    name: form.name.trim(),
    position: form.position,
    email: trimmedOrNull(form.email),
    phone: trimmedOrNull(form.phone),
    appointmentDate: form.appointmentDate !== '' ? form.appointmentDate : today,
    resignationDate: form.resignationDate !== '' ? form.resignationDate : null,
    status: form.status,
  };
}

function positionsInOrder(directors: Director[]): string[] {
  const seen: string[] = [];
  for (const director of directors) if (!seen.includes(director.position)) seen.push(director.position);
  return seen;
}

export function DirectorsView({
  directors,
  setDirectors,
  selectedCorporationId,
  corporations,
  reveal,
}: DirectorsViewProps) {
  const { t, i18n } = useTranslation();
  const locale = localeOf(i18n.resolvedLanguage ?? i18n.language);

  const directorForm = useRecordForm<DirectorFormValues>(
    { ...EMPTY_DIRECTOR_FORM },
    {
      requiredTexts: {
        name: t('directors.errors.nameRequired'),
        position: t('directors.errors.positionRequired'),
      },
    },
  );
  const { isOpen: formOpen, editingId, values: form, error, saving, setSaving, update } = directorForm;
  const [exporting, exportReport] = useReportExport(t('directors.errors.exportFailed'));

  const corporation = corporations.find((entry) => entry.id === selectedCorporationId);
  const own = directors.filter((director) => director.corporationId === selectedCorporationId);
  const active = own.filter((director) => director.status === 'Active');
  const inactive = own.filter((director) => director.status === 'Inactive');

  const closeForm = directorForm.close;
  const { revealItem, onRevealed } = useRevealRequest(reveal, (id) => own.some((director) => director.id === id));

  const dialog = useModalDialog(formOpen, closeForm);

  // A form never outlives the corporation it was opened for.
  const corporationShown = useEffectEvent(closeForm);
  useEffect(() => {
    corporationShown();
  }, [selectedCorporationId]);

  const openNew = () => directorForm.open();

  const openEdit = (director: Director) =>
    directorForm.open(
      {
        name: director.name,
        position: director.position,
        email: director.email ?? '',
        phone: director.phone ?? '',
        appointmentDate: director.appointmentDate,
        resignationDate: director.resignationDate ?? '',
        status: director.status,
      },
      director.id,
    );

  const save = async () => {
    const payload = buildDirectorPayload(form, selectedCorporationId ?? '');
    await directorForm.save(
      () => api.directors.create(payload),
      (id) => api.directors.update(id, payload),
      setDirectors,
      (failure) => {
        console.error('Failed to save director:', failure);
        return failureText(failure) || t('directors.errors.saveFailed');
      },
    );
  };

  const remove = async (id: string) => {
    const director = directors.find((entry) => entry.id === id);
    if (!director) return;
    await confirmAndDelete({
      recordId: id,
      question: t('directors.deleteConfirm', { name: director.name }),
      remove: () => api.directors.delete(id),
      reload: setDirectors,
      failureText: t('directors.errors.deleteFailed'),
      during: holdingFlag(setSaving),
    });
  };

  const exportDirectors = () =>
    corporation && exportReport('buildDirectorsPdf', [own, corporation], `${corporation.name}_Directors.pdf`);

  const positionLabel = (value: string) => {
    const known = DIRECTOR_POSITIONS.find((entry) => entry.value === value);
    return known ? t(known.labelKey) : value;
  };

  const formatMonthYear = (text: string) => {
    const date = parseLocalDate(text);
    if (Number.isNaN(date.getTime())) return text;
    return dateFormat(locale, { month: 'short', year: 'numeric' }).format(date);
  };

  // A status's directors by position, in the order the positions first occur, drawn while in
  // view.
  const section = (members: Director[], isActive: boolean) => (
    <section className="space-y-2" aria-label={isActive ? t('directors.active') : t('directors.inactive')}>
      <div className="flex items-center gap-3">
        <span
          className={`h-2.5 w-2.5 rounded-full ${isActive ? 'bg-emerald-500' : 'bg-slate-400'}`}
          aria-hidden="true"
        />
        <h2 className="text-sm font-semibold text-foreground">
          {isActive ? t('directors.active') : t('directors.inactive')}
        </h2>
        <div className="h-px flex-1 bg-border" />
        <span className="text-xs text-muted-foreground">{t('directors.members', { count: members.length })}</span>
      </div>
      <VirtualCardGrid
        sections={positionsInOrder(members).map((position) => {
          const group = members.filter((director) => director.position === position);
          return {
            key: position,
            items: group,
            head: (
              <h3 className="pt-3 text-xs font-semibold uppercase tracking-wider text-muted-foreground">
                {positionLabel(position)} ({group.length})
              </h3>
            ),
          };
        })}
        cardKey={(director) => director.id}
        revealCard={revealItem}
        onRevealed={onRevealed}
        {...threeColumnCards}
        estimateSize={150}
        card={(director, place) => {
          return (
            <DirectorCard
              director={director}
              place={place}
              isActive={isActive}
              positionLabel={positionLabel(director.position)}
              footer={
                isActive
                  ? director.appointmentDate
                    ? `${t('directors.since')} ${formatMonthYear(director.appointmentDate)}`
                    : ''
                  : director.resignationDate
                    ? `${t('directors.left')} ${formatMonthYear(director.resignationDate)}`
                    : ''
              }
              editLabel={t('common.editNamed', { name: director.name })}
              deleteLabel={t('common.deleteNamed', { name: director.name })}
              onEdit={() => openEdit(director)}
              onDelete={() => void remove(director.id)}
            />
          );
        }}
      />
    </section>
  );

  return (
    <div className="space-y-6" data-screen="directors">
      <EntityHeader
        icon={Users}
        accentClass="bg-accent-directors/10 text-accent-directors"
        title={t('directors.title')}
        subtitle={t('directors.summary', { total: own.length, active: active.length })}
      >
        <div className="flex items-center gap-2">
          <button
            type="button"
            className={secondaryButton}
            disabled={exporting || own.length === 0}
            onClick={() => void exportDirectors()}
          >
            {exporting ? <Spinner /> : <FileDown className="h-4 w-4" aria-hidden="true" />}
            {t('directors.exportPdf')}
          </button>
          <button type="button" className="btn-primary inline-flex items-center gap-2" onClick={openNew}>
            <Plus className="h-4 w-4" aria-hidden="true" /> {t('directors.addDirector')}
          </button>
        </div>
      </EntityHeader>

      {own.length === 0 ? (
        <FirstEntityCard
          icon={User}
          accentClass="bg-accent-directors/10 text-accent-directors"
          title={t('directors.noDirectors')}
          description={t('directors.emptyDescription')}
          addText={t('directors.addFirstDirector')}
          onAdd={openNew}
        />
      ) : (
        <div className="space-y-8">
          {active.length > 0 && section(active, true)}
          {inactive.length > 0 && section(inactive, false)}
        </div>
      )}

      {formOpen && (
        <Modal dialog={dialog}>
          <div className="flex items-start justify-between gap-4 border-b border-border px-6 py-5">
            <div>
              <h2 {...dialog.titleProps} className="text-lg font-semibold text-foreground">
                {editingId !== null ? t('directors.editDirector') : t('directors.addDirector')}
              </h2>
              <p className="mt-0.5 text-sm text-muted-foreground">{t('directors.formSubtitle')}</p>
            </div>
            <button type="button" className={iconButton} aria-label={t('directors.closeForm')} onClick={closeForm}>
              <X className="h-5 w-5" aria-hidden="true" />
            </button>
          </div>

          <form
            className="flex min-h-0 flex-1 flex-col"
            noValidate
            onSubmit={(event) => {
              event.preventDefault();
              if (!saving) void save();
            }}
          >
            <div className="flex-1 space-y-4 overflow-y-auto px-6 py-5">
              <ErrorBanner text={error} />
              <div>
                <FieldLabel htmlFor="director-name" required>
                  {t('directors.directorName')}
                </FieldLabel>
                <input
                  type="text"
                  className={inputClass}
                  placeholder="Jane Smith"
                  value={form.name}
                  onChange={(event) => update({ name: event.target.value })}
                  {...directorForm.fieldAttributes('name', 'director-name')}
                />
                <FieldError fieldId="director-name" error={directorForm.fieldError('name')} />
              </div>
              <div>
                <FieldLabel htmlFor="director-position" required>
                  {t('directors.position')}
                </FieldLabel>
                <select
                  className={inputClass}
                  value={form.position}
                  onChange={(event) => update({ position: event.target.value })}
                  {...directorForm.fieldAttributes('position', 'director-position')}
                >
                  <option value="">{t('directors.selectPosition')}</option>
                  {DIRECTOR_POSITIONS.map((entry) => (
                    <option key={entry.value} value={entry.value}>
                      {t(entry.labelKey)}
                    </option>
                  ))}
                  {form.position !== '' && !DIRECTOR_POSITIONS.some((entry) => entry.value === form.position) && (
                    <option value={form.position}>{form.position}</option>
                  )}
                </select>
                <FieldError fieldId="director-position" error={directorForm.fieldError('position')} />
              </div>
              <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
                <div>
                  <FieldLabel htmlFor="director-email">{t('directors.email')}</FieldLabel>
                  <input
                    id="director-email"
                    type="email"
                    className={inputClass}
                    placeholder="jane.smith@example.com"
                    value={form.email}
                    onChange={(event) => update({ email: event.target.value })}
                  />
                </div>
                <div>
                  <FieldLabel htmlFor="director-phone">{t('directors.phone')}</FieldLabel>
                  <input
                    id="director-phone"
                    type="tel"
                    className={inputClass}
                    placeholder="+1 (555) 0000"
                    value={form.phone}
                    onChange={(event) => update({ phone: event.target.value })}
                  />
                </div>
              </div>
              <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
                <div>
                  <FieldLabel htmlFor="director-appointed">{t('directors.appointmentDate')}</FieldLabel>
                  <DateField
                    id="director-appointed"
                    className={inputClass}
                    {...directorForm.dateField('appointmentDate')}
                  />
                </div>
                <div>
                  <FieldLabel htmlFor="director-resigned">{t('directors.resignationDate')}</FieldLabel>
                  <DateField
                    id="director-resigned"
                    className={inputClass}
                    {...directorForm.dateField('resignationDate')}
                  />
                </div>
              </div>
              <div>
                <FieldLabel htmlFor="director-status">{t('common.status')}</FieldLabel>
                <select
                  id="director-status"
                  className={inputClass}
                  value={form.status}
                  onChange={(event) => update({ status: event.target.value })}
                >
                  {DIRECTOR_STATUSES.map((entry) => (
                    <option key={entry.value} value={entry.value}>
                      {t(entry.labelKey)}
                    </option>
                  ))}
                  {!DIRECTOR_STATUSES.some((entry) => entry.value === form.status) && (
                    <option value={form.status}>{form.status}</option>
                  )}
                </select>
              </div>
            </div>
            <div className="flex justify-end gap-3 border-t border-border bg-muted/40 px-6 py-4">
              <button type="button" className={secondaryButton} disabled={saving} onClick={closeForm}>
                {t('common.cancel')}
              </button>
              <button type="submit" className="btn-primary inline-flex items-center gap-2" disabled={saving}>
                {saving && <Spinner />}
                {editingId !== null ? t('directors.saveChanges') : t('directors.addDirector')}
              </button>
            </div>
          </form>
        </Modal>
      )}
    </div>
  );
}

interface DirectorCardProps {
  director: Director;
  isActive: boolean;
  positionLabel: string;
  footer: string;
  editLabel: string;
  deleteLabel: string;
  onEdit: () => void;
  onDelete: () => void;
  // Its place among the cards of its group.
  place: { 'aria-posinset': number; 'aria-setsize': number };
}

function DirectorCard({
  director,
  isActive,
  positionLabel,
  footer,
  editLabel,
  deleteLabel,
  onEdit,
  onDelete,
  place,
}: DirectorCardProps) {
  return (
    <li
      {...place}
      // eslint-disable-next-line jsx-a11y/no-noninteractive-tabindex -- the row takes the focus for the keys that walk the list
      tabIndex={0}
      data-row-focus
      data-director-id={director.id}
      data-record-id={director.id}
      className={`card group relative p-5 transition-all ${isActive ? 'hover:-translate-y-0.5' : 'opacity-60'}`}
    >
      <div className="flex items-start gap-3">
        <div
          aria-hidden="true"
          className={`flex h-11 w-11 shrink-0 items-center justify-center rounded-xl text-sm font-semibold ${
            isActive
              ? 'bg-linear-to-br from-violet-500 to-indigo-600 text-white shadow-sm'
              : 'bg-muted text-muted-foreground'
          }`}
        >
          {directorInitials(director.name)}
        </div>
        <div className="min-w-0 flex-1">
          <h4 className={`truncate text-base font-semibold text-foreground ${isActive ? '' : 'line-through'}`}>
            <UserText>{director.name}</UserText>
          </h4>
          <p className="truncate text-sm text-muted-foreground">{positionLabel}</p>
        </div>
        <div className="flex shrink-0 gap-1 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
          <button type="button" className={iconButton} title={editLabel} aria-label={editLabel} onClick={onEdit}>
            <Pencil className="h-4 w-4" aria-hidden="true" />
          </button>
          <button
            type="button"
            className={dangerIconButton}
            title={deleteLabel}
            aria-label={deleteLabel}
            onClick={onDelete}
          >
            <Trash2 className="h-4 w-4" aria-hidden="true" />
          </button>
        </div>
      </div>
      {(director.email || director.phone) && (
        <div className="mt-3 space-y-1 text-sm text-muted-foreground">
          {director.email && (
            <p className="flex items-center gap-2 truncate">
              <Mail className="h-4 w-4 shrink-0" aria-hidden="true" />
              <span className="truncate">{director.email}</span>
            </p>
          )}
          {director.phone && (
            <p className="flex items-center gap-2">
              <Phone className="h-4 w-4 shrink-0" aria-hidden="true" />
              <span className="truncate">{director.phone}</span>
            </p>
          )}
        </div>
      )}
      {footer !== '' && <p className="mt-3 border-t border-border pt-3 text-xs text-muted-foreground">{footer}</p>}
    </li>
  );
}
