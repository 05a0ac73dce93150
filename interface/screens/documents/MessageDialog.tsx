// The Documents screen's one message dialog: a confirmation that runs an action, or the
// success or error that follows.
import { BookOpen, CheckCircle2, Gavel, Trash2, X, XCircle } from 'lucide-react';
import { useTranslation } from 'react-i18next';

import { useModalDialog } from '../../shell/useModalDialog';
import { destructiveButton, Modal, primaryButton, secondaryButton, Spinner } from '../../shell/ui';

export interface MessageState {
  type: 'confirm' | 'success' | 'error';
  title: string;
  message: string;
  icon?: 'delete' | 'meeting' | 'resolution';
  /** The confirmed step; resolves with the dialog to show next, or null to close. */
  action?: () => Promise<MessageState | null>;
}

interface MessageDialogProps {
  message: MessageState;
  running: boolean;
  onClose: () => void;
  onConfirm: () => void;
  // Where the focus goes on closing when the control that opened the dialog has left the page
  // (the document view of a deleted document).
  fallbackFocus?: () => HTMLElement | null | undefined;
}

function headerLook(message: MessageState) {
  if (message.type === 'success') {
    return { tone: 'bg-emerald-50 text-emerald-600 dark:bg-emerald-500/15 dark:text-emerald-400', Icon: CheckCircle2 };
  }
  if (message.type === 'error') {
    return { tone: 'bg-red-50 text-red-600 dark:bg-red-500/15 dark:text-red-400', Icon: XCircle };
  }
  if (message.icon === 'meeting') {
    return { tone: 'bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-400', Icon: BookOpen };
  }
  if (message.icon === 'resolution') {
    return { tone: 'bg-purple-50 text-purple-600 dark:bg-purple-500/15 dark:text-purple-400', Icon: Gavel };
  }
  return { tone: 'bg-red-50 text-red-600 dark:bg-red-500/15 dark:text-red-400', Icon: Trash2 };
}

export function MessageDialog({ message, running, onClose, onConfirm, fallbackFocus }: MessageDialogProps) {
  const { t } = useTranslation();
  const close = () => {
    if (!running) onClose();
  };
  const dialog = useModalDialog(true, close, { fallbackFocus });
  const { tone, Icon } = headerLook(message);
  const isDelete = message.icon === 'delete';

  return (
    <Modal dialog={dialog} onBackdropClick={close}>
      <div className="p-6" data-message-type={message.type}>
        <div className="flex items-start gap-4">
          <div className={`flex h-11 w-11 shrink-0 items-center justify-center rounded-full ${tone}`}>
            <Icon aria-hidden="true" className="h-5 w-5" />
          </div>
          <div className="min-w-0 flex-1 pt-0.5">
            <div className="flex items-start justify-between gap-3">
              <h2 {...dialog.titleProps} className="text-lg font-semibold text-foreground">
                {message.title}
              </h2>
              {running ? null : (
                <button
                  type="button"
                  onClick={close}
                  aria-label={t('documents.closeDialog')}
                  className="-me-2 -mt-1 inline-flex h-8 w-8 items-center justify-center rounded-lg text-muted-foreground hover:bg-muted hover:text-foreground"
                >
                  <X aria-hidden="true" className="h-4 w-4" />
                </button>
              )}
            </div>
            <p {...dialog.descriptionProps} className="mt-2 text-sm leading-relaxed text-muted-foreground">
              {message.message}
            </p>
          </div>
        </div>
        <div className="mt-6 flex justify-end gap-3">
          {message.type === 'confirm' ? (
            <>
              <button type="button" className={secondaryButton} onClick={close} disabled={running}>
                {t('common.cancel')}
              </button>
              <button
                type="button"
                className={isDelete ? destructiveButton : primaryButton}
                onClick={onConfirm}
                disabled={running}
              >
                {running ? <Spinner /> : null}
                {running
                  ? t(isDelete ? 'documents.deleting' : 'documents.sending')
                  : t(isDelete ? 'common.delete' : 'common.confirm')}
              </button>
            </>
          ) : (
            <button type="button" className={primaryButton} onClick={close} data-dialog-initial-focus>
              {message.type === 'success' ? t('documents.done') : t('common.close')}
            </button>
          )}
        </div>
      </div>
    </Modal>
  );
}
