// A field's own error, shown under it and tied to it for screen readers.

const errorId = (fieldId: string) => `${fieldId}-error`;

// The field's attributes while `error` is shown under it: marked invalid and described by it;
// and, for a field a record cannot be stored without, marked required.
export function fieldErrorAttributes(
  fieldId: string,
  error: string | undefined,
  required = false,
): { 'aria-invalid'?: true; 'aria-describedby'?: string; 'aria-required'?: true } {
  return {
    ...(error ? { 'aria-invalid': true, 'aria-describedby': errorId(fieldId) } : {}),
    ...(required ? { 'aria-required': true } : {}),
  };
}

export function FieldError({ fieldId, error }: { fieldId: string; error: string | undefined }) {
  if (!error) return null;
  return (
    <p id={errorId(fieldId)} className="mt-1.5 text-xs text-red-600 dark:text-red-400">
      {error}
    </p>
  );
}
