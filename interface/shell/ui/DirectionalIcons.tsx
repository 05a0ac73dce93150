// Arrows and chevrons that mean "back" or "forward" point along the reading direction: in a
// language written right to left, "back" points right. The other icons never turn.
import { ArrowLeft, ArrowRight, ChevronLeft, ChevronRight, type LucideIcon, type LucideProps } from 'lucide-react';

import { isRightToLeft, useTranslation } from '../../i18n';

function directional(towardsStart: LucideIcon, towardsEnd: LucideIcon) {
  return function DirectionalIcon(props: LucideProps) {
    // The requested language, not the document's attribute: the attribute follows the switch a
    // moment later, and the language change is what renders the icon again.
    const { i18n } = useTranslation();
    const Icon = isRightToLeft(i18n.language) ? towardsEnd : towardsStart;
    return <Icon {...props} />;
  };
}

/** Points to where the reading starts: "back", "previous". */
export const BackArrow = directional(ArrowLeft, ArrowRight);
/** Points to where the reading goes on: "view all", "next". */
export const ForwardArrow = directional(ArrowRight, ArrowLeft);
export const BackChevron = directional(ChevronLeft, ChevronRight);
export const ForwardChevron = directional(ChevronRight, ChevronLeft);
