export { exportPdf } from '../../reports/save';

// The message of an error the interface raised itself; the core's plain-text failures get the
// screen's own sentence.
export function failureMessage(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}
