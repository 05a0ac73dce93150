// The Templates screen: the built-in templates that suit the selected corporation, searchable
// and filtered by category, and an editor that saves a filled-in copy as a new document.
import { useMemo, useRef, useState } from 'react';
import { FileText, Globe, Save, Search } from 'lucide-react';
import { useTranslation } from 'react-i18next';

import type { Corporation } from '../../data-access/types';
import { getTemplatesForJurisdiction, type DocumentTemplate, type TemplateCategory } from '../../template-library';
import { JURISDICTIONS, type JurisdictionCode } from '../corporations/jurisdictions';
import { localeOf } from '../documents/format';
import {
  BackChevron,
  inputClass,
  labelClass,
  linkButton,
  primaryButton,
  RequiredMark,
  secondaryButton,
} from '../../shell/ui';
import { storeDocument, type StoredDocument } from '../documents/storeDocument';
import { useInlinePanel } from '../../shell/useModalDialog';
import { dateFormat } from '../../shell/utils';
import { resolveJurisdictionCode } from './jurisdiction';
import {
  ALL_CATEGORIES,
  categoryOptions,
  shownTemplates,
  TEMPLATE_CATEGORY_ICONS,
  TEMPLATE_CATEGORY_STYLES,
} from './library';

export interface TemplatesViewProps {
  setDocuments: () => Promise<void>;
  selectedCorporationId: string;
  corporations: Corporation[];
}

