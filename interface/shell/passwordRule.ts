// The rule every password the user chooses is held to (the lock screen's first password, the
// settings dialog's, an encrypted backup's), told in the screen's own texts. Characters are
// counted as the user types them: by code point, so that an emoji (two UTF-16 units) counts
// once, and a password past the limit is refused with its text rather than cut by the field.
import type { TFunction } from 'i18next';

const MIN_PASSWORD_CHARACTERS = 12;
const MAX_PASSWORD_CHARACTERS = 256;

// The text that refuses the password and its confirmation, or null for a pair the rule takes.
export function passwordRefusal(
  password: string,
  confirmation: string,
  t: TFunction,
  texts: 'lockScreen' | 'settings',
): string | null {
  const characters = [...password].length;
  if (characters < MIN_PASSWORD_CHARACTERS) return t(`${texts}.errors.passwordMinLength`);
  if (characters > MAX_PASSWORD_CHARACTERS) return t(`${texts}.errors.passwordMaxLength`);
  if (password !== confirmation) return t(`${texts}.errors.passwordsNoMatch`);
  return null;
}
