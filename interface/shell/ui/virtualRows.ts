// The rows of a long list or table, drawn only while they are in view (plus a margin): the
// library works out which rows those are, and the screen keeps its own markup. The rows stay in
// the page's flow between spacers, so tables keep their columns and lists their borders.
import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
} from 'react';

import { focusInView, focusWithoutScroll, keyName } from '../utils';

export interface VirtualRowsOptions {
  count: number;
  // A row's height before it is measured.
  estimateSize: number | ((index: number) => number);
  rowKey: (index: number) => string;
  // Rows above the first one in the table's head, counted in the row indexes told aloud.
  headRows?: number;
  // Rows the keyboard passes over (headings between groups of cards).
  focusable?: (index: number) => boolean;
  // Rows measured once, as they are drawn, and not watched after (a table's: WebKit's table
  // layout moves its rows again on each measuring of a watched row, which never settles).
  measureOnce?: boolean;
  // Lines of cards read as a grid: Left and Right go to the card before or after in the reading
  // direction, on into the line before or after.
  grid?: boolean;
}

export interface VirtualRow {
  index: number;
  key: string;
  // The height of the rows not drawn between this row and the drawn one before it: none, but
  // after a focused row kept drawn far from the rows in view. `style` leaves that space above a
  // row in block flow; a table draws a spacer row of `gap` instead.
  gap: number;
  style: CSSProperties | undefined;
  // Spread on the row element: it is measured, and its place in the whole list is told.
  props: {
    ref: (element: Element | null) => void;
    'data-index': number;
    'aria-posinset'?: number;
    'aria-setsize'?: number;
    'aria-rowindex'?: number;
  };
}

// The controls of a row, by which one of them is found again in the row drawn anew.
const ROW_CONTROLS = 'a[href], button, input, select, textarea, [tabindex]';

interface DrawnList {
  keyOf: (index: number) => string | undefined;
  focusRow: (key: string, pick: (row: HTMLElement) => HTMLElement | null) => boolean;
}

// The lists drawn now, by their element, each with its way of showing one of its rows.
const drawnLists = new WeakMap<HTMLElement, DrawnList>();

// The way back to a control in a row of a drawn list, taken while the control is on the page
// (the opener of a dialog or panel); null for a control in no such row. The way back shows the
// row as the list's own keys do, through the list's scroll to that row, which also draws it
// again should it have left the drawn ones meanwhile, then focuses the same control in it. A
// scroll into view of the control alone lands wrong in a list whose rows around it are drawn
// anew as it scrolls. It answers false where the list or the row is gone.
export function wayBackToRow(control: HTMLElement): (() => boolean) | null {
  const row = control.closest<HTMLElement>('[data-index]');
  if (!row) return null;
  for (let list = row.parentElement; list; list = list.parentElement) {
    const drawn = drawnLists.get(list);
    if (!drawn) continue;
    const key = drawn.keyOf(Number(row.dataset.index));
    if (key === undefined) return null;
    const place = control === row ? -1 : Array.from(row.querySelectorAll(ROW_CONTROLS)).indexOf(control);
    const pick = (found: HTMLElement) =>
      place < 0 ? found : (found.querySelectorAll<HTMLElement>(ROW_CONTROLS)[place] ?? null);
    const owner = list;
    return () => owner.isConnected && (drawnLists.get(owner)?.focusRow(key, pick) ?? false);
  }
  return null;
}

// Each key's row, and its place among the row's focus elements (a line of cards holds
// several): the same column, or the first or the last.
const KEY_STEPS: Record<string, { row: (index: number, last: number, page: number) => number; column?: number }> = {
  ArrowDown: { row: (index, last) => Math.min(index + 1, last) },
  ArrowUp: { row: (index) => Math.max(index - 1, 0) },
  PageDown: { row: (index, last, page) => Math.min(index + page, last) },
  PageUp: { row: (index, _last, page) => Math.max(index - page, 0) },
  Home: { row: () => 0, column: 0 },
  End: { row: (_index, last) => last, column: Infinity },
};

