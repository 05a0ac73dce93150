// A list of records that draws only the rows in view; each row takes the keyboard, and the
// arrow keys, Home and End move through the whole list.
import type { ReactNode } from 'react';

import { useVirtualRows } from './virtualRows';

interface VirtualListProps<T> {
  items: readonly T[];
  rowKey: (item: T) => string;
  estimateSize: number;
  // 'own' for a list that scrolls inside its own box (give it a height in `className`).
  scroll?: 'page' | 'own';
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
  scroll = 'page',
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
    scroll,
  });
  return (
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
          className={`outline-offset-[-2px] ${rowClassName ?? ''}`}
        >
          {children(items[row.index], row.index)}
        </li>
      ))}
    </ul>
  );
}
