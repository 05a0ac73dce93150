// Focus handling shared by every dialog and inline panel: the first field takes the focus when
// it opens, and the focus goes back to where it was when it closes. A dialog also keeps Tab and
// Shift+Tab inside itself and closes on Escape anywhere; an inline panel closes on Escape
// pressed inside it, and Tab leaves it freely.
import { useCallback, useEffect, useEffectEvent, useId, useRef, useState, type KeyboardEvent } from 'react';

import { useLatest } from './useLatest';
import { wayBackToRow } from './ui/virtualRows';
import { INITIAL_FOCUS_SELECTOR, focusInView, focusablesIn, isFocusTarget, keyName } from './utils';

export interface ModalDialogProps {
  ref: (element: HTMLElement | null) => void;
  role: 'dialog';
  'aria-modal': true;
  'aria-labelledby': string;
  'aria-describedby'?: string;
  tabIndex: -1;
}

export interface ModalDialog {
  dialogProps: ModalDialogProps;
  titleProps: { id: string };
  // On the dialog's explanation, which a screen reader then reads after the title: the dialog
  // names it as its description while it is shown.
  descriptionProps: { id: string; ref: (element: HTMLElement | null) => void };
}

export interface FocusReturnOptions {
  // Where the focus goes on closing when the control that opened the dialog or panel is no
  // longer on the page (an opener hidden while it is open, a list drawn again).
  fallbackFocus?: () => HTMLElement | null | undefined;
}

function focusInitial(container: HTMLElement): void {
  const initial = container.querySelector<HTMLElement>(INITIAL_FOCUS_SELECTOR);
  if (initial && isFocusTarget(initial)) {
    focusInView(initial);
    return;
  }
  const first = focusablesIn(container)[0];
  focusInView(first ?? container);
}

