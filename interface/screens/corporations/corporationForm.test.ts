import { describe, expect, it } from 'vitest';

import type { Corporation } from '../../data-access/types';
import {
  buildCorporationPayload,
  emptyCorporationForm,
  formFromCorporation,
  withMailingField,
  withMailingSameAsRegistered,
  withRegisteredField,
  withTaxField,
} from './corporationForm';

function stored(overrides: Partial<Corporation>): Corporation {
  return {
    id: 'c1',
    name: 'Acme',
    registrationNumber: '42',
    incorporationDate: '2020-01-31',
    jurisdiction: '',
    logo: null,
    email: null,
    phone: null,
    website: null,
    fiscalYearEnd: null,
    registeredAddress: null,
    mailingAddress: null,
    taxInfo: null,
    createdAt: '2020-01-31T00:00:00+00:00',
    updatedAt: '2020-01-31T00:00:00+00:00',
    ...overrides,
  };
}

describe('corporation payload', () => {
  it('sends all twelve keys, blanks as empty texts or null, the name untrimmed', () => {
    const payload = buildCorporationPayload({ ...emptyCorporationForm(), name: '  Acme  ', registrationNumber: 'BC1' });
    expect(Object.entries(payload)).toEqual([
      ['name', '  Acme  '],
      ['registrationNumber', 'BC1'],
      ['incorporationDate', ''],
      ['jurisdiction', ''],
      ['logo', null],
      ['email', null],
      ['phone', null],
      ['website', null],
      ['fiscalYearEnd', null],
      ['registeredAddress', null],
      ['mailingAddress', null],
      ['taxInfo', null],
    ]);
  });

  it('writes a partly filled address with all five keys, and copies it for "same as registered"', () => {
    let form = withRegisteredField(emptyCorporationForm(), 'country', 'Canada');
    form = withMailingSameAsRegistered(form);
    form = withRegisteredField(form, 'city', 'Toronto');
    const payload = buildCorporationPayload(form);
    expect(payload.registeredAddress).toBe(
      '{"street":"","city":"Toronto","stateProvince":"","postalCode":"","country":"Canada"}',
    );
    expect(payload.mailingAddress).toBe(payload.registeredAddress);

    // Typing into the mailing address ends the copy; its other fields stay as copied.
    form = withMailingField(form, 'street', '1 Bay St');
    expect(buildCorporationPayload(form).mailingAddress).toBe(
      '{"street":"1 Bay St","city":"","stateProvince":"","postalCode":"","country":"Canada"}',
    );
  });

  it('reads a stored corporation back into the form and saves it unchanged', () => {
    const corporation = stored({
      jurisdiction: 'Ontario, Canada',
      logo: 'data:image/png;base64,AAAA',
      registeredAddress: '{"city":"Toronto","line2":"Suite 4"}',
      mailingAddress: '{"city":"Toronto","line2":"Suite 4"}',
      taxInfo: '{"businessNumber":"123"}',
    });
    const form = formFromCorporation(corporation);
    expect(form.jurisdictionCountry).toBe('CA');
    expect(form.jurisdictionRegion).toBe('Ontario');
    expect(form.sameAsRegistered).toBe(true);
    const payload = buildCorporationPayload(form);
    expect(payload.jurisdiction).toBe('Ontario, Canada');
    expect(payload.registeredAddress).toBe(corporation.registeredAddress);
    expect(payload.mailingAddress).toBe(corporation.mailingAddress);
    expect(payload.logo).toBe(corporation.logo);

    // Stored keys keep their places; typed keys come behind them.
    const typed = withTaxField(withRegisteredField(form, 'street', '9 King St'), 'gstHstNumber', '');
    const typedPayload = buildCorporationPayload(typed);
    expect(typedPayload.registeredAddress).toBe('{"city":"Toronto","line2":"Suite 4","street":"9 King St"}');
    expect(typedPayload.taxInfo).toBe('{"businessNumber":"123","gstHstNumber":""}');
  });

  it('writes back a jurisdiction without a known country unchanged', () => {
    const payload = buildCorporationPayload(formFromCorporation(stored({ jurisdiction: '  Bavaria ' })));
    expect(payload.jurisdiction).toBe('Bavaria');
  });

  it('keeps stored texts that are not JSON objects until that part is typed into', () => {
    const corporation = stored({ registeredAddress: '12 Old Road, Springfield', taxInfo: '[1,2]' });
    const form = formFromCorporation(corporation);
    expect(buildCorporationPayload(form)).toMatchObject({
      registeredAddress: '12 Old Road, Springfield',
      mailingAddress: null,
      taxInfo: '[1,2]',
    });
    const retyped = withRegisteredField(form, 'street', '12 New Road');
    expect(buildCorporationPayload(retyped).registeredAddress).toBe(
      '{"street":"12 New Road","city":"","stateProvince":"","postalCode":"","country":""}',
    );
  });

  // Objects the form shows nothing of, or shows differently, must survive an edit elsewhere.
  it.each([
    ['registeredAddress', '{"line1":"PO Box 5"}'],
    ['registeredAddress', '{"street":"","suite":"Unit 4"}'],
    ['mailingAddress', '{"city":7,"country":null}'],
    ['mailingAddress', '{ "city": "Toronto" }'],
    ['taxInfo', '{"businessNumber":123456789}'],
    ['taxInfo', '{}'],
    ['registeredAddress', ''],
  ] as const)('sends a stored %s of %j back byte for byte after an unrelated edit', (key, text) => {
    const form = { ...formFromCorporation(stored({ [key]: text })), phone: '+1 555 0100' };
    const payload = buildCorporationPayload(form);
    expect(payload[key]).toBe(text);
    expect(payload.phone).toBe('+1 555 0100');
  });

  it('rewrites a stored part only once it is typed into, the mailing copy following the registered one', () => {
    const address = '{ "city": "Toronto" }';
    const form = formFromCorporation(
      stored({ registeredAddress: address, mailingAddress: address, taxInfo: '{"businessNumber":123456789}' }),
    );
    expect(form.sameAsRegistered).toBe(true);
    const typed = withTaxField(withRegisteredField(form, 'street', '1 Bay St'), 'gstHstNumber', 'R1');
    expect(buildCorporationPayload(typed)).toMatchObject({
      registeredAddress: '{"city":"Toronto","street":"1 Bay St"}',
      mailingAddress: '{"city":"Toronto","street":"1 Bay St"}',
      taxInfo: '{"businessNumber":123456789,"gstHstNumber":"R1"}',
    });
    // Typing into the mailing address leaves the registered one as stored.
    const mailingOnly = withMailingField(form, 'postalCode', 'M5J');
    expect(buildCorporationPayload(mailingOnly)).toMatchObject({
      registeredAddress: address,
      mailingAddress: '{"city":"Toronto","postalCode":"M5J"}',
    });
  });
});
