// The values of the corporation form and their translation into the record's input. Addresses
// and tax identifiers travel to the core as compact JSON texts; the core stores them unread.
import type { Corporation, CreateCorporationInput } from '../../data-access/types';
import { formatJurisdiction, parseJurisdiction, type JurisdictionCode } from './jurisdictions';

export type AddressKey = 'street' | 'city' | 'stateProvince' | 'postalCode' | 'country';
export const ADDRESS_KEYS: readonly AddressKey[] = ['street', 'city', 'stateProvince', 'postalCode', 'country'];

// A stored address keeps its own keys, in its own order; the form adds the ones typed into.
export type Address = Record<string, unknown>;
export type TaxInfo = Record<string, unknown>;

export const EMPTY_ADDRESS: Readonly<Record<AddressKey, string>> = Object.freeze({
  street: '',
  city: '',
  stateProvince: '',
  postalCode: '',
  country: '',
});

// The stored texts of the three JSON fields, kept as stored. Each is sent back byte for byte
// until the user types into that part of the form, so an unrelated edit never rewrites or wipes
// what the form cannot show: a text that is no object, keys the form lacks, values that are no
// texts.
export interface UntouchedStoredTexts {
  registeredAddress?: string;
  mailingAddress?: string;
  taxInfo?: string;
}

export interface CorporationFormValues {
  name: string;
  registrationNumber: string;
  incorporationDate: string;
  jurisdictionCountry: JurisdictionCode | '';
  jurisdictionRegion: string;
  logo: string;
  email: string;
  phone: string;
  website: string;
  fiscalYearEnd: string;
  registeredAddress: Address;
  mailingAddress: Address;
  sameAsRegistered: boolean;
  taxInfo: TaxInfo;
  untouched: UntouchedStoredTexts;
}

export const EMPTY_CORPORATION_FORM: Readonly<CorporationFormValues> = Object.freeze({
  name: '',
  registrationNumber: '',
  incorporationDate: '',
  jurisdictionCountry: '',
  jurisdictionRegion: '',
  logo: '',
  email: '',
  phone: '',
  website: '',
  fiscalYearEnd: '',
  registeredAddress: EMPTY_ADDRESS,
  mailingAddress: EMPTY_ADDRESS,
  sameAsRegistered: false,
  taxInfo: {},
  untouched: {},
});

export function emptyCorporationForm(): CorporationFormValues {
  return {
    ...EMPTY_CORPORATION_FORM,
    registeredAddress: { ...EMPTY_ADDRESS },
    mailingAddress: { ...EMPTY_ADDRESS },
    taxInfo: {},
    untouched: {},
  };
}

export interface TaxIdLabels {
  primary: { label: string; key: string };
  secondary: { label: string; key: string };
}

// Official names of the identifiers; shown as they are in every language.
export const TAX_ID_LABELS: Readonly<Record<JurisdictionCode, TaxIdLabels>> = Object.freeze({
  CA: {
    primary: { label: 'Business Number (BN)', key: 'businessNumber' },
    secondary: { label: 'GST/HST Number', key: 'gstHstNumber' },
  },
  US: {
    primary: { label: 'EIN (XX-XXXXXXX)', key: 'ein' },
    secondary: { label: 'State Tax ID', key: 'stateId' },
  },
  UK: {
    primary: { label: 'VAT Number', key: 'vatNumber' },
    secondary: { label: 'Unique Taxpayer Reference (UTR)', key: 'utr' },
  },
  EU: {
    primary: { label: 'EU VAT Number', key: 'euVatNumber' },
    secondary: { label: 'Trade Register Number', key: 'tradeRegisterNumber' },
  },
});

export const OTHER_TAX_KEY = 'other';

const ADDRESS_FILLED_KEYS: readonly string[] = ADDRESS_KEYS;

export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function isAddressFilled(address: Address): boolean {
  return ADDRESS_FILLED_KEYS.some((key) => textOf(address[key]) !== '');
}

export function isTaxInfoFilled(taxInfo: TaxInfo): boolean {
  return Object.values(taxInfo).some((value) => typeof value === 'string' && value !== '');
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// An object read from a stored JSON text, or undefined when the text holds no object.
function readStoredObject(text: string): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(text);
    return isPlainObject(value) ? value : undefined;
  } catch {
    return undefined;
  }
}

