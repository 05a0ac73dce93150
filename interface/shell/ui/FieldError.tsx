// A field's own error, shown under it and tied to it for screen readers.

// The id of the text that tells the field's error.
export const fieldErrorId = (fieldId: string) => `${fieldId}-error`;

// The field's attributes while `error` is shown under it: marked invalid and described by it;
// and, for a field a record cannot be stored without, marked required.
export function fieldErrorAttributes(
  fieldId: string,
  error: string | undefined,
  required = false,
): { 'aria-invalid'?: true; 'aria-describedby'?: string; 'aria-required'?: true } {
  return {
    ...(error ? { 'aria-invalid': true, 'aria-describedby': fieldErrorId(fieldId) } : {}),
    ...(required ? { 'aria-required': true } : {}),
  };
}

export function FieldError({ fieldId, error }: { fieldId: string; error: string | undefined }) {
  if (!error) return null;
  return (
    <p id={fieldErrorId(fieldId)} className="mt-1.5 text-xs text-red-600 dark:text-red-400">
      {error}
    </p>
  );
}
