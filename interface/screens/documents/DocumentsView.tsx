// The Documents screen: the selected corporation's documents as folders by category, a
// category's documents, and one document with its hash check, history and exports.
import { useCallback, useEffect, useId, useMemo, useRef, useState } from 'react';
import {
  BookOpen,
  Check,
  Code,
  Copy,
  Download,
  File,
  FileCheck2,
  FileDown,
  FileText,
  Folder,
  FolderOpen,
  Gavel,
  History,
  ImageIcon,
  Info,
  LayoutGrid,
  ShieldAlert,
  ShieldCheck,
  Trash2,
  Upload,
} from 'lucide-react';
import { useTranslation } from 'react-i18next';

import { api } from '../../data-access/api';
import type { Corporation, Document, DocumentVersion } from '../../data-access/types';
import { focusablesIn, focusInView, formatLocalDate } from '../../shell/utils';
import { useBusy } from '../../shell/useBusy';
import { useRevealRequest, type RevealRequest } from '../governance-common/useRevealRecord';
import {
  saveAttachedFile,
  saveDocumentPdf,
  savePlainText,
  saveVerifiedHtml,
  saveVerifiedText,
  type VerificationStatus,
} from './documentExports';
import {
  compareCodeUnits,
  fileLeftOutOfBackup,
  formatFileSize,
  formatLocalDateTime,
  formatLocalDay,
  localeOf,
} from './format';
import { MessageDialog, type MessageState } from './MessageDialog';
import { UploadDialog } from './UploadDialog';
import { Badge } from './ui';
import {
  BackArrow,
  BackChevron,
  dangerButton,
  linkButton,
  primaryButton,
  secondaryButton,
  Spinner,
  UserText,
  VirtualCardGrid,
  useScrollRegion,
} from '../../shell/ui';

// The cards' grid breakpoints (md, lg) with their column counts.
const DOCUMENT_COLUMNS = [
  [1024, 3],
  [768, 2],
] as const;

export interface DocumentsViewProps {
  documents: Document[];
  setDocuments: () => Promise<void>;
  setMeetings: () => Promise<void>;
  setResolutions: () => Promise<void>;
  selectedCorporationId: string;
  corporations: Corporation[];
  // A document to show, focused, in its category (chosen in the header's search).
  reveal?: RevealRequest | null;
}

const HASH_COPIED_MS = 2000;

function hasAttachedFile(document: Document): boolean {
  return Boolean(document.fileType && document.fileData);
}

function DocumentIcon({ document, className }: { document: Document; className: string }) {
  if (document.fileType?.startsWith('image/')) return <ImageIcon aria-hidden="true" className={className} />;
  if (document.fileType === 'application/pdf') return <File aria-hidden="true" className={className} />;
  return <FileText aria-hidden="true" className={className} />;
}

function iconTone(document: Document): string {
  if (document.fileType?.startsWith('image/')) return 'bg-sky-50 text-sky-600 dark:bg-sky-500/15 dark:text-sky-400';
  if (document.fileType === 'application/pdf') return 'bg-red-50 text-red-600 dark:bg-red-500/15 dark:text-red-400';
  return 'bg-primary/10 text-primary dark:bg-primary/20';
}

interface VerifyAnswer {
  documentId: string;
  hash: string;
  status: 'valid' | 'invalid' | 'error';
}