export function formFromCorporation(corporation: Corporation): CorporationFormValues {
  const { country, region } = parseJurisdiction(corporation.jurisdiction);
  const untouched: UntouchedStoredTexts = {};
  const stored = (key: keyof UntouchedStoredTexts, start: Record<string, unknown>) => {
    const text = corporation[key];
    if (text === null) return start;
    untouched[key] = text;
    return readStoredObject(text) ?? start;
  };
  const registeredAddress = stored('registeredAddress', { ...EMPTY_ADDRESS });
  const mailingAddress = stored('mailingAddress', { ...EMPTY_ADDRESS });
  const taxInfo = stored('taxInfo', {});
  return {
    name: corporation.name,
    registrationNumber: corporation.registrationNumber,
    incorporationDate: corporation.incorporationDate,
    jurisdictionCountry: country,
    jurisdictionRegion: region,
    logo: corporation.logo ?? '',
    email: corporation.email ?? '',
    phone: corporation.phone ?? '',
    website: corporation.website ?? '',
    fiscalYearEnd: corporation.fiscalYearEnd ?? '',
    registeredAddress,
    mailingAddress,
    sameAsRegistered:
      isAddressFilled(registeredAddress) && JSON.stringify(registeredAddress) === JSON.stringify(mailingAddress),
    taxInfo,
    untouched,
  };
}

// The mailing address that the form shows and saves.
export function effectiveMailingAddress(form: CorporationFormValues): Address {
  return form.sameAsRegistered ? form.registeredAddress : form.mailingAddress;
}

const orNull = (text: string) => (text === '' ? null : text);

// Always all twelve keys, in the order of the input record.
export function buildCorporationPayload(form: CorporationFormValues): Required<CreateCorporationInput> {
  const addressText = (address: Address) => (isAddressFilled(address) ? JSON.stringify(address) : null);
  const registered = form.untouched.registeredAddress ?? addressText(form.registeredAddress);
  return {
    name: form.name,
    registrationNumber: form.registrationNumber,
    incorporationDate: form.incorporationDate,
    jurisdiction: formatJurisdiction(form.jurisdictionCountry, form.jurisdictionRegion),
    logo: orNull(form.logo),
    email: orNull(form.email),
    phone: orNull(form.phone),
    website: orNull(form.website),
    fiscalYearEnd: orNull(form.fiscalYearEnd),
    registeredAddress: registered,
    mailingAddress:
      form.untouched.mailingAddress ?? (form.sameAsRegistered ? registered : addressText(form.mailingAddress)),
    taxInfo: form.untouched.taxInfo ?? (isTaxInfoFilled(form.taxInfo) ? JSON.stringify(form.taxInfo) : null),
  };
}

// ---- Edits of the address and tax parts ----

function touched(untouched: UntouchedStoredTexts, ...keys: (keyof UntouchedStoredTexts)[]): UntouchedStoredTexts {
  const rest = { ...untouched };
  for (const key of keys) delete rest[key];
  return rest;
}

export function withRegisteredField(
  form: CorporationFormValues,
  key: AddressKey,
  value: string,
): CorporationFormValues {
  return {
    ...form,
    registeredAddress: { ...form.registeredAddress, [key]: value },
    // While "same as registered" is on, the mailing address follows the registered one.
    untouched: form.sameAsRegistered
      ? touched(form.untouched, 'registeredAddress', 'mailingAddress')
      : touched(form.untouched, 'registeredAddress'),
  };
}

// Typing into the mailing address ends "same as registered"; the other fields stay as copied.
export function withMailingField(form: CorporationFormValues, key: AddressKey, value: string): CorporationFormValues {
  return {
    ...form,
    sameAsRegistered: false,
    mailingAddress: { ...form.mailingAddress, [key]: value },
    untouched: touched(form.untouched, 'mailingAddress'),
  };
}

export function withMailingSameAsRegistered(form: CorporationFormValues): CorporationFormValues {
  return {
    ...form,
    sameAsRegistered: true,
    mailingAddress: { ...form.registeredAddress },
    untouched: touched(form.untouched, 'mailingAddress'),
  };
}

export function withTaxField(form: CorporationFormValues, key: string, value: string): CorporationFormValues {
  return { ...form, taxInfo: { ...form.taxInfo, [key]: value }, untouched: touched(form.untouched, 'taxInfo') };
}
