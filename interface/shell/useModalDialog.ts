// Focus handling shared by every dialog: the first field takes the focus when the dialog opens,
// Tab and Shift+Tab stay inside it, Escape closes it, and the focus goes back to where it was
// when the dialog closes.
import { useCallback, useEffect, useId, useLayoutEffect, useRef } from 'react';

import { FOCUSABLE_SELECTOR, INITIAL_FOCUS_SELECTOR, isFocusTarget } from './utils';

export interface ModalDialogProps {
  ref: (element: HTMLElement | null) => void;
  role: 'dialog';
  'aria-modal': true;
  'aria-labelledby': string;
  tabIndex: -1;
}

export interface ModalDialog {
  dialogProps: ModalDialogProps;
  titleProps: { id: string };
}

function focusables(dialog: HTMLElement): HTMLElement[] {
  return Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR)).filter(isFocusTarget);
}

export function useModalDialog(open: boolean, onClose: () => void): ModalDialog {
  const titleId = useId();
  const dialogRef = useRef<HTMLElement | null>(null);
  const closeRef = useRef(onClose);

  // The callback in force is always the latest one the owner rendered with.
  useLayoutEffect(() => {
    closeRef.current = onClose;
  });

  const ref = useCallback((element: HTMLElement | null) => {
    dialogRef.current = element;
  }, []);

  useEffect(() => {
    if (!open) return undefined;
    const active = document.activeElement;
    const previous = active instanceof HTMLElement && active !== document.body ? active : null;

    const frame = requestAnimationFrame(() => {
      const dialog = dialogRef.current;
      if (!dialog) return;
      const initial = dialog.querySelector<HTMLElement>(INITIAL_FOCUS_SELECTOR);
      if (initial && isFocusTarget(initial)) {
        initial.focus();
        return;
      }
      const first = focusables(dialog)[0];
      (first ?? dialog).focus();
    });

    const onKeyDown = (event: KeyboardEvent) => {
      const dialog = dialogRef.current;
      if (!dialog) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        closeRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusables(dialog);
      if (items.length === 0) {
        event.preventDefault();
        dialog.focus();
        return;
      }
      const first = items[0];
      const last = items[items.length - 1];
      const current = document.activeElement;
      const outside = !current || !dialog.contains(current);
      if (event.shiftKey) {
        if (current === first || outside) {
          event.preventDefault();
          last.focus();
        }
      } else if (current === last || outside) {
        event.preventDefault();
        first.focus();
      }
    };
    document.addEventListener('keydown', onKeyDown);

    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener('keydown', onKeyDown);
      if (previous && previous.isConnected) previous.focus();
    };
  }, [open]);

  return {
    dialogProps: { ref, role: 'dialog', 'aria-modal': true, 'aria-labelledby': titleId, tabIndex: -1 },
    titleProps: { id: titleId },
  };
}