export function DocumentsView({
  documents,
  setDocuments,
  setMeetings,
  setResolutions,
  selectedCorporationId,
  corporations,
  reveal,
}: DocumentsViewProps) {
  const { t, i18n } = useTranslation();
  const locale = localeOf(i18n.resolvedLanguage ?? i18n.language);

  const [openId, setOpenId] = useState<string | null>(null);
  const [openCategory, setOpenCategory] = useState<string | null>(null);
  const [showHistory, setShowHistory] = useState(false);
  const [versions, setVersions] = useState<DocumentVersion[]>([]);
  // The last answer about a document's stored hash: it counts while that document, with that
  // hash, is open. Before it comes, the open document shows as being checked.
  const [verifyAnswer, setVerifyAnswer] = useState<VerifyAnswer | null>(null);
  const [pdfRunning, runPdf] = useBusy(true);
  const [hashCopied, setHashCopied] = useState(false);
  const [message, setMessage] = useState<MessageState | null>(null);
  const [messageRunning, setMessageRunning] = useState(false);
  const [uploadOpen, setUploadOpen] = useState(false);

  const corporationDocuments = useMemo(
    () => documents.filter((document) => document.corporationId === selectedCorporationId),
    [documents, selectedCorporationId],
  );
  const openDocument = openId === null ? undefined : corporationDocuments.find((document) => document.id === openId);
  const openDocumentId = openDocument?.id;
  const openHash = openDocument?.hash ?? '';
  let verification: VerificationStatus = 'idle';
  if (openDocumentId && openHash) {
    const answered = verifyAnswer?.documentId === openDocumentId && verifyAnswer.hash === openHash;
    verification = answered ? verifyAnswer.status : 'checking';
  }

  // The document that answers of earlier requests are compared with.
  const openIdRef = useRef<string | undefined>(undefined);
  useEffect(() => {
    openIdRef.current = openDocumentId;
  }, [openDocumentId]);

  // Verification on open, and again whenever the stored hash changes; a late answer about
  // another document or an older hash is dropped.
  useEffect(() => {
    if (!openDocumentId || !openHash) return undefined;
    let current = true;
    const tell = (status: VerifyAnswer['status']) => {
      if (current) setVerifyAnswer({ documentId: openDocumentId, hash: openHash, status });
    };
    api.documents.verify(openDocumentId).then(
      (valid) => tell(valid ? 'valid' : 'invalid'),
      (failure: unknown) => {
        console.error('Failed to verify document:', failure);
        tell('error');
      },
    );
    return () => {
      current = false;
    };
  }, [openDocumentId, openHash]);

  // The history is matched to the open document by its identifier when shown, so an answer
  // may replace the list whenever it arrives.
  useEffect(() => {
    if (!openDocumentId) return;
    api.documents.getVersions(openDocumentId).then(setVersions, (failure: unknown) => {
      console.error('Failed to load versions:', failure);
    });
  }, [openDocumentId]);

  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const copyHash = async (hash: string) => {
    try {
      await navigator.clipboard.writeText(hash);
    } catch {
      return;
    }
    setHashCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setHashCopied(false), HASH_COPIED_MS);
  };

  // A document opened again is checked again.
  const closeDocument = () => {
    setOpenId(null);
    setVerifyAnswer(null);
    setShowHistory(false);
  };

  const showAllCategories = () => {
    closeDocument();
    setOpenCategory(null);
  };

  const runMessageAction = async () => {
    if (!message?.action || messageRunning) return;
    setMessageRunning(true);
    try {
      setMessage(await message.action());
    } catch (failure) {
      setMessage({
        type: 'error',
        title: t('documents.error'),
        message: failure instanceof Error ? failure.message : t('documents.errors.generic'),
      });
    } finally {
      setMessageRunning(false);
    }
  };

  const confirmDelete = (document: Document) =>
    setMessage({
      type: 'confirm',
      icon: 'delete',
      title: t('documents.deleteDocument'),
      message: t('documents.confirmDelete', { name: document.name }),
      action: async () => {
        await api.documents.delete(document.id);
        await setDocuments();
        // By the time the reload is in, the document is gone from the list; the selection
        // itself still names it.
        setOpenId((current) => (current === document.id ? null : current));
        setShowHistory(false);
        return null;
      },
    });

  const confirmSendToMeetings = (document: Document) =>
    setMessage({
      type: 'confirm',
      icon: 'meeting',
      title: t('documents.sendToMeetings'),
      message: t('documents.confirmSendToMeeting', { name: document.name }),
      action: async () => {
        await api.meetings.create({
          corporationId: selectedCorporationId,
          date: formatLocalDate(),
          attendees: '',
          summary: document.content,
        });
        await setMeetings();
        return {
          type: 'success',
          icon: 'meeting',
          title: t('documents.success'),
          message: t('documents.sentToMeetings'),
        };
      },
    });

  const confirmSendToResolutions = (document: Document) =>
    setMessage({
      type: 'confirm',
      icon: 'resolution',
      title: t('documents.sendToResolutions'),
      message: t('documents.confirmSendToResolution', { name: document.name }),
      action: async () => {
        await api.resolutions.create({
          corporationId: selectedCorporationId,
          date: formatLocalDate(),
          title: document.name,
          description: document.content,
          status: 'Pending',
        });
        await setResolutions();
        return {
          type: 'success',
          icon: 'resolution',
          title: t('documents.success'),
          message: t('documents.sentToResolutions'),
        };
      },
    });

  // A verified export's answer counts only while its document is still the open one.
  const exportContext = (document: Document) => ({
    t,
    language: i18n.resolvedLanguage ?? i18n.language ?? 'en',
    locale,
    setVerification: (status: VerifyAnswer['status']) => {
      if (openIdRef.current === document.id) setVerifyAnswer({ documentId: document.id, hash: document.hash, status });
    },
    showError: (title: string, text: string) => setMessage({ type: 'error', title, message: text }),
  });

  const exportPdf = async (document: Document) => {
    const corporation = corporations.find((candidate) => candidate.id === selectedCorporationId);
    if (!corporation || pdfRunning) return;
    await runPdf(() => saveDocumentPdf(document, corporation, exportContext(document)));
  };

  const closeMessage = useCallback(() => setMessage(null), []);

  // A document chosen in the search is shown among its category's cards.
  const { revealItem, onRevealed } = useRevealRequest(reveal, (id) => {
    const found = corporationDocuments.find((document) => document.id === id);
    if (!found) return false;
    closeDocument();
    setOpenCategory(found.category);
    return true;
  });

  // Opening a folder or a document, and going back, puts the focus on the first control of
  // the view now shown: the control pressed has left with the view it was in, and the keyboard
  // goes on from the new one. A focus that is somewhere already (in a dialog open meanwhile, or
  // put back by one that closed) stays there.
  const viewRef = useRef<HTMLDivElement>(null);
  const viewKey = openDocument ? `document:${openDocument.id}` : openCategory === null ? 'folders' : 'category';
  const shownView = useRef(viewKey);
  useEffect(() => {
    if (shownView.current === viewKey) return;
    shownView.current = viewKey;
    const view = viewRef.current;
    const active = document.activeElement;
    const dialogOpen = message !== null || uploadOpen;
    if (!view || dialogOpen || (active && active !== document.body) || revealItem !== null) return;
    const first = focusablesIn(view)[0];
    if (first) focusInView(first);
  }, [viewKey, revealItem, message, uploadOpen]);
  // After a confirmed delete, the focus goes to the list the document was in: its first card,
  // else (the category emptied) the view's first control.
  const afterDelete = useCallback(() => {
    const view = viewRef.current;
    if (!view) return null;
    return view.querySelector<HTMLElement>('[data-row-focus]') ?? focusablesIn(view)[0];
  }, []);

  let view;
  if (openDocument) {
    view = (
      <DocumentDetail
        document={openDocument}
        versions={versions.filter((version) => version.documentId === openDocument.id)}
        showHistory={showHistory}
        onToggleHistory={() => setShowHistory((shown) => !shown)}
        verification={verification}
        hashCopied={hashCopied}
        pdfRunning={pdfRunning}
        locale={locale}
        onBack={closeDocument}
        onAllCategories={showAllCategories}
        onCopyHash={(hash) => void copyHash(hash)}
        onDownloadFile={() => void saveAttachedFile(openDocument, exportContext(openDocument))}
        onDownload={() => void savePlainText(openDocument, exportContext(openDocument))}
        onDownloadVerified={() => void saveVerifiedText(openDocument, exportContext(openDocument))}
        onExportHtml={() => void saveVerifiedHtml(openDocument, exportContext(openDocument))}
        onExportPdf={() => void exportPdf(openDocument)}
        onSendToMeetings={() => confirmSendToMeetings(openDocument)}
        onSendToResolutions={() => confirmSendToResolutions(openDocument)}
        onDelete={() => confirmDelete(openDocument)}
      />
    );
  } else if (openCategory !== null) {
    view = (
      <CategoryView
        category={openCategory}
        documents={corporationDocuments.filter((document) => document.category === openCategory)}
        locale={locale}
        onBack={() => setOpenCategory(null)}
        onOpen={(id) => setOpenId(id)}
        revealCard={revealItem}
        onRevealed={onRevealed}
      />
    );
  } else {
    view = (
      <FoldersView
        documents={corporationDocuments}
        onOpenCategory={setOpenCategory}
        onUpload={() => setUploadOpen(true)}
      />
    );
  }

  return (
    <div className="mx-auto w-full max-w-6xl space-y-6 p-6" data-screen="documents">
      <div ref={viewRef} className="space-y-6">
        {view}
      </div>
      {uploadOpen ? (
        <UploadDialog
          selectedCorporationId={selectedCorporationId}
          setDocuments={setDocuments}
          onClose={() => setUploadOpen(false)}
        />
      ) : null}
      {message ? (
        <MessageDialog
          message={message}
          running={messageRunning}
          onClose={closeMessage}
          onConfirm={() => void runMessageAction()}
          fallbackFocus={afterDelete}
        />
      ) : null}
    </div>
  );
}

