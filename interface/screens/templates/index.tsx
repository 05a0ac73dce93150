export { TemplatesView, type TemplatesViewProps } from './TemplatesView';
export { resolveJurisdictionCode } from './jurisdiction';