// The nearest ancestor that scrolls vertically; a box that only scrolls sideways (a wide
// table's) reads as scrolling both ways but never holds more than its height.
function scrollingAncestor(element: HTMLElement): HTMLElement {
  for (let node = element.parentElement; node; node = node.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(node).overflowY) && node.scrollHeight > node.clientHeight) return node;
  }
  return document.documentElement;
}

// The list element's top within the content of the element that scrolls it.
function offsetWithin(list: HTMLElement, scroller: HTMLElement): number {
  return list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
}

export function useVirtualRows<E extends HTMLElement = HTMLElement>({
  count,
  estimateSize,
  rowKey,
  headRows,
  focusable = () => true,
  measureOnce = false,
  grid = false,
}: VirtualRowsOptions) {
  const listRef = useRef<E | null>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [scrollMargin, setScrollMargin] = useState(0);
  // The row the keyboard is on stays drawn, so its focus is not lost when it scrolls away.
  const focusedIndex = useRef<number | null>(null);
  const [focused, setFocused] = useState<number | null>(null);
  // The element to focus in a row once it is drawn.
  const pendingFocus = useRef<{ index: number; pick: (row: HTMLElement) => HTMLElement | null } | null>(null);

  // What lies above the list can change size (a form opening, a banner) without this list
  // rendering again, so its offset is read on every render and whenever the scroller's
  // content changes size.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- read after every render, as said above; it sets state only on a change, so it settles
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    // The main area, or the box a list scrolls in of its own.
    const found = scrollingAncestor(list);
    if (found !== scroller) setScroller(found);
    const margin = offsetWithin(list, found);
    if (Math.abs(margin - scrollMargin) > 0.5) setScrollMargin(margin);
  });
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list || !scroller) return;
    const observer = new ResizeObserver(() => setScrollMargin(offsetWithin(list, scroller)));
    for (const child of Array.from(scroller.children)) observer.observe(child);
    return () => observer.disconnect();
  }, [scroller]);

  const rangeExtractor = useCallback((range: Range) => {
    const indexes = defaultRangeExtractor(range);
    const kept = focusedIndex.current;
    if (kept === null || kept >= range.count || indexes.includes(kept)) return indexes;
    return [...indexes, kept].sort((a, b) => a - b);
  }, []);

  const virtualizer = useVirtualizer<HTMLElement, Element>({
    count,
    getScrollElement: () => scroller,
    estimateSize: typeof estimateSize === 'number' ? () => estimateSize : estimateSize,
    getItemKey: rowKey,
    overscan: 8,
    scrollMargin,
    rangeExtractor,
    // Before the scroller is known the first screenful is drawn already.
    initialRect: { width: 1024, height: typeof window === 'undefined' ? 900 : window.innerHeight },
  });

  // A row's own height, however its cells wrap or its buttons stand: rows laid out taller than
  // the list reckons push the row it scrolls to out of view.
  const measureDrawn = useCallback(
    (element: Element | null) => {
      if (element instanceof HTMLElement)
        virtualizer.resizeItem(Number(element.dataset.index), element.getBoundingClientRect().height);
    },
    [virtualizer],
  );

  const items = virtualizer.getVirtualItems();
  const total = virtualizer.getTotalSize();
  // Each drawn row stands at its own place: the spacers and gaps hold the rows between, so the
  // list keeps its whole height whichever rows are drawn.
  const before = items.length > 0 ? items[0].start - scrollMargin : 0;
  const after = items.length > 0 ? Math.max(total - (items[items.length - 1].end - scrollMargin), 0) : 0;

  const rows: VirtualRow[] = items.map((item, position) => {
    const gap = position > 0 ? Math.max(item.start - items[position - 1].end, 0) : 0;
    return {
      index: item.index,
      key: String(item.key),
      gap,
      style: gap > 0 ? { marginTop: gap } : undefined,
      props: {
        ref: measureOnce ? measureDrawn : virtualizer.measureElement,
        'data-index': item.index,
        ...(headRows === undefined
          ? { 'aria-posinset': item.index + 1, 'aria-setsize': count }
          : { 'aria-rowindex': item.index + 1 + headRows }),
      },
    };
  });

  // The elements of a drawn row that take the keyboard, in order: those marked data-row-focus
  // (a card each in a line of cards), else the row itself.
  const focusTargets = (index: number): HTMLElement[] => {
    const row = listRef.current?.querySelector<HTMLElement>(`[data-index="${index}"]`);
    if (!row) return [];
    if (row.matches('[data-row-focus]')) return [row];
    const marked = Array.from(row.querySelectorAll<HTMLElement>('[data-row-focus]'));
    return marked.length > 0 ? marked : [row];
  };
  // The one at `column`, or the row's last where it holds fewer.
  const focusTarget = (index: number, column: number): HTMLElement | null => {
    const targets = focusTargets(index);
    return targets[Math.min(column, targets.length - 1)] ?? null;
  };
  const drawnRow = (index: number) => listRef.current?.querySelector<HTMLElement>(`[data-index="${index}"]`) ?? null;
  useLayoutEffect(() => {
    if (pendingFocus.current === null) return;
    const row = drawnRow(pendingFocus.current.index);
    const target = row && pendingFocus.current.pick(row);
    if (target) {
      pendingFocus.current = null;
      focusWithoutScroll(target);
    }
  });

  // The list scrolls to the row, keeps it drawn and focuses its element: now where the row is
  // drawn already, else once it is. Once the scroll has landed (and not been taken over by the
  // user's), the element is brought wholly into view: a row drawn around it may have settled a
  // pixel or two away from its measured height.
  const showAndFocus = (index: number, pick: (row: HTMLElement) => HTMLElement | null) => {
    focusedIndex.current = index;
    setFocused(index);
    pendingFocus.current = { index, pick };
    const landed = (reached: boolean) => {
      const row = drawnRow(index);
      const target = row && pick(row);
      if (reached && target && document.activeElement === target)
        target.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    };
    virtualizer.scrollToIndex(index, { align: 'auto', onSettled: landed });
    const row = drawnRow(index);
    const shown = row && pick(row);
    if (shown) {
      pendingFocus.current = null;
      focusWithoutScroll(shown);
    }
  };

  // Found by way of the list's element, for the focus to come back to a row (wayBackToRow).
  const keyOf = (index: number) => (index >= 0 && index < count ? rowKey(index) : undefined);
  const focusRow = (key: string, pick: (row: HTMLElement) => HTMLElement | null) => {
    for (let index = 0; index < count; index++) {
      if (rowKey(index) !== key) continue;
      showAndFocus(index, pick);
      return true;
    }
    return false;
  };
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return undefined;
    drawnLists.set(list, { keyOf, focusRow });
    return () => {
      drawnLists.delete(list);
    };
  });

  // Up and Down, Page Up/Down, Home and End move the focus from row to row through the whole
  // list, drawing the rows they reach; in a line of cards the up and down keys keep the column,
  // Home goes to the first card and End to the last. The keys act only on a row's own focus
  // element, so fields and buttons inside rows keep theirs.
  // Left and Right in a grid: the next card in the reading direction (so the other way round
  // right to left), past the line's end into the next line of cards; none past the grid's ends.
  const onAcrossKey = (target: HTMLElement, key: string): boolean => {
    const row = target.closest<HTMLElement>('[data-index]');
    if (!row || !listRef.current?.contains(row)) return false;
    const right = key === 'ArrowRight' ? 1 : -1;
    const forward = getComputedStyle(target).direction === 'rtl' ? -right : right;
    const from = Number(row.dataset.index);
    const column = focusTargets(from).indexOf(target);
    if (column < 0) return false;
    if (column + forward >= 0 && column + forward < focusTargets(from).length) {
      showAndFocus(from, () => focusTarget(from, column + forward));
      return true;
    }
    for (let probe = from + forward; probe >= 0 && probe < count; probe += forward) {
      if (!focusable(probe)) continue;
      showAndFocus(probe, () => focusTarget(probe, forward > 0 ? 0 : Infinity));
      return true;
    }
    return true;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const key = keyName(event);
    const target = event.target as HTMLElement;
    if (grid && (key === 'ArrowLeft' || key === 'ArrowRight') && target.matches('[data-row-focus]')) {
      if (onAcrossKey(target, key)) event.preventDefault();
      return;
    }
    const step = KEY_STEPS[key];
    if (!step || !target.matches('[data-row-focus], [data-index]') || count === 0) return;
    const row = target.closest<HTMLElement>('[data-index]');
    if (!row || !listRef.current?.contains(row)) return;
    event.preventDefault();
    const page = Math.max(
      1,
      Math.floor((scroller?.clientHeight ?? window.innerHeight) / (virtualizer.measurementsCache[0]?.size || 1)) - 1,
    );
    const from = Number(row.dataset.index);
    const column = step.column ?? Math.max(focusTargets(from).indexOf(target), 0);
    let next = step.row(from, count - 1, page);
    // Past rows the keyboard skips, on in the direction of the move, else back.
    const direction = next >= from ? 1 : -1;
    for (let probe = next; probe >= 0 && probe < count; probe += direction) {
      if (focusable(probe)) {
        next = probe;
        break;
      }
    }
    if (!focusable(next)) {
      for (let probe = next; probe >= 0 && probe < count; probe -= direction) {
        if (focusable(probe)) {
          next = probe;
          break;
        }
      }
    }
    showAndFocus(next, () => focusTarget(next, column));
  };
  const onFocus = (event: { target: EventTarget }) => {
    const row = (event.target as HTMLElement).closest<HTMLElement>('[data-index]');
    if (!row || !listRef.current?.contains(row)) return;
    focusedIndex.current = Number(row.dataset.index);
    setFocused(focusedIndex.current);
  };

  return {
    listRef,
    rows,
    // Heights of the rows not drawn, above and below the drawn ones.
    before,
    after,
    // Spread on the list element: keyboard movement between rows.
    listProps: { onKeyDown, onFocus },
    // For lists whose rows take the focus themselves: one row is in the Tab order, the last
    // one focused (the first at the start), and the keys move from there.
    rowTabIndex: (index: number) => (index === (focused !== null && focused < count ? focused : 0) ? 0 : -1),
    scrollToIndex: (index: number) => virtualizer.scrollToIndex(index, { align: 'start' }),
    // Shows the row and focuses it.
    focusIndex: (index: number) => showAndFocus(index, (row) => row),
    // Whether the list knows the element it scrolls in.
    scrolling: scroller !== null,
  };
}

