// The texts a failure is shown with; they differ in what of the core's own text reaches the user.

// The whole text of a failure: an error's message, the core's own text (a failed command
// arrives as a plain string), or the JSON text of anything else.
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  try {
    return JSON.stringify(failure) ?? '';
  } catch {
    return '';
  }
}

// The message of an error the interface raised itself; anything else, the core's plain-text
// failures included, gets the screen's own sentence.
export function errorMessageOr(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

// Like errorMessageOr, but the core's own text is shown too when it says anything.
export function errorOrCoreMessageOr(failure: unknown, fallback: string): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string' && failure.trim() !== '') return failure;
  return fallback;
}