// ---- Folders ----

function FoldersView({
  documents,
  onOpenCategory,
  onUpload,
}: {
  documents: Document[];
  onOpenCategory: (category: string) => void;
  onUpload: () => void;
}) {
  const { t } = useTranslation();
  const folders = useMemo(() => {
    const counts = new Map<string, number>();
    for (const document of documents) counts.set(document.category, (counts.get(document.category) ?? 0) + 1);
    return [...counts.entries()].sort(([a], [b]) => compareCodeUnits(a, b));
  }, [documents]);

  return (
    <>
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight text-foreground">{t('documents.title')}</h1>
          <p className="mt-1 text-sm text-muted-foreground">
            {t('documents.summaryCount', { documents: documents.length, categories: folders.length })}
          </p>
        </div>
        <button type="button" className={primaryButton} onClick={onUpload}>
          <Upload aria-hidden="true" className="h-4 w-4" />
          {t('documents.uploadFile')}
        </button>
      </header>

      {documents.length === 0 ? (
        <section className="flex flex-col items-center rounded-2xl border border-dashed border-border bg-card px-6 py-16 text-center">
          <div className="flex h-14 w-14 items-center justify-center rounded-full bg-muted text-muted-foreground">
            <FolderOpen aria-hidden="true" className="h-6 w-6" />
          </div>
          <h2 className="mt-4 text-base font-semibold text-foreground">{t('documents.noDocuments')}</h2>
          <p className="mt-1 max-w-md text-sm text-muted-foreground">{t('documents.emptyDescription')}</p>
        </section>
      ) : (
        <>
          <ul className="grid grid-cols-2 gap-4 md:grid-cols-3 lg:grid-cols-4">
            {folders.map(([category, count]) => (
              <li key={category}>
                <button
                  type="button"
                  onClick={() => onOpenCategory(category)}
                  data-folder={category}
                  className="group flex w-full flex-col items-start gap-3 rounded-xl border border-border bg-card p-4 text-start shadow-sm transition-all hover:-translate-y-0.5 hover:border-amber-300 hover:shadow-md dark:hover:border-amber-500/50"
                >
                  <div className="flex h-11 w-11 items-center justify-center rounded-lg bg-amber-50 text-amber-500 transition-colors group-hover:bg-amber-100 dark:bg-amber-500/15 dark:text-amber-400">
                    <Folder aria-hidden="true" className="h-5.5 w-5.5 fill-current/20" />
                  </div>
                  <div className="min-w-0 w-full">
                    <p className="truncate text-sm font-semibold text-foreground">{category}</p>
                    <p className="mt-0.5 text-xs text-muted-foreground">{t('documents.itemCount', { count })}</p>
                  </div>
                </button>
              </li>
            ))}
          </ul>
          <p className="flex items-start gap-2 text-xs text-muted-foreground">
            <Info aria-hidden="true" className="mt-px h-3.5 w-3.5 shrink-0" />
            {t('documents.folderHint')}
          </p>
        </>
      )}
    </>
  );
}

