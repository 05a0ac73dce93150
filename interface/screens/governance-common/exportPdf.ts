export { exportPdf } from '../../reports/save';
