// Cards in a grid under their headings, drawn a line of cards at a time while in view. Each
// line of cards is a list of its own whose cards tell their place among their section's.
import { Fragment, useMemo, type ReactNode } from 'react';

import { inRowsOf, useGridColumns, useRevealRow, useVirtualRows } from './virtualRows';

export interface CardSection<T> {
  key: string;
  // Drawn above the section's cards, with its own spacing.
  head?: ReactNode;
  items: readonly T[];
}

// The record screens' card grid: one column, two from the medium width, three from the extra
// large one; spread on VirtualCardGrid.
export const threeColumnCards = {
  columns: [
    [1280, 3],
    [768, 2],
  ],
  gridClassName: 'grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3',
} as const;

type Line<T> =
  | { kind: 'head'; key: string; head: ReactNode }
  | { kind: 'cards'; key: string; items: readonly T[]; first: number; setSize: number; space: string };

interface VirtualCardGridProps<T> {
  sections: readonly CardSection<T>[];
  cardKey: (item: T) => string;
  // Minimum window widths with their column counts, widest first, as the grid's classes say.
  columns: readonly (readonly [number, number])[];
  gridClassName: string;
  estimateSize: number;
  // The space above a line of cards after the first (the grid's gap) and above the first
  // line under a heading.
  rowGapClass?: string;
  headGapClass?: string;
  // A card's element (an li), with its place among its section's cards.
  card: (item: T, place: { 'aria-posinset': number; 'aria-setsize': number }) => ReactNode;
  // The key of a card to bring into view and focus (a search result); `onRevealed` once it is.
  revealCard?: string | null;
  onRevealed?: () => void;
}

export function VirtualCardGrid<T>({
  sections,
  cardKey,
  columns: steps,
  gridClassName,
  estimateSize,
  rowGapClass = 'pt-4',
  headGapClass = 'pt-3',
  card,
  revealCard = null,
  onRevealed,
}: VirtualCardGridProps<T>) {
  const columns = useGridColumns(steps);
  const lines = useMemo(() => {
    const all: Line<T>[] = [];
    for (const section of sections) {
      if (section.head !== undefined) all.push({ kind: 'head', key: `h:${section.key}`, head: section.head });
      inRowsOf(section.items, columns).forEach((items, row) =>
        all.push({
          kind: 'cards',
          key: `c:${section.key}:${cardKey(items[0])}`,
          items,
          first: row * columns,
          setSize: section.items.length,
          space: row > 0 ? rowGapClass : section.head !== undefined ? headGapClass : '',
        }),
      );
    }
    return all;
  }, [sections, columns, cardKey, rowGapClass, headGapClass]);
  const virtualRows = useVirtualRows<HTMLDivElement>({
    count: lines.length,
    estimateSize: (index) => (lines[index].kind === 'head' ? 40 : estimateSize),
    rowKey: (index) => lines[index].key,
    focusable: (index) => lines[index].kind === 'cards',
    grid: true,
  });
  const { listRef, rows, before, after, listProps } = virtualRows;
  // The card's line, and its column there: its focus element is the one at that place.
  const revealLine = lines.findIndex(
    (line) => line.kind === 'cards' && line.items.some((item) => cardKey(item) === revealCard),
  );
  useRevealRow(
    revealCard,
    revealLine,
    () => {
      const line = lines[revealLine];
      if (line?.kind !== 'cards') return null;
      const column = line.items.findIndex((item) => cardKey(item) === revealCard);
      const row = listRef.current?.querySelector(`[data-index="${revealLine}"]`);
      return row?.querySelectorAll<HTMLElement>('[data-row-focus]')[column];
    },
    virtualRows,
    onRevealed,
  );
  return (
    <div ref={listRef} {...listProps} style={{ paddingTop: before, paddingBottom: after }}>
      {rows.map((row) => {
        const line = lines[row.index];
        return (
          <div key={row.key} data-index={row.index} ref={row.props.ref} style={row.style}>
            {line.kind === 'head' ? (
              line.head
            ) : (
              <ul className={`${gridClassName} ${line.space}`}>
                {line.items.map((item, column) => (
                  <Fragment key={cardKey(item)}>
                    {card(item, { 'aria-posinset': line.first + column + 1, 'aria-setsize': line.setSize })}
                  </Fragment>
                ))}
              </ul>
            )}
          </div>
        );
      })}
    </div>
  );
}
