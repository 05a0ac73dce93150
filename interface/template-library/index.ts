// The 40 built-in document templates: eight for every corporation and eight for each of the
// four jurisdictions. Every selection keeps library order.
import { CANADA_TEMPLATES } from './canada';
import { EU_TEMPLATES } from './europeanUnion';
import type { DocumentTemplate } from './types';
import { UK_TEMPLATES } from './unitedKingdom';
import { US_TEMPLATES } from './unitedStates';
import { UNIVERSAL_TEMPLATES } from './universal';

export type { DocumentTemplate, TemplateCategory, TemplateJurisdiction } from './types';
export { CANADA_TEMPLATES, EU_TEMPLATES, UK_TEMPLATES, UNIVERSAL_TEMPLATES, US_TEMPLATES };

export const DOCUMENT_TEMPLATES: readonly DocumentTemplate[] = Object.freeze([
  ...UNIVERSAL_TEMPLATES,
  ...CANADA_TEMPLATES,
  ...US_TEMPLATES,
  ...UK_TEMPLATES,
  ...EU_TEMPLATES,
]);

/**
 * The universal templates, followed by those of the given jurisdiction code. The code is
 * matched exactly, so an unknown or lower-case code yields the universal templates alone.
 */
export function getTemplatesForJurisdiction(code?: string | null): DocumentTemplate[] {
  const universal = DOCUMENT_TEMPLATES.filter((template) => template.jurisdiction === 'ALL');
  if (!code) return universal;
  // The universal group is already in front; only a jurisdiction's own group is added.
  if (code === 'ALL') return universal;
  return [...universal, ...DOCUMENT_TEMPLATES.filter((template) => template.jurisdiction === code)];
}
