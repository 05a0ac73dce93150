// The countries whose corporations the minute book knows, and the one free text in which a
// corporation's jurisdiction is stored. The core never reads that text; only the interface
// composes it from a country and a region and takes it apart again.

export type JurisdictionCode = 'CA' | 'US' | 'UK' | 'EU';

export interface JurisdictionInfo {
  code: JurisdictionCode;
  name: string;
  flag: string;
  subJurisdictions: readonly string[];
}

// Key order is the order of every selection list and of every search through the table.
export const JURISDICTIONS: Readonly<Record<JurisdictionCode, JurisdictionInfo>> = Object.freeze({
  CA: {
    code: 'CA',
    name: 'Canada',
    flag: '\u{1F1E8}\u{1F1E6}',
    subJurisdictions: [
      'Federal (Canada Business Corporations Act)',
      'Alberta',
      'British Columbia',
      'Manitoba',
      'New Brunswick',
      'Newfoundland and Labrador',
      'Nova Scotia',
      'Ontario',
      'Prince Edward Island',
      'Quebec',
      'Saskatchewan',
      'Northwest Territories',
      'Nunavut',
      'Yukon',
    ],
  },
  US: {
    code: 'US',
    name: 'United States',
    flag: '\u{1F1FA}\u{1F1F8}',
    subJurisdictions: ['Delaware', 'Wyoming', 'Nevada', 'California', 'New York', 'Texas', 'Florida', 'Other State'],
  },
  UK: {
    code: 'UK',
    name: 'United Kingdom',
    // The regional-indicator pair of the United Kingdom is GB.
    flag: '\u{1F1EC}\u{1F1E7}',
    subJurisdictions: ['England & Wales', 'Scotland', 'Northern Ireland'],
  },
  EU: {
    code: 'EU',
    name: 'European Union',
    flag: '\u{1F1EA}\u{1F1FA}',
    subJurisdictions: ['Germany', 'France', 'Netherlands', 'Ireland', 'Luxembourg', 'Belgium', 'Other EU Country'],
  },
});

export const JURISDICTION_CODES: readonly JurisdictionCode[] = ['CA', 'US', 'UK', 'EU'];

// Shown for a jurisdiction in which no country is recognised.
export const UNKNOWN_JURISDICTION_FLAG = '\u{1F310}';

export function isJurisdictionCode(value: string): value is JurisdictionCode {
  return (JURISDICTION_CODES as readonly string[]).includes(value);
}

export interface ParsedJurisdiction {
  country: JurisdictionCode | '';
  region: string;
}

// The stored text for a country code (or none) and a region. Without a country the region is
// passed through unchanged, so a text that names no known country survives a round trip.
export function formatJurisdiction(country: JurisdictionCode | '' | null | undefined, region: string): string {
  if (!country) return region;
  const { name } = JURISDICTIONS[country];
  return region !== '' ? `${region}, ${name}` : name;
}

export function parseJurisdiction(text: string | null | undefined): ParsedJurisdiction {
  const value = (text ?? '').trim();
  if (value === '') return { country: '', region: '' };

  // Texts written by earlier versions: "Canada - Ontario".
  const parts = value.split(' - ');
  if (parts.length === 2) {
    for (const code of JURISDICTION_CODES) {
      const info = JURISDICTIONS[code];
      if (parts[0] === info.name && info.subJurisdictions.includes(parts[1])) {
        return { country: code, region: parts[1] };
      }
    }
  }

  const upper = value.toUpperCase();
  if (isJurisdictionCode(upper)) return { country: upper, region: '' };

  for (const code of JURISDICTION_CODES) {
    const { name, subJurisdictions } = JURISDICTIONS[code];
    if (value === name || value.toLowerCase() === name.toLowerCase()) return { country: code, region: '' };
    const sub = subJurisdictions.find((entry) => value === entry || value === `${entry}, ${name}`);
    if (sub !== undefined) return { country: code, region: sub };
    if (value.includes(name)) {
      const rest = removeFirst(removeFirst(value, `, ${name}`), name).trim();
      return { country: code, region: rest };
    }
  }
  return { country: '', region: value };
}

function removeFirst(text: string, part: string): string {
  const at = text.indexOf(part);
  return at < 0 ? text : text.slice(0, at) + text.slice(at + part.length);
}
