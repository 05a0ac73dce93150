// The open years and months of a screen's accordions. On first showing and on every change of
// corporation, `onCorporationChange` runs (the screen closes its dialogs) and the current year
// and month open when the corporation has records in the list held at that moment; otherwise
// they stay as they are. A record chosen in the header's search opens its own.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';

import { currentSections, type Dated, type OpenSections } from './timeline';
import { useRevealRecord, type RevealRequest } from './useRevealRecord';

export function useTimelineSections<T extends Dated & { id: string }>(
  records: readonly T[],
  selectedCorporationId: string | null,
  reveal: RevealRequest | null | undefined,
  onCorporationChange: () => void,
) {
  const [open, setOpen] = useState<OpenSections>(() => ({ years: new Set(), months: new Set() }));
  const held = useRef(records);
  useLayoutEffect(() => {
    held.current = records;
  });
  useEffect(() => {
    onCorporationChange();
    if (held.current.length > 0) setOpen(currentSections());
  }, [selectedCorporationId]);
  const { revealItem, onRevealed } = useRevealRecord(reveal, records, setOpen);
  return { open, setOpen, revealItem, onRevealed };
}
