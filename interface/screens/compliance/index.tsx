export { ComplianceView } from './ComplianceView';
export type { ComplianceViewProps } from './ComplianceView';
export { COMMON_ANNUAL_EVENTS, REQUIREMENT_SUGGESTIONS, jurisdictionCountryCode } from './requirements';
export type { ComplianceRequirementTemplate } from './requirements';