// A record asked for from elsewhere (a search result) may lie outside the drawn rows: the list
// is scrolled to its row first, and once a render has drawn it, its element is centred and
// takes the focus, so that the keyboard goes on from it. Each scroll renders again, so a few
// tries are enough; past them the request is dropped rather than chased for ever. Nothing is
// done before the list knows the element it scrolls in: taking it, the list scrolls that element
// back to where it last saw it, which would undo a scroll made before. `item` is the record
// asked for (null for none), `index` its row (-1 while it is in none yet), `find` its element
// where drawn, `list` the rows' own, and `onRevealed` is called once it is shown.
export function useRevealRow(
  item: string | null,
  index: number,
  find: () => HTMLElement | null | undefined,
  list: { scrolling: boolean; scrollToIndex: (index: number) => void },
  onRevealed: (() => void) | undefined,
): void {
  const tries = useRef(0);
  const { scrolling, scrollToIndex } = list;
  useEffect(() => {
    if (item === null) {
      tries.current = 0;
      return;
    }
    if (index < 0 || !scrolling) return;
    const element = find();
    if (element || ++tries.current > 10) {
      if (element) focusInView(element, 'center');
      onRevealed?.();
      return;
    }
    scrollToIndex(index);
  });
}

// Items cut into rows of `columns`, for card grids drawn one row of cards at a time.
export function inRowsOf<T>(items: readonly T[], columns: number): T[][] {
  const rows: T[][] = [];
  for (let start = 0; start < items.length; start += columns) rows.push(items.slice(start, start + columns));
  return rows;
}

// How many columns a card grid shows at the window's width: `steps` pairs a minimum width (the
// style sheet's breakpoints) with its column count, widest first.
export function useGridColumns(steps: readonly (readonly [number, number])[], narrowest = 1): number {
  const pick = () => steps.find(([width]) => window.innerWidth >= width)?.[1] ?? narrowest;
  const [columns, setColumns] = useState(pick);
  useLayoutEffect(() => {
    const onResize = () => setColumns(pick());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  });
  return columns;
}