export function TemplatesView({ setDocuments, selectedCorporationId, corporations }: TemplatesViewProps) {
  const { t, i18n } = useTranslation();
  const locale = localeOf(i18n.resolvedLanguage ?? i18n.language);
  const [openId, setOpenId] = useState<string | null>(null);
  const [text, setText] = useState('');
  const [documentName, setDocumentName] = useState('');
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<string>(ALL_CATEGORIES);
  // A save in flight makes further presses do nothing; the ref answers before a re-render could.
  const saving = useRef(false);
  const [busy, setBusy] = useState(false);
  // The document this editor stored; a retry after a failed reload changes it.
  const stored = useRef<StoredDocument[]>([]);

  const corporation = corporations.find((candidate) => candidate.id === selectedCorporationId);
  const code = resolveJurisdictionCode(corporation?.jurisdiction);
  const entry = code ? JURISDICTIONS[code] : undefined;
  const offered = useMemo(() => getTemplatesForJurisdiction(code), [code]);
  const options = useMemo(() => categoryOptions(offered), [offered]);
  const openTemplate = offered.find((template) => template.id === openId);

  const countryName = (which: JurisdictionCode) =>
    t(`jurisdictions.${which}`, { defaultValue: JURISDICTIONS[which].name });
  const categoryLabel = (word: TemplateCategory) => t(`templates.categories.${word}`, { defaultValue: word });

  const open = (id: string) => {
    const template = offered.find((candidate) => candidate.id === id);
    if (!template) return;
    stored.current = [];
    setOpenId(template.id);
    setText(template.content);
    setDocumentName(`${template.name} - ${dateFormat(locale).format(new Date())}`);
  };

  const save = async () => {
    if (!openTemplate || documentName.trim() === '' || saving.current) return;
    saving.current = true;
    setBusy(true);
    const input = {
      name: documentName,
      content: text,
      category: openTemplate.category,
      templateType: openTemplate.name,
    };
    try {
      await storeDocument(stored, selectedCorporationId, input, setDocuments);
      setOpenId(null);
      setText('');
      setDocumentName('');
    } catch (failure) {
      window.alert(failure instanceof Error ? failure.message : t('templates.errors.saveFailed'));
    } finally {
      saving.current = false;
      setBusy(false);
    }
  };

  if (openTemplate) {
    return (
      <TemplateEditor
        template={openTemplate}
        categoryLabel={categoryLabel(openTemplate.category)}
        text={text}
        documentName={documentName}
        onText={setText}
        onDocumentName={setDocumentName}
        onBack={() => setOpenId(null)}
        onSave={() => void save()}
        saving={busy}
      />
    );
  }

  const universalCount = offered.filter((template) => template.jurisdiction === 'ALL').length;
  const jurisdictionCount = offered.length - universalCount;
  const shown = shownTemplates(offered, search, category);

  return (
    <div className="mx-auto w-full max-w-7xl space-y-6 p-6" data-screen="templates">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight text-foreground">{t('templates.title')}</h1>
          <p className="mt-1 text-sm text-muted-foreground">{t('templates.subtitle')}</p>
        </div>
        {code && entry ? (
          <div className="flex items-center gap-2 rounded-full border border-border bg-card px-3.5 py-1.5 text-sm font-medium text-foreground shadow-sm">
            <span aria-hidden="true" className="text-lg leading-none">
              {entry.flag}
            </span>
            {t('templates.jurisdictionTemplates', { jurisdiction: countryName(code) })}
          </div>
        ) : null}
      </header>

      <div className="flex flex-wrap items-center gap-x-5 gap-y-2 text-sm text-muted-foreground" data-template-counts>
        <span className="flex items-center gap-1.5">
          <Globe aria-hidden="true" className="h-4 w-4" />
          {t('templates.universalCount', { count: universalCount })}
        </span>
        {code && entry && jurisdictionCount > 0 ? (
          <span className="flex items-center gap-1.5">
            <span aria-hidden="true">{entry.flag}</span>
            {t('templates.jurisdictionCount', { count: jurisdictionCount, jurisdiction: countryName(code) })}
          </span>
        ) : null}
        {code ? null : <span className="italic">{t('templates.selectCorporationHint')}</span>}
      </div>

      <div className="flex flex-col gap-3 sm:flex-row">
        <div className="relative flex-1">
          <Search
            aria-hidden="true"
            className="pointer-events-none absolute inset-s-3.5 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground"
          />
          <input
            type="search"
            className={`${inputClass} ps-10`}
            placeholder={t('templates.searchPlaceholder')}
            aria-label={t('templates.searchPlaceholder')}
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </div>
        <select
          className={`${inputClass} sm:w-56`}
          aria-label={t('templates.allCategories')}
          value={category}
          onChange={(event) => setCategory(event.target.value)}
        >
          {options.map((option) => (
            <option key={option} value={option}>
              {option === ALL_CATEGORIES ? t('templates.allCategories') : categoryLabel(option as TemplateCategory)}
            </option>
          ))}
        </select>
      </div>

      {shown.length === 0 ? (
        <section className="flex flex-col items-center rounded-2xl border border-dashed border-border bg-card px-6 py-16 text-center">
          <FileText aria-hidden="true" className="h-10 w-10 text-muted-foreground/60" strokeWidth={1.5} />
          <h2 className="mt-3 text-base font-semibold text-foreground">{t('templates.noTemplatesFound')}</h2>
          <p className="mt-1 text-sm text-muted-foreground">{t('templates.adjustSearch')}</p>
        </section>
      ) : (
        <ul className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-4">
          {shown.map((template) => (
            <li key={template.id}>
              <TemplateCard
                template={template}
                categoryLabel={categoryLabel(template.category)}
                onOpen={() => open(template.id)}
              />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function TemplateCard({
  template,
  categoryLabel,
  onOpen,
}: {
  template: DocumentTemplate;
  categoryLabel: string;
  onOpen: () => void;
}) {
  const Icon = TEMPLATE_CATEGORY_ICONS[template.category];
  const jurisdiction = template.jurisdiction === 'ALL' ? undefined : JURISDICTIONS[template.jurisdiction];
  return (
    <button
      type="button"
      onClick={onOpen}
      data-template={template.id}
      className="group relative flex h-full w-full flex-col rounded-xl border border-border bg-card p-5 text-start shadow-sm transition-all hover:-translate-y-0.5 hover:border-primary/40 hover:shadow-md"
    >
      {jurisdiction ? (
        <span title={jurisdiction.name} className="absolute inset-e-4 top-4 text-lg leading-none">
          {jurisdiction.flag}
        </span>
      ) : null}
      <div
        className={`flex h-10 w-10 items-center justify-center rounded-lg ${TEMPLATE_CATEGORY_STYLES[template.category]}`}
      >
        <Icon aria-hidden="true" className="h-5 w-5" />
      </div>
      <h2 className="mt-4 line-clamp-2 text-sm font-semibold text-foreground group-hover:text-primary">
        {template.name}
      </h2>
      <p className="mt-1 line-clamp-2 flex-1 text-xs leading-relaxed text-muted-foreground">{template.description}</p>
      <div className="mt-4 border-t border-border pt-3 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground">
        {categoryLabel}
      </div>
    </button>
  );
}

interface TemplateEditorProps {
  template: DocumentTemplate;
  categoryLabel: string;
  text: string;
  documentName: string;
  onText: (text: string) => void;
  onDocumentName: (name: string) => void;
  onBack: () => void;
  onSave: () => void;
  saving: boolean;
}

function TemplateEditor(props: TemplateEditorProps) {
  const { t } = useTranslation();
  const { template } = props;
  const jurisdiction = template.jurisdiction === 'ALL' ? undefined : JURISDICTIONS[template.jurisdiction];
  const Icon = TEMPLATE_CATEGORY_ICONS[template.category];
  // The editor stands in for the list, so on closing the focus goes to the template's card in
  // the list drawn again, or to the search field when a filter hides it.
  const { ref: panelRef } = useInlinePanel(true, {
    fallbackFocus: () =>
      document.querySelector<HTMLElement>(`[data-template="${CSS.escape(template.id)}"]`) ??
      document.querySelector<HTMLElement>('[data-screen="templates"] input[type="search"]'),
  });

  return (
    <div
      ref={panelRef}
      className="mx-auto w-full max-w-4xl p-6"
      data-screen="templates"
      data-template-editor={template.id}
    >
      <button type="button" className={linkButton} onClick={props.onBack}>
        <BackChevron aria-hidden="true" className="h-4 w-4" />
        {t('templates.backToTemplates')}
      </button>

      <header className="mt-4 flex items-start gap-4">
        <div
          className={`flex h-12 w-12 shrink-0 items-center justify-center rounded-xl ${TEMPLATE_CATEGORY_STYLES[template.category]}`}
        >
          <Icon aria-hidden="true" className="h-6 w-6" />
        </div>
        <div className="min-w-0">
          <h1 className="text-2xl font-semibold tracking-tight text-foreground">{template.name}</h1>
          <div className="mt-1 flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
            <span>
              {t('templates.savedTo')} <strong className="font-semibold text-foreground">{props.categoryLabel}</strong>
            </span>
            {jurisdiction ? (
              <span className="inline-flex items-center gap-1 rounded-full bg-muted px-2.5 py-0.5 text-xs font-medium text-foreground">
                {jurisdiction.flag} {jurisdiction.name}
              </span>
            ) : null}
          </div>
        </div>
      </header>

      <div className="mt-6 space-y-5">
        <div>
          <label htmlFor="template-document-name" className={labelClass}>
            {t('documents.documentName')}
            <RequiredMark required />
          </label>
          <input
            id="template-document-name"
            aria-required
            className={inputClass}
            value={props.documentName}
            placeholder={t('templates.documentNamePlaceholder')}
            onChange={(event) => props.onDocumentName(event.target.value)}
          />
        </div>

        <section className="rounded-2xl border border-border bg-card p-5 shadow-sm">
          <h2 className="text-sm font-semibold text-foreground">{t('templates.fillDetails')}</h2>
          <p className="mt-0.5 text-xs text-muted-foreground">{t('templates.replacePlaceholders')}</p>
          <textarea
            aria-label={t('templates.fillDetails')}
            className="mt-4 h-96 max-h-[50vh] w-full resize-y rounded-lg border border-border bg-muted/30 p-4 font-mono text-[13px] leading-relaxed text-foreground"
            value={props.text}
            spellCheck={false}
            onChange={(event) => props.onText(event.target.value)}
          />
        </section>
      </div>

      {/* On a short page (400% zoom) the footer does not stick: it would cover the focused field. */}
      <div className="sticky bottom-0 -mx-4 mt-6 short:static flex justify-end gap-3 border-t border-border bg-background/95 px-4 py-4 backdrop-blur md:-mx-6 md:px-6">
        <button type="button" className={secondaryButton} onClick={props.onBack}>
          {t('common.cancel')}
        </button>
        <button
          type="button"
          className={primaryButton}
          onClick={props.onSave}
          disabled={props.documentName.trim() === '' || props.saving}
          aria-busy={props.saving}
        >
          <Save aria-hidden="true" className="h-4 w-4" />
          {t('templates.saveToDocuments')}
        </button>
      </div>
    </div>
  );
}
