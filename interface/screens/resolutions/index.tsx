export { ResolutionsView } from './ResolutionsView';
export type { ResolutionsViewProps } from './ResolutionsView';
