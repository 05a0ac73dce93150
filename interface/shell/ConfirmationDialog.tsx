// The page's own confirmation in a browser: the question with Cancel, where it opens, and the
// button that goes ahead. Escape, the backdrop and Cancel answer no; the focus then goes back
// to the control that asked.
import { useEffect, useState } from 'react';

import { useTranslation } from '../i18n';

import { hostConfirmations, type ConfirmationRequest } from './dialogs';
import { destructiveButton, Modal, secondaryButton } from './ui';
import { useModalDialog } from './useModalDialog';

function Confirmation({ request, onAnswer }: { request: ConfirmationRequest; onAnswer: (yes: boolean) => void }) {
  const { t } = useTranslation();
  const dialog = useModalDialog(true, () => onAnswer(false));
  return (
    <Modal dialog={dialog} onBackdropClick={() => onAnswer(false)} dialogAttributes={{ 'data-confirmation': '' }}>
      <div className="p-6">
        <p {...dialog.titleProps} className="text-sm leading-relaxed whitespace-pre-line text-foreground">
          {request.question}
        </p>
        <div className="mt-6 flex justify-end gap-3">
          <button type="button" className={secondaryButton} onClick={() => onAnswer(false)} data-dialog-initial-focus>
            {t('common.cancel')}
          </button>
          <button type="button" className={destructiveButton} onClick={() => onAnswer(true)}>
            {request.confirmLabel ?? t('common.confirm')}
          </button>
        </div>
      </div>
    </Modal>
  );
}

// Shows the questions asked through askConfirmation, one at a time in the order asked.
export function ConfirmationDialog() {
  const [waiting, setWaiting] = useState<{ id: number; request: ConfirmationRequest }[]>([]);
  useEffect(() => {
    let asked = 0;
    return hostConfirmations((request) => setWaiting((queue) => [...queue, { id: ++asked, request }]));
  }, []);
  const current = waiting[0];
  if (!current) return null;
  // A second press while the dialog closes answers nothing more.
  const answer = (yes: boolean) =>
    setWaiting((queue) => {
      if (queue[0]?.id !== current.id) return queue;
      current.request.answer(yes);
      return queue.slice(1);
    });
  // Keyed by the request, so that the next question opens a dialog of its own.
  return <Confirmation key={current.id} request={current.request} onAnswer={answer} />;
}