// The control that stands where `gone` stood, found from the place it left: the first one
// after the node before it (a control drawn in its place comes first), else the first one in
// the parent it left, else the last one before that place.
function successorOf(container: HTMLElement, gone: HTMLElement, place: Place | null): HTMLElement {
  const items = focusablesIn(container);
  let anchor: Node = container;
  let within = true;
  if (gone.isConnected) {
    anchor = gone;
    within = false;
  } else if (place?.before?.isConnected && container.contains(place.before)) {
    anchor = place.before;
    within = false;
  } else if (place?.parent.isConnected && container.contains(place.parent)) {
    anchor = place.parent;
  }
  const after = items.find((item) => {
    const position = anchor.compareDocumentPosition(item);
    if (position & Node.DOCUMENT_POSITION_CONTAINED_BY) return within;
    return (position & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  });
  return after ?? items[items.length - 1] ?? container;
}

// Where a removed control stood: its parent and the node before it.
interface Place {
  parent: Node;
  before: Node | null;
}

// While a dialog is open, the control holding its focus may leave the page or stop taking the
// focus as the dialog's content changes (a file picker replaced by the file picked, a button
// disabled while its step runs, a confirmation turned into its outcome). Where the engine then
// drops the focus on the page's body, it goes instead to the control that took the place of the
// one that left, inside the dialog. A focus the user moved elsewhere meanwhile stays there.
function keepFocusInside(container: HTMLElement): () => void {
  let held: HTMLElement | null = null;
  let place: Place | null = null;
  const onFocusIn = (event: FocusEvent) => {
    if (!(event.target instanceof HTMLElement) || event.target === container) return;
    held = event.target;
    place = null;
  };
  // Notes where the control holding the focus stood, should it be among the nodes removed.
  const note = (records: MutationRecord[]) => {
    for (const record of records) {
      for (const node of Array.from(record.removedNodes)) {
        if (held && (node === held || node.contains(held)))
          place = { parent: record.target, before: record.previousSibling };
      }
    }
  };
  // Moves a focus the engine dropped: one on the page's body, or on the dialog itself (where it
  // waits for a disabled control, or where a click beside the controls put it).
  const mend = () => {
    note(observer.takeRecords());
    const active = document.activeElement;
    // A dialog of screens covered by the lock screen keeps still, as it does for keys.
    if (!held || !container.isConnected || container.closest('[inert]')) return;
    if (active && active !== document.body && active !== container) return;
    if (held.isConnected && isFocusTarget(held)) {
      // A control disabled while its step runs is still in its place: the focus waits on the
      // dialog, not on a control that the step's outcome may take away.
      if (held.matches(':disabled') && active !== container) focusInView(container);
      return;
    }
    const next = successorOf(container, held, place);
    if (next !== active) focusInView(next);
  };
  const observer = new MutationObserver((records) => {
    note(records);
    mend();
  });
  // An engine may drop the focus before the change that took the control away is told, or
  // (for a control disabled) only at its next style update: the focus leaving for nowhere is
  // looked at once the change is done.
  const onFocusOut = (event: FocusEvent) => {
    if (event.relatedTarget === null) queueMicrotask(mend);
  };
  observer.observe(container, {
    childList: true,
    subtree: true,
    attributes: true,
    attributeFilter: ['disabled', 'hidden', 'aria-hidden', 'class', 'style'],
  });
  container.addEventListener('focusin', onFocusIn);
  container.addEventListener('focusout', onFocusOut);
  return () => {
    observer.disconnect();
    container.removeEventListener('focusin', onFocusIn);
    container.removeEventListener('focusout', onFocusOut);
  };
}

// Where the focus goes when nothing else is named: the page's main content, for the keyboard to
// go on from there rather than from the top of the page.
function mainContent(): HTMLElement | null {
  return document.querySelector<HTMLElement>('main');
}

// Moves the focus into the container once it is open and hands it back when it closes: to the
// element focused at opening, through its list where it lies in a row of a windowed list (the
// row shown and drawn again), else while it is still on the page; failing that, to the
// fallback, else to the main content. Nothing is moved when the focus has meanwhile gone to another control outside the
// container.
function useFocusHandoff(open: boolean, options: FocusReturnOptions | undefined) {
  const containerRef = useRef<HTMLElement | null>(null);
  // The fallback the owner rendered with last, asked at closing.
  const fallbackFocus = useEffectEvent(() => options?.fallbackFocus?.());

  const ref = useCallback((element: HTMLElement | null) => {
    containerRef.current = element;
  }, []);

  useEffect(() => {
    if (!open) return undefined;
    const active = document.activeElement;
    const previous = active instanceof HTMLElement && active !== document.body ? active : null;
    const backToRow = previous && wayBackToRow(previous);
    // A frame later, once the container is laid out; by then the user (or the page) may have put
    // the focus on one of its fields already, and keys typed there must stay there.
    const frame = requestAnimationFrame(() => {
      const container = containerRef.current;
      if (container && !container.contains(document.activeElement)) focusInitial(container);
    });
    return () => {
      cancelAnimationFrame(frame);
      const now = document.activeElement;
      const container = containerRef.current;
      const elsewhere =
        now instanceof HTMLElement &&
        now !== document.body &&
        now.isConnected &&
        !(container?.isConnected && container.contains(now));
      if (elsewhere || backToRow?.()) return;
      const target = previous?.isConnected ? previous : (fallbackFocus() ?? mainContent());
      if (target) focusInView(target);
    };
  }, [open]);

  return { containerRef, ref };
}

// The dialogs open now, the last opened on top: only that one takes the keys (a confirmation
// asked from inside another dialog holds Tab and Escape to itself).
const openDialogs: object[] = [];

export function useModalDialog(open: boolean, onClose: () => void, options?: FocusReturnOptions): ModalDialog {
  const titleId = useId();
  const descriptionId = useId();
  const [described, setDescribed] = useState(false);
  const describe = useCallback((element: HTMLElement | null) => setDescribed(element !== null), []);
  const closeRef = useLatest(onClose);
  const { containerRef, ref } = useFocusHandoff(open, options);
  const layer = useRef({});

  useEffect(() => {
    if (!open) return undefined;
    const opened = layer.current;
    openDialogs.push(opened);
    return () => {
      openDialogs.splice(openDialogs.indexOf(opened), 1);
    };
  }, [open]);

  useEffect(() => {
    const container = containerRef.current;
    if (!open || !container) return undefined;
    return keepFocusInside(container);
  }, [open, containerRef]);

  useEffect(() => {
    if (!open) return undefined;
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      const dialog = containerRef.current;
      // A dialog of screens covered by the lock screen keeps still: keys pressed there are
      // not meant for it, and its unsaved input must outlive the lock.
      if (!dialog || dialog.closest('[inert]') || openDialogs[openDialogs.length - 1] !== layer.current) return;
      const key = keyName(event);
      if (key === 'Escape') {
        event.preventDefault();
        closeRef.current();
        return;
      }
      if (key !== 'Tab') return;
      const items = focusablesIn(dialog);
      if (items.length === 0) {
        event.preventDefault();
        focusInView(dialog);
        return;
      }
      const first = items[0];
      const last = items[items.length - 1];
      const current = document.activeElement;
      const outside = !current || !dialog.contains(current);
      if (event.shiftKey) {
        if (current === first || outside) {
          event.preventDefault();
          focusInView(last);
        }
      } else if (current === last || outside) {
        event.preventDefault();
        focusInView(first);
      }
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [open, containerRef, closeRef]);

  return {
    dialogProps: {
      ref,
      role: 'dialog',
      'aria-modal': true,
      'aria-labelledby': titleId,
      'aria-describedby': described ? descriptionId : undefined,
      tabIndex: -1,
    },
    titleProps: { id: titleId },
    descriptionProps: { id: descriptionId, ref: describe },
  };
}

export interface InlinePanelOptions extends FocusReturnOptions {
  // Called for Escape pressed inside the panel; without it Escape is left alone.
  onEscape?: () => void;
}

export interface InlinePanel {
  ref: (element: HTMLElement | null) => void;
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
}

// A part of the screen that opens in place (a side form, an editor that stands in for a list):
// it takes the focus like a dialog but does not hold it.
export function useInlinePanel(open: boolean, options: InlinePanelOptions = {}): InlinePanel {
  const { ref } = useFocusHandoff(open, options);
  const escapeRef = useLatest(options.onEscape);
  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLElement>) => {
      if (keyName(event) !== 'Escape' || !escapeRef.current || event.defaultPrevented) return;
      event.preventDefault();
      escapeRef.current();
    },
    [escapeRef],
  );
  return { ref, onKeyDown };
}
