export { CorporationsView, type CorporationsViewProps } from './CorporationsView';
export { WelcomeDialog, type WelcomeDialogProps } from './WelcomeDialog';
export {
  formatJurisdiction,
  JURISDICTION_CODES,
  JURISDICTIONS,
  parseJurisdiction,
  UNKNOWN_JURISDICTION_FLAG,
  type JurisdictionCode,
  type JurisdictionInfo,
} from './jurisdictions';
