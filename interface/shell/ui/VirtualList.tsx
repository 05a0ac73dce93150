// A list of records that draws only the rows in view; each row takes the keyboard, and the
// arrow keys, Home and End move through the whole list.
import type { ReactNode } from 'react';

import { useVirtualRows } from './virtualRows';

interface VirtualListProps<T> {
  items: readonly T[];
  rowKey: (item: T) => string;
  estimateSize: number;
  // For a list that scrolls in a box of its own: the box's classes (its height among them).
  boxClassName?: string;
  className?: string;
  rowClassName?: string;
  rowAttributes?: (item: T) => Record<`data-${string}`, string>;
  label?: string;
  children: (item: T, index: number) => ReactNode;
}

export function VirtualList<T>({
  items,
  rowKey,
  estimateSize,
  boxClassName,
  className,
  rowClassName,
  rowAttributes,
  label,
  children,
}: VirtualListProps<T>) {
  const { listRef, rows, before, after, listProps, rowTabIndex } = useVirtualRows<HTMLUListElement>({
    count: items.length,
    estimateSize,
    rowKey: (index) => rowKey(items[index]),
  });
  const list = (
    <ul
      ref={listRef}
      {...listProps}
      aria-label={label}
      className={className}
      style={{ paddingTop: before, paddingBottom: after }}
    >
      {rows.map((row) => (
        <li
          key={row.key}
          {...row.props}
          {...rowAttributes?.(items[row.index])}
          tabIndex={rowTabIndex(row.index)}
          style={row.style}
          className={`outline-offset-[-2px] ${rowClassName ?? ''}`}
        >
          {children(items[row.index], row.index)}
        </li>
      ))}
    </ul>
  );
  return boxClassName ? <div className={boxClassName}>{list}</div> : list;
}