// ---- One category ----

function CategoryView({
  category,
  documents,
  locale,
  onBack,
  onOpen,
  revealCard,
  onRevealed,
}: {
  category: string;
  documents: Document[];
  locale: string;
  onBack: () => void;
  onOpen: (id: string) => void;
  revealCard: string | null;
  onRevealed: () => void;
}) {
  const { t } = useTranslation();
  // Newest first; the sort is stable, so equal times keep the list's order by name.
  const sorted = useMemo(
    () => [...documents].sort((a, b) => (Date.parse(b.createdAt) || 0) - (Date.parse(a.createdAt) || 0)),
    [documents],
  );

  return (
    <>
      <div>
        <button type="button" className={linkButton} onClick={onBack}>
          <BackArrow aria-hidden="true" className="h-4 w-4" />
          {t('documents.backToFolders')}
        </button>
        <div className="mt-3 flex items-center gap-3">
          <div className="flex h-10 w-10 items-center justify-center rounded-lg bg-amber-50 text-amber-500 dark:bg-amber-500/15 dark:text-amber-400">
            <FolderOpen aria-hidden="true" className="h-5 w-5" />
          </div>
          <div>
            <h1 className="text-2xl font-semibold tracking-tight text-foreground">{category}</h1>
            <p className="text-sm text-muted-foreground">{t('documents.documentCount', { count: documents.length })}</p>
          </div>
        </div>
      </div>

      {sorted.length === 0 ? (
        <section className="rounded-2xl border border-dashed border-border bg-card px-6 py-14 text-center text-sm text-muted-foreground">
          {t('documents.noDocumentsInCategory')}
        </section>
      ) : (
        <VirtualCardGrid
          sections={[{ key: category, items: sorted }]}
          cardKey={(document) => document.id}
          revealCard={revealCard}
          onRevealed={onRevealed}
          columns={DOCUMENT_COLUMNS}
          gridClassName="grid grid-cols-1 gap-3 md:grid-cols-2 lg:grid-cols-3"
          rowGapClass="pt-3"
          estimateSize={96}
          card={(document, place) => (
            <li {...place}>
              <button
                type="button"
                data-row-focus
                onClick={() => onOpen(document.id)}
                data-document={document.name}
                data-record-id={document.id}
                className="flex w-full items-start gap-3 rounded-xl border border-border bg-card p-4 text-start shadow-sm transition-all hover:-translate-y-0.5 hover:border-primary/40 hover:shadow-md"
              >
                <div className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-lg ${iconTone(document)}`}>
                  <DocumentIcon document={document} className="h-5 w-5" />
                </div>
                <div className="min-w-0 flex-1">
                  <div className="flex items-center gap-1.5">
                    <p className="truncate text-sm font-semibold text-foreground">
                      <UserText>{document.name}</UserText>
                    </p>
                    {document.hash ? (
                      <span
                        title={t('documents.shaRecordedHint')}
                        className="shrink-0 text-emerald-600 dark:text-emerald-400"
                      >
                        <ShieldCheck aria-label={t('documents.shaRecordedHint')} className="h-3.5 w-3.5" />
                      </span>
                    ) : null}
                  </div>
                  <p className="mt-0.5 truncate text-xs text-muted-foreground">
                    {document.fileType ? formatFileSize(document.fileSize) : document.templateType}
                  </p>
                  <div className="mt-2 flex items-center gap-2 text-xs text-muted-foreground">
                    <span>{formatLocalDay(document.createdAt, locale)}</span>
                    {document.version ? (
                      <span className="rounded bg-muted px-1.5 py-0.5 font-medium">v{document.version}</span>
                    ) : null}
                  </div>
                </div>
              </button>
            </li>
          )}
        />
      )}
    </>
  );
}

// ---- One document ----

interface DocumentDetailProps {
  document: Document;
  versions: DocumentVersion[];
  showHistory: boolean;
  onToggleHistory: () => void;
  verification: VerificationStatus;
  hashCopied: boolean;
  pdfRunning: boolean;
  locale: string;
  onBack: () => void;
  onAllCategories: () => void;
  onCopyHash: (hash: string) => void;
  onDownloadFile: () => void;
  onDownload: () => void;
  onDownloadVerified: () => void;
  onExportHtml: () => void;
  onExportPdf: () => void;
  onSendToMeetings: () => void;
  onSendToResolutions: () => void;
  onDelete: () => void;
}

// A document whose file was left out of the backup it came from cannot match its hash; that
// says nothing of tampering, and is shown as what it is.
function shownStatus(status: VerificationStatus, document: Document): VerificationStatus | 'fileLeftOut' {
  return status === 'invalid' && fileLeftOutOfBackup(document) ? 'fileLeftOut' : status;
}

function VerificationLine({ status }: { status: VerificationStatus | 'fileLeftOut' }) {
  const { t } = useTranslation();
  if (status === 'valid') {
    return (
      <span className="flex items-center gap-1.5 text-sm font-semibold text-emerald-700 dark:text-emerald-400">
        <ShieldCheck aria-hidden="true" className="h-4 w-4" />
        {t('documents.shaVerified')}
      </span>
    );
  }
  if (status === 'invalid') {
    return (
      <span className="flex items-center gap-1.5 text-sm font-semibold text-red-700 dark:text-red-400">
        <ShieldAlert aria-hidden="true" className="h-4 w-4" />
        {t('documents.shaFailed')}
      </span>
    );
  }
  const text = {
    checking: t('documents.shaChecking'),
    error: t('documents.shaUnavailable'),
    idle: t('documents.shaRecorded'),
    fileLeftOut: t('documents.fileNotInBackup'),
  }[status];
  return (
    <span className="flex items-center gap-1.5 text-sm font-semibold text-amber-700 dark:text-amber-400">
      {status === 'checking' ? <Spinner /> : <ShieldAlert aria-hidden="true" className="h-4 w-4" />}
      {text}
    </span>
  );
}

function FileLeftOutNotice({ document }: { document: Document }) {
  const { t } = useTranslation();
  return (
    <p
      className="flex items-start gap-2 rounded-xl border border-amber-200 bg-amber-50/70 px-4 py-3 text-sm text-amber-800 dark:border-amber-500/30 dark:bg-amber-500/10 dark:text-amber-200"
      data-file-left-out
    >
      <Info aria-hidden="true" className="mt-0.5 h-4 w-4 shrink-0" />
      {t('documents.fileNotInBackupHint', { name: document.fileName ?? '' })}
    </p>
  );
}

function hashPanelTone(status: VerificationStatus | 'fileLeftOut'): string {
  if (status === 'valid')
    return 'border-emerald-200 bg-emerald-50/70 dark:border-emerald-500/30 dark:bg-emerald-500/10';
  if (status === 'invalid') return 'border-red-200 bg-red-50/70 dark:border-red-500/30 dark:bg-red-500/10';
  return 'border-amber-200 bg-amber-50/70 dark:border-amber-500/30 dark:bg-amber-500/10';
}

function DocumentDetail(props: DocumentDetailProps) {
  const { t } = useTranslation();
  const { document, versions, verification, locale } = props;
  const withFile = hasAttachedFile(document);
  const fileLeftOut = fileLeftOutOfBackup(document);
  const status = shownStatus(verification, document);
  const history = [...versions].sort((a, b) => b.version - a.version);
  const titleId = useId();
  const historyHeadingId = useId();
  const contentBox = useScrollRegion({ 'aria-labelledby': titleId });
  const historyBox = useScrollRegion({ 'aria-labelledby': historyHeadingId });

  return (
    <>
      <div className="flex items-center gap-2">
        <button type="button" className={linkButton} onClick={props.onBack}>
          <BackChevron aria-hidden="true" className="h-4 w-4" />
          {t('common.back')}
        </button>
        <span className="text-muted-foreground/50">/</span>
        <button type="button" className={linkButton} onClick={props.onAllCategories}>
          <LayoutGrid aria-hidden="true" className="h-4 w-4" />
          {t('documents.allCategories')}
        </button>
      </div>

      <article className="overflow-hidden rounded-2xl border border-border bg-card shadow-sm">
        <header className="flex flex-wrap items-start justify-between gap-4 border-b border-border p-6">
          <div className="flex min-w-0 items-start gap-4">
            <div className={`flex h-12 w-12 shrink-0 items-center justify-center rounded-xl ${iconTone(document)}`}>
              <DocumentIcon document={document} className="h-6 w-6" />
            </div>
            <div className="min-w-0">
              <h1 id={titleId} className="break-words text-xl font-semibold text-foreground">
                <UserText>{document.name}</UserText>
              </h1>
              <div className="mt-2 flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
                <Badge tone="primary">{document.category}</Badge>
                {document.templateType ? <span>{document.templateType}</span> : null}
                <span aria-hidden="true">·</span>
                <span>{formatLocalDay(document.createdAt, locale)}</span>
                {document.version ? <Badge>v{document.version}</Badge> : null}
                {document.fileType ? (
                  <Badge tone="blue">
                    {document.fileType.startsWith('image/') ? (
                      <ImageIcon aria-hidden="true" className="h-3 w-3" />
                    ) : (
                      <File aria-hidden="true" className="h-3 w-3" />
                    )}
                    {formatFileSize(document.fileSize)}
                  </Badge>
                ) : null}
              </div>
            </div>
          </div>
          {versions.length > 0 ? (
            <button
              type="button"
              className={secondaryButton}
              onClick={props.onToggleHistory}
              aria-expanded={props.showHistory}
            >
              <History aria-hidden="true" className="h-4 w-4" />
              {t('documents.historyCount', { count: versions.length })}
            </button>
          ) : null}
        </header>

        <div className="space-y-4 p-6">
          {document.hash ? (
            <section className={`rounded-xl border px-4 py-3 ${hashPanelTone(status)}`} data-verification={status}>
              <VerificationLine status={status} />
              <div className="mt-2 flex items-center gap-2">
                <code className="min-w-0 flex-1 truncate rounded-md bg-card/80 px-2.5 py-1.5 font-mono text-xs text-foreground/80">
                  {document.hash}
                </code>
                <button
                  type="button"
                  className="inline-flex h-8 w-8 shrink-0 items-center justify-center rounded-lg text-muted-foreground transition-colors hover:bg-card hover:text-foreground"
                  title={t('documents.copyHash')}
                  aria-label={t('documents.copyShaHash')}
                  onClick={() => props.onCopyHash(document.hash ?? '')}
                >
                  {props.hashCopied ? (
                    <Check aria-hidden="true" className="h-4 w-4 text-emerald-600" />
                  ) : (
                    <Copy aria-hidden="true" className="h-4 w-4" />
                  )}
                </button>
              </div>
            </section>
          ) : null}

          {props.showHistory && history.length > 0 ? (
            <section className="rounded-xl border border-border">
              <h2
                id={historyHeadingId}
                className="border-b border-border px-4 py-2.5 text-sm font-semibold text-foreground"
              >
                {t('documents.versionHistory')}
              </h2>
              <div {...historyBox} className="max-h-56 overflow-y-auto focus-visible:-outline-offset-2">
                <ul className="divide-y divide-border">
                  {history.map((version) => (
                    <li key={version.id} className="flex items-center justify-between gap-4 px-4 py-2.5 text-sm">
                      <span className="font-medium text-foreground">
                        {t('documents.versionNumber', { version: version.version })}
                      </span>
                      <span className="text-muted-foreground">{formatLocalDateTime(version.createdAt, locale)}</span>
                      <code className="font-mono text-xs text-muted-foreground">{version.hash.slice(0, 16)}...</code>
                    </li>
                  ))}
                </ul>
              </div>
            </section>
          ) : null}

          {withFile ? (
            document.fileType?.startsWith('image/') ? (
              <figure className="rounded-xl border border-border bg-muted/40 p-4">
                <img
                  src={document.fileData ?? ''}
                  alt={document.name}
                  className="mx-auto max-h-[32rem] rounded-lg object-contain"
                />
                <figcaption className="mt-3 text-center text-xs text-muted-foreground">{document.fileName}</figcaption>
              </figure>
            ) : (
              <div className="flex flex-col items-center rounded-xl border border-border bg-muted/40 px-6 py-12 text-center">
                <File aria-hidden="true" className="h-16 w-16 text-red-500/80" strokeWidth={1.25} />
                <p className="mt-3 text-sm font-medium text-foreground">{document.fileName}</p>
                <p className="text-xs text-muted-foreground">{formatFileSize(document.fileSize)}</p>
                <p className="mt-3 text-xs text-muted-foreground">{t('documents.pdfDownloadHint')}</p>
              </div>
            )
          ) : fileLeftOut && document.content === '' ? (
            <FileLeftOutNotice document={document} />
          ) : (
            <>
              {fileLeftOut ? <FileLeftOutNotice document={document} /> : null}
              <pre
                {...contentBox}
                className="max-h-[32rem] overflow-auto whitespace-pre-wrap break-words rounded-xl border border-border bg-muted/40 p-5 font-mono text-[13px] leading-relaxed text-foreground focus-visible:-outline-offset-2"
              >
                {document.content}
              </pre>
            </>
          )}
        </div>

        <footer className="flex flex-wrap items-center gap-2 border-t border-border bg-muted/30 px-6 py-4">
          <button type="button" className={secondaryButton} onClick={props.onBack}>
            <BackArrow aria-hidden="true" className="h-4 w-4" />
            {t('common.back')}
          </button>
          <div className="flex flex-1 flex-wrap items-center gap-2">
            {withFile ? (
              <button type="button" className={primaryButton} onClick={props.onDownloadFile}>
                <Download aria-hidden="true" className="h-4 w-4" />
                {t('documents.downloadFile')}
              </button>
            ) : (
              <>
                <button type="button" className={secondaryButton} onClick={props.onDownload}>
                  <Download aria-hidden="true" className="h-4 w-4" />
                  {t('common.download')}
                </button>
                <button
                  type="button"
                  className={secondaryButton}
                  onClick={props.onDownloadVerified}
                  disabled={verification === 'checking'}
                >
                  <FileCheck2 aria-hidden="true" className="h-4 w-4" />
                  {t('documents.downloadVerified')}
                </button>
                <button
                  type="button"
                  className={secondaryButton}
                  onClick={props.onExportHtml}
                  disabled={verification === 'checking'}
                >
                  <Code aria-hidden="true" className="h-4 w-4" />
                  {t('documents.exportHtml')}
                </button>
                <button
                  type="button"
                  className={secondaryButton}
                  onClick={props.onExportPdf}
                  disabled={props.pdfRunning}
                >
                  {props.pdfRunning ? <Spinner /> : <FileDown aria-hidden="true" className="h-4 w-4" />}
                  {t('documents.exportPdf')}
                </button>
                <button type="button" className={secondaryButton} onClick={props.onSendToMeetings}>
                  <BookOpen aria-hidden="true" className="h-4 w-4 text-blue-600 dark:text-blue-400" />
                  {t('documents.sendToMeetings')}
                </button>
                <button type="button" className={secondaryButton} onClick={props.onSendToResolutions}>
                  <Gavel aria-hidden="true" className="h-4 w-4 text-purple-600 dark:text-purple-400" />
                  {t('documents.sendToResolutions')}
                </button>
              </>
            )}
          </div>
          <button type="button" className={dangerButton} onClick={props.onDelete}>
            <Trash2 aria-hidden="true" className="h-4 w-4" />
            {t('common.delete')}
          </button>
        </footer>
      </article>
    </>
  );
}
