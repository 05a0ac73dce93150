// Which jurisdiction's templates suit a corporation, read from its free-text jurisdiction.
import { JURISDICTION_CODES, JURISDICTIONS, type JurisdictionCode } from '../corporations/jurisdictions';

/**
 * A bare code (any case, blanks around it allowed), else the first country whose English name
 * stands in the text with its own capitals, as the Corporations screen writes it.
 */
export function resolveJurisdictionCode(jurisdiction: string | null | undefined): JurisdictionCode | null {
  if (!jurisdiction) return null;
  const bare = jurisdiction.trim().toUpperCase();
  const code = JURISDICTION_CODES.find((candidate) => candidate === bare);
  if (code) return code;
  return JURISDICTION_CODES.find((candidate) => jurisdiction.includes(JURISDICTIONS[candidate].name)) ?? null;
}
