// A box whose content may outgrow it. Chromium lets the keyboard reach such a box by itself,
// WebKit does not: here, while the content overflows, the box is a stop of the Tab order (the
// arrow keys, Page Up and Down, Home and End then scroll it in both engines) and a region named
// for screen readers. A box that shows all it holds stays out of the Tab order.
import { useLayoutEffect, useState } from 'react';

export type ScrollRegionName = { 'aria-label': string } | { 'aria-labelledby': string };

export interface ScrollRegionProps {
  ref: (element: HTMLElement | null) => void;
  role?: 'region';
  tabIndex?: 0;
  'aria-label'?: string;
  'aria-labelledby'?: string;
}

function overflows(element: HTMLElement): boolean {
  // A pixel of rounding is not content to scroll to.
  return element.scrollHeight > element.clientHeight + 1 || element.scrollWidth > element.clientWidth + 1;
}

// Spread on the scrolling box; `name` names it while it scrolls.
export function useScrollRegion(name: ScrollRegionName): ScrollRegionProps {
  const [element, setElement] = useState<HTMLElement | null>(null);
  const [overflowing, setOverflowing] = useState(false);

  useLayoutEffect(() => {
    if (!element) return undefined;
    const measure = () => setOverflowing(overflows(element));
    // The box keeps its size once it reaches its limit while its content goes on growing: the
    // content's own boxes are watched too, and taken afresh as they change.
    const sizes = new ResizeObserver(measure);
    const watch = () => {
      sizes.disconnect();
      sizes.observe(element);
      for (const child of Array.from(element.children)) sizes.observe(child);
    };
    const content = new MutationObserver(() => {
      watch();
      measure();
    });
    watch();
    content.observe(element, { childList: true, subtree: true, characterData: true });
    measure();
    return () => {
      sizes.disconnect();
      content.disconnect();
    };
  }, [element]);

  return overflowing ? { ref: setElement, role: 'region', tabIndex: 0, ...name } : { ref: setElement };
}
