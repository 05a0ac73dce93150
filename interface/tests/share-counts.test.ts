// Share counts typed into the Cap Table's form with real key presses in both engines:
// Playwright's keyboard in Chromium, xdotool through the X server in the window. A count is a
// whole number in the digits of any script the date fields read; a fraction, an exponent or a
// digit separator is refused under the field and stores nothing, never read as another number;
// so is a count past the largest the register holds.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import {
  button,
  byId,
  callInPage,
  createFirstCorporation,
  haveWebDriver,
  nav,
  poll,
  pressInWindow,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary } from './support';

vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const WHOLE_NUMBER = 'Number of shares must be a whole number, typed in digits only';

// A thousand in Latin, Arabic-Indic, Eastern Arabic-Indic, Devanagari and full-width digits.
const THOUSANDS = ['1000', '١٠٠٠', '۱۰۰۰', '१०००', '１０００'];
// An exponent, a thousands separator as Spanish and German write it and as English does, a
// fraction.
const NOT_WHOLE = ['1e3', '1.000', '1,000', '12.7'];
// One past the largest count, and one past the largest whole number a script's number holds
// exactly (read as 9007199254740992).
const TOO_MANY = ['2147483648', '9007199254740993'];
const AT_MOST = 'Number of shares can be at most 2,147,483,647';
const REFUSED = [
  ...NOT_WHOLE.map((shares) => ({ shares, reason: 'not whole', told: WHOLE_NUMBER })),
  ...TOO_MANY.map((shares) => ({ shares, reason: 'past the largest count', told: AT_MOST })),
];

const display = windowDisplay();

const engines: EngineName[] = ['chromium', 'webkitgtk'];

describe.skipIf(!binary).each(engines)('share counts typed in %s', (name) => {
  let engine: Engine;
  let corporationId = '';
  const skip = name === 'webkitgtk' && !haveWebDriver;

  const call = <T>(command: string, args: Record<string, unknown> = {}) =>
    callInPage<T>(engine, command, { corporationId, ...args });
  const count = (xpath: string, check: (n: number) => boolean) => poll(() => engine.count(xpath), check);
  // What the field holds replaced by the text, key by key.
  const type = (id: string, text: string) => engine.typeInto(byId(id), text);
  const enter = () => (name === 'chromium' ? engine.press('Enter') : pressInWindow(display(), 'Return'));
  // The shares field's own error and the form's banner; 'closed' once the form is gone.
  const refusal = () =>
    engine.evaluate<{ invalid: boolean; described: string | null; banner: string } | 'closed'>(
      `const field = document.getElementById('holding-shares');
       if (!field) return 'closed';
       const described = field.getAttribute('aria-describedby');
       return {
         invalid: field.getAttribute('aria-invalid') === 'true',
         described: described ? document.getElementById(described)?.textContent ?? null : null,
         banner: field.closest('form').querySelector('[role="alert"]')?.textContent?.trim() ?? '',
       };`,
    );
  // A new holding's form with the holder's name typed, and the shares typed then Enter.
  const addHolding = async (holder: string, shares: string) => {
    await engine.click(`(${button('Add Shareholder')})[1]`);
    await count(byId('holding-shares'), (n) => n > 0);
    await type('holding-name', holder);
    await type('holding-shares', shares);
    await enter();
  };

  beforeAll(async () => {
    if (skip) return;
    engine = name === 'chromium' ? await startChromium() : await startWindow(display());
    await createFirstCorporation(engine, 'Share Counts Ltd.', 'SC-1');
    [{ id: corporationId }] = await call<{ id: string }[]>('list_corporations');
    await engine.click(nav('captable'));
  });
  afterAll(async () => {
    await engine?.close();
  });
  // Each case starts with the form closed, however the one before ended.
  afterEach(async () => {
    if (skip) return;
    if ((await engine.count(byId('holding-shares'))) > 0) await engine.click(button('Cancel'));
    await count(byId('holding-shares'), (n) => n === 0);
  });

  it.skipIf(skip).each(REFUSED)('$shares is refused under the field ($reason) and stores nothing', async (entry) => {
    const { shares } = entry;
    await addHolding(`Holder of ${shares}`, shares);
    const told = { invalid: true, described: entry.told, banner: entry.told };
    expect(await poll(refusal, (now) => JSON.stringify(now) === JSON.stringify(told), 10_000).catch(refusal)).toEqual(
      told,
    );
    // The form stays open with the count as typed.
    expect(await engine.evaluate(`return document.getElementById('holding-shares').value;`)).toBe(shares);
    expect(await call('list_shareholdings')).toEqual([]);
    expect(await call('list_share_transactions')).toEqual([]);

    // Typed again as a whole number, the error goes from the field.
    await type('holding-shares', '1000');
    expect(await poll(refusal, (now) => now !== 'closed' && !now.invalid, 10_000).catch(refusal)).toEqual({
      invalid: false,
      described: null,
      banner: '',
    });
  });

  it.skipIf(skip).each(THOUSANDS)('%s is stored as 1000 with its allotment', async (shares) => {
    const holder = `Holder of ${shares}`;
    await addHolding(holder, shares);
    expect(await poll(refusal, (now) => now === 'closed', 10_000).catch(refusal)).toBe('closed');
    const holdings = await call<{ shareholderName: string; shares: number }[]>('list_shareholdings');
    expect(holdings.filter((holding) => holding.shareholderName === holder).map((holding) => holding.shares)).toEqual([
      1000,
    ]);
    const ledger =
      await call<{ shareholderName: string; transactionType: string; shares: number }[]>('list_share_transactions');
    expect(
      ledger.filter((entry) => entry.shareholderName === holder).map((entry) => [entry.transactionType, entry.shares]),
    ).toEqual([['ALLOTMENT', 1000]]);
  });
});
