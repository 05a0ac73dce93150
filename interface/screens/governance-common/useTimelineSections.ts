// The open years and months of a screen's accordions. On first showing and on every change of
// corporation, `onCorporationChange` runs (the screen closes its dialogs) and the current year
// and month open when the corporation has records in the list held at that moment; otherwise
// they stay as they are. A record chosen in the header's search opens its own.
import { useEffect, useEffectEvent, useState } from 'react';

import { currentSections, type Dated, type OpenSections } from './timeline';
import { useRevealRecord, type RevealRequest } from './useRevealRecord';

export function useTimelineSections<T extends Dated & { id: string }>(
  records: readonly T[],
  selectedCorporationId: string | null,
  reveal: RevealRequest | null | undefined,
  onCorporationChange: () => void,
) {
  const [open, setOpen] = useState<OpenSections>(() =>
    records.length > 0 ? currentSections() : { years: new Set(), months: new Set() },
  );
  // The sections follow the corporation shown as it is drawn, from the records drawn with it.
  const [sectionsCorporation, setSectionsCorporation] = useState(selectedCorporationId);
  if (sectionsCorporation !== selectedCorporationId) {
    setSectionsCorporation(selectedCorporationId);
    if (records.length > 0) setOpen(currentSections());
  }
  const corporationShown = useEffectEvent(onCorporationChange);
  useEffect(() => {
    corporationShown();
  }, [selectedCorporationId]);
  const { revealItem, onRevealed } = useRevealRecord(reveal, records, setOpen);
  return { open, setOpen, revealItem, onRevealed };
}
