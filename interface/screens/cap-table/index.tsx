export { CapTableView, type CapTableViewProps } from './CapTableView';
export { CHART_COLORS, TRANSACTION_TYPES } from './capTable';
