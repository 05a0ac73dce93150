// The upload dialog: one PNG, JPEG, GIF or PDF file becomes a new document carrying the file
// as a data URL. It is mounted only while open, so closing it forgets everything it held.
import { useRef, useState } from 'react';
import { FileText, Upload, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';

import { storeDocument, type StoredDocument } from './storeDocument';
import { useModalDialog } from '../../shell/useModalDialog';
import { formatFileSize, nameWithoutExtension, UPLOAD_ACCEPT, uploadProblem } from './format';
import { errorMessageOr, inputClass, labelClass, Modal, primaryButton, secondaryButton, Spinner } from '../../shell/ui';

const DEFAULT_CATEGORY = 'Uploaded Files';

interface ChosenFile {
  name: string;
  type: string;
  size: number;
}

interface UploadDialogProps {
  selectedCorporationId: string;
  setDocuments: () => Promise<void>;
  onClose: () => void;
}

export function UploadDialog({ selectedCorporationId, setDocuments, onClose }: UploadDialogProps) {
  const { t } = useTranslation();
  const [file, setFile] = useState<ChosenFile | null>(null);
  const [dataUrl, setDataUrl] = useState<string | null>(null);
  const [name, setName] = useState('');
  const [category, setCategory] = useState(DEFAULT_CATEGORY);
  const [error, setError] = useState<string | null>(null);
  const [uploading, setUploading] = useState(false);
  const pickerRef = useRef<HTMLInputElement>(null);
  // Each read carries a number; only the read of the file chosen last may store its result.
  const readRef = useRef(0);

  const close = () => {
    if (!uploading) onClose();
  };
  const dialog = useModalDialog(true, close);

  const choose = (chosen: File | undefined) => {
    if (!chosen) return;
    setError(null);
    const problem = uploadProblem(chosen);
    if (problem) {
      setError(t(problem === 'fileType' ? 'documents.errors.fileType' : 'documents.errors.fileSize'));
      return;
    }
    setFile({ name: chosen.name, type: chosen.type, size: chosen.size });
    setName(nameWithoutExtension(chosen.name));
    setDataUrl(null);
    const ticket = ++readRef.current;
    const reader = new FileReader();
    reader.onload = () => {
      if (ticket === readRef.current && typeof reader.result === 'string') setDataUrl(reader.result);
    };
    reader.onerror = () => {
      if (ticket === readRef.current) setError(t('documents.errors.uploadFailed'));
    };
    reader.readAsDataURL(chosen);
  };

  const removeFile = () => {
    readRef.current += 1;
    setFile(null);
    setDataUrl(null);
    if (pickerRef.current) pickerRef.current.value = '';
  };

  // The documents this dialog stored when only the reload after them failed: pressing Upload
  // again with one of their files updates that document rather than storing the file twice.
  const stored = useRef<StoredDocument[]>([]);

  const upload = async () => {
    if (!file || uploading || name.trim() === '' || dataUrl === null) return;
    setUploading(true);
    const input = {
      name: name.trim(),
      content: '',
      category,
      templateType: 'Uploaded File',
      fileData: dataUrl,
      fileType: file.type,
      fileName: file.name,
      fileSize: file.size,
    };
    try {
      await storeDocument(stored, selectedCorporationId, input, setDocuments);
      onClose();
    } catch (failure) {
      console.error('Failed to upload file:', failure);
      // A stored file whose list was not refreshed, or a name the core refused, says so.
      setError(errorMessageOr(failure, t('documents.errors.uploadFailed')));
    } finally {
      setUploading(false);
    }
  };

  // Upload waits for the chosen file to be read; until then a press would have nothing to send.
  const canUpload = !uploading && file !== null && dataUrl !== null && name.trim() !== '';

  return (
    <Modal dialog={dialog} onBackdropClick={close} widthClass="max-w-lg">
      <div className="flex items-center justify-between border-b border-border px-6 py-4">
        <div className="flex items-center gap-3">
          <div className="flex h-9 w-9 items-center justify-center rounded-lg bg-primary/10 text-primary dark:bg-primary/20">
            <Upload aria-hidden="true" className="h-4.5 w-4.5" />
          </div>
          <h2 {...dialog.titleProps} className="text-lg font-semibold text-foreground">
            {t('documents.uploadFile')}
          </h2>
        </div>
        {uploading ? null : (
          <button
            type="button"
            onClick={close}
            aria-label={t('documents.closeUploadDialog')}
            className="inline-flex h-8 w-8 items-center justify-center rounded-lg text-muted-foreground hover:bg-muted hover:text-foreground"
          >
            <X aria-hidden="true" className="h-4 w-4" />
          </button>
        )}
      </div>

      <div className="space-y-5 overflow-y-auto px-6 py-5">
        {file === null ? (
          // The dialog's first step, and its first focus: Tab then goes on in the order drawn.
          <button
            type="button"
            data-dialog-initial-focus
            onClick={() => pickerRef.current?.click()}
            className="flex w-full flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed border-border bg-muted/40 px-6 py-10 text-center transition-colors hover:border-primary/60 hover:bg-primary/5"
          >
            <div className="flex h-12 w-12 items-center justify-center rounded-full bg-card text-primary shadow-sm">
              <Upload aria-hidden="true" className="h-5 w-5" />
            </div>
            <span className="text-sm font-medium text-foreground">{t('documents.selectFile')}</span>
            <span className="text-xs text-muted-foreground">{t('documents.allowedFiles')}</span>
          </button>
        ) : (
          <div className="rounded-xl border border-border bg-muted/40 p-4">
            {file.type.startsWith('image/') && dataUrl ? (
              <img src={dataUrl} alt={t('documents.preview')} className="mx-auto max-h-48 rounded-lg object-contain" />
            ) : (
              <div className="flex items-center gap-3">
                <div className="flex h-11 w-11 items-center justify-center rounded-lg bg-red-50 text-red-600 dark:bg-red-500/15 dark:text-red-400">
                  <FileText aria-hidden="true" className="h-5 w-5" />
                </div>
                <div className="min-w-0">
                  <p className="truncate text-sm font-medium text-foreground">{file.name}</p>
                  <p className="text-xs text-muted-foreground">{formatFileSize(file.size)}</p>
                </div>
              </div>
            )}
            <div className="mt-3 flex justify-center">
              <button
                type="button"
                onClick={removeFile}
                className="text-xs font-medium text-red-600 hover:underline dark:text-red-400"
              >
                {t('documents.removeFile')}
              </button>
            </div>
          </div>
        )}

        <div>
          <label htmlFor="upload-document-name" className={labelClass}>
            {t('documents.documentName')}
          </label>
          <input
            id="upload-document-name"
            className={inputClass}
            value={name}
            placeholder={t('documents.documentNamePlaceholder')}
            onChange={(event) => setName(event.target.value)}
            disabled={uploading}
          />
        </div>
        <div>
          <label htmlFor="upload-document-category" className={labelClass}>
            {t('documents.category')}
          </label>
          <input
            id="upload-document-category"
            className={inputClass}
            value={category}
            placeholder={t('documents.categoryPlaceholder')}
            onChange={(event) => setCategory(event.target.value)}
            disabled={uploading}
          />
        </div>
        {error ? (
          <p
            role="alert"
            className="rounded-lg border border-red-200 bg-red-50 px-3.5 py-2.5 text-sm text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300"
          >
            {error}
          </p>
        ) : null}
        {/* After the fields, so that the button standing for it and not the hidden picker takes the first focus. */}
        <input
          ref={pickerRef}
          type="file"
          accept={UPLOAD_ACCEPT}
          className="hidden"
          data-testid="upload-picker"
          onChange={(event) => choose(event.target.files?.[0])}
        />
      </div>

      <div className="flex justify-end gap-3 border-t border-border bg-muted/30 px-6 py-4">
        <button type="button" className={secondaryButton} onClick={close} disabled={uploading}>
          {t('common.cancel')}
        </button>
        <button type="button" className={primaryButton} onClick={() => void upload()} disabled={!canUpload}>
          {uploading ? <Spinner /> : <Upload aria-hidden="true" className="h-4 w-4" />}
          {uploading ? t('documents.uploading') : t('common.upload')}
        </button>
      </div>
    </Modal>
  );
}
