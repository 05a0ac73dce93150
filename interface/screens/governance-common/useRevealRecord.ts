// A record chosen elsewhere (the header's search) is shown on its screen: its year and month
// open, and once drawn its row is scrolled into view.
import { useEffect, useLayoutEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import { parseLocalDate } from '../../shell/utils';
import { monthKey, UNDATED, yearKey, type Dated, type OpenSections } from './timeline';

// A new object for every choice, so that choosing the same record again reveals it again.
export interface RevealRequest {
  id: string;
}

// The attribute of the row that holds a record, as the accordions draw it.
export const RECORD_ROW_ATTRIBUTE = 'data-record-id';

function sectionsOf(date: string): { year: string; month: string } {
  const day = parseLocalDate(date);
  if (Number.isNaN(day.getTime())) return { year: UNDATED, month: UNDATED };
  return { year: yearKey(day.getFullYear()), month: monthKey(day.getFullYear(), day.getMonth()) };
}

export function useRevealRecord<T extends Dated & { id: string }>(
  reveal: RevealRequest | null | undefined,
  records: readonly T[],
  setOpen: Dispatch<SetStateAction<OpenSections>>,
): void {
  const held = useRef(records);
  useLayoutEffect(() => {
    held.current = records;
  });
  const [scrollTo, setScrollTo] = useState<string | null>(null);

  useEffect(() => {
    if (!reveal) return;
    const record = held.current.find((candidate) => candidate.id === reveal.id);
    if (!record) return;
    const { year, month } = sectionsOf(record.date);
    setOpen((open) => ({ years: new Set(open.years).add(year), months: new Set(open.months).add(month) }));
    setScrollTo(record.id);
  }, [reveal, setOpen]);

  // Runs after the render that opened the sections, when the row is on the page.
  useEffect(() => {
    if (scrollTo === null) return;
    const row = document.querySelector(`[${RECORD_ROW_ATTRIBUTE}="${CSS.escape(scrollTo)}"]`);
    row?.scrollIntoView({ block: 'center' });
    setScrollTo(null);
  });
}
