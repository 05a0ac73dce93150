// A record chosen elsewhere (the header's search) is shown on its screen: its year and month
// open, and the screen's accordions then scroll its row into view (see Timeline's
// `revealItem`), drawing it first when it lies outside the drawn rows.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';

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

// The record a reveal request asks for, until its screen says it is shown (`onRevealed`).
// `prepare` readies the screen to show it (opens what holds it) and answers whether the screen
// has it at all.
export function useRevealRequest(
  reveal: RevealRequest | null | undefined,
  prepare: (id: string) => boolean,
): { revealItem: string | null; onRevealed: () => void } {
  const prepareRef = useRef(prepare);
  useLayoutEffect(() => {
    prepareRef.current = prepare;
  });
  const [revealItem, setRevealItem] = useState<string | null>(null);
  useEffect(() => {
    if (reveal && prepareRef.current(reveal.id)) setRevealItem(reveal.id);
  }, [reveal]);
  const onRevealed = useCallback(() => setRevealItem(null), []);
  return { revealItem, onRevealed };
}

// The id of the record to scroll into view (null once it is shown), and the call that says so.
export function useRevealRecord<T extends Dated & { id: string }>(
  reveal: RevealRequest | null | undefined,
  records: readonly T[],
  setOpen: Dispatch<SetStateAction<OpenSections>>,
): { revealItem: string | null; onRevealed: () => void } {
  return useRevealRequest(reveal, (id) => {
    const record = records.find((candidate) => candidate.id === id);
    if (!record) return false;
    const { year, month } = sectionsOf(record.date);
    setOpen((open) => ({ years: new Set(open.years).add(year), months: new Set(open.months).add(month) }));
    return true;
  });
}
