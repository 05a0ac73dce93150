// A table of records that draws only the rows in view: the head stays, the body holds the
// drawn rows between spacer rows, and screen readers are told the whole row count.
import { Fragment, type ReactNode } from 'react';

import { useVirtualRows } from './virtualRows';

// Every row is drawn at least this tall (one line of text); each is measured as it is drawn.
const ROW_HEIGHT = 53;

interface VirtualTableProps<T> {
  items: readonly T[];
  rowKey: (item: T) => string;
  // The head's cells, in one row.
  head: ReactNode;
  columns: number;
  cells: (item: T, index: number) => ReactNode;
  rowAttributes?: (item: T) => Record<`data-${string}`, string>;
  tableAttributes?: Record<`data-${string}`, string>;
  label?: string;
}

export function VirtualTable<T>({
  items,
  rowKey,
  head,
  columns,
  cells,
  rowAttributes,
  tableAttributes,
  label,
}: VirtualTableProps<T>) {
  const { listRef, rows, before, after, listProps, rowTabIndex } = useVirtualRows<HTMLTableSectionElement>({
    count: items.length,
    estimateSize: ROW_HEIGHT,
    rowKey: (index) => rowKey(items[index]),
    headRows: 1,
    measureOnce: true,
  });
  const spacer = (height: number) =>
    height > 0 ? (
      <tr aria-hidden="true">
        <td colSpan={columns} style={{ height, padding: 0, border: 0 }} />
      </tr>
    ) : null;
  return (
    // Positioned, so text kept for screen readers alone (placed absolutely) stays inside the
    // table's own sideways scroll instead of widening the page.
    <div className="relative overflow-x-auto">
      <table className="w-full text-sm" aria-rowcount={items.length + 1} aria-label={label} {...tableAttributes}>
        <thead>
          <tr aria-rowindex={1}>{head}</tr>
        </thead>
        <tbody ref={listRef} {...listProps}>
          {spacer(before)}
          {rows.map((row) => (
            <Fragment key={row.key}>
              {spacer(row.gap)}
              <tr
                {...row.props}
                {...rowAttributes?.(items[row.index])}
                tabIndex={rowTabIndex(row.index)}
                style={{ height: ROW_HEIGHT }}
                className="outline-offset-[-2px]"
              >
                {cells(items[row.index], row.index)}
              </tr>
            </Fragment>
          ))}
          {spacer(after)}
        </tbody>
      </table>
    </div>
  );
}
