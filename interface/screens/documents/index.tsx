export { DocumentsView, type DocumentsViewProps } from './DocumentsView';
export { buildCertificateOfAuthenticity, escapeHtml } from './exportTexts';
