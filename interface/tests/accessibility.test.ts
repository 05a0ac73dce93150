// Accessibility of the page in Chromium against `quillstack --serve`: axe-core's WCAG 2.1 A and
// AA rules on every screen and dialog in the light and dark themes and in Arabic, and the
// keyboard-only flows that move the focus into what opens and back when it closes.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { arTranslation } from '../i18n/ar';
import { enTranslation } from '../i18n/en';
import { fullMinuteBook } from './fullMinuteBook';
import {
  button,
  byId,
  callInPage,
  expectReload,
  haveWebDriver,
  nav,
  poll,
  q,
  startChromium,
  startWindow,
  windowDisplay,
  type Engine,
  type EngineName,
} from './engines';
import { binary, callCommand, passwordLockRecord, startLoopback, type LoopbackServer } from './support';
import { PASSWORD, seedMinuteBook } from './tabWalk';

const chromiumPath = process.env.QUILLSTACK_CHROMIUM ?? '/usr/bin/chromium';
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

type Table = typeof enTranslation;
interface Variant {
  name: string;
  dark: boolean;
  language: 'en' | 'ar';
}
const VARIANTS: Variant[] = [
  { name: 'light', dark: false, language: 'en' },
  { name: 'dark', dark: true, language: 'en' },
  { name: 'arabic', dark: false, language: 'ar' },
];

// The one list of violations that stay: the contrast of colours that are the product's own
// design (the muted grey, the screens' accents and the fixed status colours), kept as they are.
// Each entry names the rule, the element (a selector it must match), the colour its text or
// the nearest painted background behind it is drawn in (a theme variable or a fixed colour),
// and the variants it shows in. A violation that no entry covers fails the test.
interface KnownViolation {
  rule: string;
  element: string;
  text?: string;
  background?: string;
  variants: readonly string[];
}
const LIGHT = ['light', 'arabic'];
const KNOWN_VIOLATIONS: KnownViolation[] = [
  // Secondary text in the muted grey (50% lightness in the light theme), paragraphs included.
  { rule: 'color-contrast', element: '*', text: '--muted-foreground', variants: LIGHT },
  // Screen titles and the selected form tab in the screens' accents.
  { rule: 'color-contrast', element: '[data-screen="cap-table"] h1', text: '--accent-captable', variants: LIGHT },
  { rule: 'color-contrast', element: '[role="dialog"] [role="tab"]', text: '--accent-corporations', variants: LIGHT },
  // White text on an accent: the main buttons of the meeting and compliance screens, the chosen
  // Cap Table tab and the registry's active "All" filter.
  { rule: 'color-contrast', element: 'button', background: '--accent-meetings', variants: LIGHT },
  { rule: 'color-contrast', element: 'button', background: '--accent-compliance', variants: LIGHT },
  { rule: 'color-contrast', element: 'button', background: '--accent-captable', variants: LIGHT },
  // Inactive directors' cards are drawn at reduced opacity, their initials muted.
  { rule: 'color-contrast', element: '[data-director-id].opacity-60 *', variants: LIGHT },
  // Resolution statuses: the medium shade of the status colour on its pale tint.
  {
    rule: 'color-contrast',
    element: '[data-screen="resolutions"] span:is(.text-emerald-600, .text-amber-600, .text-red-600)',
    variants: LIGHT,
  },
  // The share registry's allotment green, as a badge and in its summary line.
  { rule: 'color-contrast', element: '[data-screen="cap-table"] *', text: 'rgb(5, 150, 105)', variants: LIGHT },
  // Its cancellation red on the pale red badge, shown once the registry holds a cancellation.
  { rule: 'color-contrast', element: '[data-screen="cap-table"] *', text: 'rgb(220, 38, 38)', variants: LIGHT },
];

interface Found {
  state: string;
  rule: string;
  target: string;
  html: string;
  summary: string;
}

// The text of a dotted key in one language's table.
function text(table: Table, key: string): string {
  let node: unknown = table;
  for (const part of key.split('.')) node = (node as Record<string, unknown>)[part];
  if (typeof node !== 'string') throw new Error(`no text for ${key}`);
  return node;
}

function seed(server: LoopbackServer): Promise<string> {
  return seedMinuteBook((command, args) => callCommand(server, command, args));
}

async function newContext(browser: Browser, variant: Variant): Promise<BrowserContext> {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await context.addInitScript(
    ([dark, language]) => {
      localStorage.setItem('quillstack-dark-mode', String(dark));
      localStorage.setItem('quillstack_language', language);
    },
    [variant.dark, variant.language] as const,
  );
  return context;
}

// Runs axe on the page as it stands; every violation comes back with its state's name.
async function audit(page: Page, state: string): Promise<Found[]> {
  // Colours are measured once fades and transitions have ended.
  await page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const results = await page.evaluate(() =>
    (
      window as unknown as {
        axe: {
          run: (
            context: Document,
            options: Record<string, unknown>,
          ) => Promise<{
            violations: { id: string; nodes: { target: string[]; html: string; failureSummary?: string }[] }[];
          }>;
        };
      }
    ).axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      resultTypes: ['violations'],
    }),
  );
  return results.violations.flatMap((violation) =>
    violation.nodes.map((node) => ({
      state,
      rule: violation.id,
      target: node.target.join(' '),
      html: node.html.slice(0, 200),
      summary: (node.failureSummary ?? '').replace(/\s+/g, ' ').slice(0, 200),
    })),
  );
}

// The violations that no entry of the known list covers, weighed in one call to the page.
async function unexpected(page: Page, variant: Variant, found: Found[]): Promise<Found[]> {
  if (found.length === 0) return [];
  const known = KNOWN_VIOLATIONS.filter((entry) => entry.variants.includes(variant.name));
  const covered = await page.evaluate(
    ({ violations, entries }) => {
      const probe = document.createElement('span');
      document.body.append(probe);
      const colourOf = (value: string) => {
        probe.style.color = value.startsWith('--') ? `hsl(var(${value}))` : value;
        return getComputedStyle(probe).color;
      };
      const transparent = (colour: string) => colour === 'rgba(0, 0, 0, 0)' || colour === 'transparent';
      const hits = violations.map(({ target, rule }) => {
        const element = document.querySelector(target);
        if (!element) return false;
        let painted: Element | null = element;
        while (painted && transparent(getComputedStyle(painted).backgroundColor)) painted = painted.parentElement;
        const text = getComputedStyle(element).color;
        const background = painted ? getComputedStyle(painted).backgroundColor : 'rgb(255, 255, 255)';
        return entries.some(
          (entry) =>
            entry.rule === rule &&
            element.matches(entry.element) &&
            (entry.text === undefined || colourOf(entry.text) === text) &&
            (entry.background === undefined || colourOf(entry.background) === background),
        );
      });
      probe.remove();
      return hits;
    },
    { violations: found.map(({ target, rule }) => ({ target, rule })), entries: known },
  );
  return found.filter((_, index) => !covered[index]);
}

// One Chromium for the file's page-only tests, each of them in contexts of its own (their own
// storage), closed after the file.
let launched: Promise<Browser> | undefined;
const fileBrowser = () =>
  (launched ??= chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  }));
afterAll(async () => {
  await (await launched)?.close();
});

describe.skipIf(!binary)('accessibility: axe on every screen and dialog', () => {
  let browser: Browser;
  const servers: LoopbackServer[] = [];

  beforeAll(async () => {
    browser = await fileBrowser();
  });
  afterAll(() => {
    for (const server of servers) server.child.kill('SIGTERM');
  });

  it.concurrent.each(VARIANTS)('$name', { timeout: 480_000 }, async (variant) => {
    const table = variant.language === 'ar' ? arTranslation : enTranslation;
    const tr = (key: string) => text(table, key);
    const server = await startLoopback();
    servers.push(server);
    const context = await newContext(browser, variant);
    const page = await context.newPage();
    page.on('dialog', (dialog) => void dialog.dismiss());
    const found: Found[] = [];
    const check = async (state: string) => found.push(...(await unexpected(page, variant, await audit(page, state))));
    const button = (name: string) => page.getByRole('button', { name, exact: true }).first();
    const dialog = () => page.locator('[role="dialog"]').last();
    const closeDialog = async () => {
      await page.keyboard.press('Escape');
      await page.locator('[role="dialog"]').waitFor({ state: 'detached' });
    };
    // Opens a dialog, audits it and closes it with Escape.
    const checkDialog = async (state: string, open: () => Promise<void>) => {
      await open();
      await dialog().waitFor();
      await check(state);
      await closeDialog();
    };
    const go = async (view: string, screen: string) => {
      await page.click(`[data-nav="${view}"]`);
      await page.waitForSelector(`[data-screen="${screen}"]`);
    };

    await page.goto(server.url);
    await dialog().waitFor();
    expect(await page.getAttribute('html', 'lang')).toBe(variant.language);
    await check('welcome dialog');

    await seed(server);
    await page.reload();
    await page.waitForSelector('[data-activity]');
    await check('dashboard');

    await page.click('[data-global-search]');
    await page.waitForSelector('#global-search-results [data-search-result]');
    await check('search: quick access');
    await page.fill('[data-global-search]', 'a');
    await page.waitForSelector('[data-search-group] [data-search-result]');
    await check('search: results');
    await page.fill('[data-global-search]', '');
    await page.keyboard.press('Escape');

    await page.click('[data-switcher]');
    await page.waitForSelector('[data-switcher-entry]');
    await check('corporation switcher');
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-switcher-entry]', { state: 'detached' });

    await page.click('[data-corporations-button]');
    await page.waitForSelector('[data-screen="corporations"] [data-corporation-id]');
    await check('corporations');
    await checkDialog('corporation form', () => button(tr('common.add')).click());

    await go('directors', 'directors');
    await check('directors');
    await checkDialog('director form', () => button(tr('directors.addDirector')).click());

    await go('captable', 'cap-table');
    await page.waitForSelector('[data-testid="holdings-table"]');
    await check('cap table');
    await button(tr('capTable.addShareholder')).click();
    await page.waitForSelector('#holding-name');
    await check('cap table form');
    await page.getByRole('tab', { name: tr('capTable.registry') }).click();
    await check('share registry');

    await go('minutes', 'meetings');
    await button(tr('common.expandAll')).click();
    await check('meetings');
    await checkDialog('meeting form', () => button(tr('meetings.recordMeeting')).click());
    await checkDialog('meeting details', () =>
      page
        .locator(`button[aria-label^="${tr('common.view')} "]`)
        .first()
        .click(),
    );

    await go('resolutions', 'resolutions');
    await button(tr('common.expandAll')).click();
    await check('resolutions');
    await checkDialog('resolution form', () => button(tr('resolutions.addResolution')).click());
    await checkDialog('resolution details', () =>
      page
        .locator(`button[aria-label^="${tr('common.view')} "]`)
        .first()
        .click(),
    );

    await go('compliance', 'compliance');
    await check('compliance');
    await checkDialog('compliance form', () => button(tr('compliance.addItem')).click());
    await checkDialog('compliance day', () => page.click('button[data-day="15"]'));

    await go('templates', 'templates');
    await check('templates');
    await page.locator('[data-template]').first().click();
    await page.waitForSelector('[data-template-editor]');
    await check('template editor');

    await go('documents', 'documents');
    await check('documents');
    await checkDialog('upload dialog', () => button(tr('documents.uploadFile')).click());
    await page.click('[data-folder="Bylaws"]');
    await page.waitForSelector('[data-document]');
    await check('document folder');
    await page.click('[data-document]');
    await page.waitForSelector('[data-verification]');
    await check('document view');
    await checkDialog('document delete question', () => button(tr('common.delete')).click());

    await go('settings', 'settings');
    await check('settings');
    await checkDialog('fresh start dialog', () => button(tr('settings.data.resetAllData')).click());
    await checkDialog('audit log dialog', () =>
      page.locator('[data-section="security"] button', { hasText: tr('settings.security.auditLog') }).click(),
    );
    await button(tr('common.enable')).click();
    await dialog().waitFor();
    await check('password dialog');
    await dialog().locator('input').nth(0).fill(PASSWORD);
    await dialog().locator('input').nth(1).fill(PASSWORD);
    await button(tr('settings.password.savePassword')).click();
    await page.locator('[role="dialog"]').waitFor({ state: 'detached' });
    await page.waitForSelector('[data-lock-button]');
    await check('settings with a password');

    await page.click('[data-lock-button]');
    await page.waitForSelector('input[type="password"]');
    await check('lock screen');

    await context.close();
    expect(found).toEqual([]);
  });

  // The screens draw only the rows in view; what they draw, at the top and further down, and
  // the spacers around it, bring no new violation.
  it('finds nothing new on the long screens of a full minute book', { timeout: 480_000 }, async () => {
    const variant = VARIANTS[0];
    const server = await startLoopback();
    servers.push(server);
    const now = new Date();
    const two = (n: number) => String(n).padStart(2, '0');
    const today = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
    const contentHash = createHash('sha256').update('Minutes of the meeting.').digest('hex');
    await callCommand(server, 'import_from_localstorage', { data: fullMinuteBook(today, contentHash) });
    await callCommand(server, 'set_setting', { key: 'onboarding_completed', value: true });
    const context = await newContext(browser, variant);
    const page = await context.newPage();
    page.on('dialog', (dialog) => void dialog.dismiss());
    const found: Found[] = [];
    // At the top, then a long way down the main area.
    const check = async (state: string) => {
      found.push(...(await unexpected(page, variant, await audit(page, state))));
      await page.evaluate(() => {
        const main = document.querySelector('main')!;
        main.scrollTop = main.scrollHeight / 2;
      });
      // The rows met there are drawn on the frame after the scroll.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      found.push(...(await unexpected(page, variant, await audit(page, `${state}, scrolled`))));
    };
    const go = async (open: string, screen: string, ...then: string[]) => {
      await page.click(open);
      await page.waitForSelector(`[data-screen="${screen}"]`);
      for (const click of then) await page.getByRole('button', { name: click, exact: true }).first().click();
    };

    await page.goto(server.url);
    await page.waitForSelector('[data-activity]');
    await go('[data-corporations-button]', 'corporations');
    await check('corporations');
    await go('[data-nav="directors"]', 'directors');
    await check('directors');
    await go('[data-nav="captable"]', 'cap-table');
    await check('cap table');
    await page.getByRole('tab', { name: enTranslation.capTable.registry }).click();
    await check('share registry');
    await go('[data-nav="minutes"]', 'meetings', enTranslation.common.expandAll);
    await check('meetings');
    await go('[data-nav="resolutions"]', 'resolutions', enTranslation.common.expandAll);
    await check('resolutions');
    await go('[data-nav="compliance"]', 'compliance');
    await check('compliance');
    await go('[data-nav="documents"]', 'documents');
    await page.click('[data-folder="Minutes"]');
    await page.waitForSelector('[data-document]');
    await check('document folder');

    await context.close();
    expect(found).toEqual([]);
  });
});

interface Focused {
  tag: string;
  id: string;
  label: string;
  data: Record<string, string | undefined>;
  ring: boolean;
}

// The focused element and whether a focus indicator is drawn on it: an outline, or a ring of
// box shadow with a spread (the fields' own focus style).
function focused(page: Page): Promise<Focused | null> {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!(element instanceof HTMLElement) || element === document.body) return null;
    const style = getComputedStyle(element);
    const outline = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    const ring = /0px 0px 0px [1-9]/.test(style.boxShadow);
    return {
      tag: element.tagName.toLowerCase(),
      id: element.id,
      label: element.getAttribute('aria-label') ?? element.textContent?.trim() ?? '',
      data: { ...element.dataset },
      ring: outline || ring,
    };
  });
}

describe.skipIf(!binary)('accessibility: keyboard alone', () => {
  let server: LoopbackServer;
  let browser: Browser;
  let page: Page;

  // Presses Tab until the focus is on an element that passes the test.
  async function tabTo(test: (element: Focused) => boolean, backwards = false): Promise<Focused> {
    for (let presses = 0; presses < 120; presses += 1) {
      await page.keyboard.press(backwards ? 'Shift+Tab' : 'Tab');
      const element = await focused(page);
      if (element && test(element)) return element;
    }
    throw new Error('Tab never reached the control');
  }
  // Waits until the focus is on the element that passes the test and shows a focus indicator.
  const focusIs = (test: (element: Focused) => boolean) =>
    expect
      .poll(async () => {
        const element = await focused(page);
        return element !== null && test(element) && element.ring;
      })
      .toBe(true);
  const go = async (view: string, screen: string) => {
    await page.click(`[data-nav="${view}"]`);
    await page.waitForSelector(`[data-screen="${screen}"]`);
  };

  beforeAll(async () => {
    server = await startLoopback();
    await seed(server);
    browser = await fileBrowser();
    const context = await newContext(browser, VARIANTS[0]);
    page = await context.newPage();
    await page.goto(server.url);
    await page.waitForSelector('[data-activity]');
  });
  afterAll(async () => {
    await page?.context().close();
    server?.child.kill('SIGTERM');
  });

  it('reaches the settings selects by their titles and switches the page language', async () => {
    await go('settings', 'settings');
    const limit = page.getByRole('combobox', { name: enTranslation.settings.security.auditLogLimit });
    await tabTo((element) => element.tag === 'select');
    await focusIs((element) => element.tag === 'select');
    expect(await limit.evaluate((element) => element === document.activeElement)).toBe(true);

    expect(await page.getAttribute('html', 'lang')).toBe('en');
    await page.click('[data-nav="settings"]');
    await tabTo((element) => element.label.startsWith('Français'));
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getAttribute('html', 'lang')).toBe('fr');
    expect(await page.getAttribute('html', 'dir')).toBe('ltr');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getAttribute('html', 'lang')).toBe('en');
  });

  it('scrolls the recent activity by keyboard as a named region', async () => {
    await go('dashboard', 'dashboard');
    const region = page.getByRole('region', { name: enTranslation.dashboard.recentActivity });
    await tabTo((element) => element.data.activityList !== undefined);
    await focusIs((element) => element.data.activityList !== undefined);
    expect(await region.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.press('End');
    await expect.poll(() => region.evaluate((element) => element.scrollTop)).toBeGreaterThan(0);
  });

  it('returns the focus from the corporation form to its hidden opener and to an edit button', async () => {
    await page.click('[data-corporations-button]');
    await page.waitForSelector('[data-screen="corporations"] [data-corporation-id]');
    const add = (element: Focused) => element.tag === 'button' && element.label === enTranslation.common.add;
    await tabTo(add);
    await page.keyboard.press('Enter');
    await focusIs((element) => element.tag === 'input');
    await page.keyboard.press('Escape');
    await page.locator('[role="dialog"]').waitFor({ state: 'detached' });
    await focusIs(add);

    const edit = await tabTo((element) => element.label.startsWith(`${enTranslation.common.edit} `));
    const card = await page.evaluate(() =>
      document.activeElement?.closest('[data-corporation-id]')?.getAttribute('data-corporation-id'),
    );
    expect(card).toBeTruthy();
    await page.keyboard.press('Enter');
    await focusIs((element) => element.tag === 'input');
    await page.keyboard.press('Escape');
    await focusIs((element) => element.label === edit.label);
    expect(
      await page.evaluate(() =>
        document.activeElement?.closest('[data-corporation-id]')?.getAttribute('data-corporation-id'),
      ),
    ).toBe(card);
  });

  it('moves the focus into the Cap Table form, closes it with Escape and returns the focus', async () => {
    await go('captable', 'cap-table');
    const add = (element: Focused) => element.label === enTranslation.capTable.addShareholder;
    await tabTo(add);
    await page.keyboard.press('Enter');
    await focusIs((element) => element.id === 'holding-name');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#holding-name', { state: 'detached' });
    await focusIs(add);

    const editHolding = await tabTo((element) => element.label.startsWith(`${enTranslation.common.edit} `));
    await page.keyboard.press('Enter');
    await focusIs((element) => element.id === 'holding-name');
    expect(await page.inputValue('#holding-name')).not.toBe('');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#holding-name', { state: 'detached' });
    await focusIs((element) => element.label === editHolding.label);
  });

  it('leaves the focus on a field chosen before the form took it', async () => {
    await go('directors', 'directors');
    // The form puts the focus on its first field a frame after it opens; a field the user has
    // reached by then keeps it, and so do the keys typed there.
    const stays = await page.evaluate(async () => {
      const later = () => new Promise((resolve) => setTimeout(resolve, 20));
      // Frames held back until the field is focused, as on a machine too busy to draw one soon.
      const held: FrameRequestCallback[] = [];
      const request = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => held.push(callback);
      try {
        [...document.querySelectorAll<HTMLButtonElement>('button')]
          .find((button) => button.textContent?.trim() === 'Add Director')
          ?.click();
        let field: HTMLSelectElement | null = null;
        for (let step = 0; step < 100 && !field; step++) {
          await later();
          field = document.querySelector<HTMLSelectElement>('#director-position');
        }
        field?.focus();
        const first = document.activeElement?.id;
        for (const callback of held.splice(0)) callback(performance.now());
        await later();
        return [first, document.activeElement?.id];
      } finally {
        window.requestAnimationFrame = request;
      }
    });
    expect(stays).toEqual(['director-position', 'director-position']);
    await page.keyboard.press('Escape');
    await page.locator('[role="dialog"]').waitFor({ state: 'detached' });
  });

  it('moves the focus into the template editor and back to its card', async () => {
    await go('templates', 'templates');
    const card = await tabTo((element) => element.data.template !== undefined);
    await page.keyboard.press('Enter');
    await focusIs((element) => element.id === 'template-document-name');
    await tabTo((element) => element.label === enTranslation.templates.backToTemplates, true);
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-template-editor]', { state: 'detached' });
    await focusIs((element) => element.data.template === card.data.template);
  });

  it('closes the corporation switcher with Escape, back on its button', async () => {
    await go('dashboard', 'dashboard');
    await tabTo((element) => element.data.switcher !== undefined);
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-switcher-entry]');
    await focusIs((element) => element.data.switcherEntry !== undefined);
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-switcher-entry]', { state: 'detached' });
    await focusIs((element) => element.data.switcher !== undefined);
  });

  it('rings the global search quick-access and result buttons like the other controls', async () => {
    await tabTo((element) => element.data.globalSearch !== undefined);
    await page.waitForSelector('#global-search-results');
    await page.keyboard.press('ArrowDown');
    await focusIs((element) => element.data.searchResult !== undefined && element.label === enTranslation.nav.meetings);
    await tabTo((element) => element.data.globalSearch !== undefined, true);
    await page.keyboard.type('Aspen');
    await page.keyboard.press('ArrowDown');
    await focusIs((element) => element.data.searchResult !== undefined && element.label === 'Aspen Holdings Inc.');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#global-search-results', { state: 'detached' });
  });
});

// The keys that the roles of the Cap Table's tabs and the switcher's list promise, by keyboard
// alone, left to right and right to left: the tabs follow the reading direction.
describe.skipIf(!binary).each([
  { language: 'en' as const, table: enTranslation, next: 'ArrowRight', back: 'ArrowLeft' },
  { language: 'ar' as const, table: arTranslation, next: 'ArrowLeft', back: 'ArrowRight' },
])('accessibility: the arrow keys in $language', ({ language, table, next, back }) => {
  let server: LoopbackServer;
  let browser: Browser;
  let page: Page;
  // The seed's two corporations and a third, in the list's order.
  const names = ['Aspen Holdings Inc.', 'Birch Ventures Ltd.', 'Cedar Trust Co.'];

  beforeAll(async () => {
    server = await startLoopback();
    await seed(server);
    await callCommand(server, 'create_corporation', {
      input: { name: names[2], registrationNumber: 'AK-3', incorporationDate: '2021-06-01', jurisdiction: '' },
    });
    browser = await fileBrowser();
    page = await (await newContext(browser, { name: language, dark: false, language })).newPage();
    await page.goto(server.url);
    await page.waitForSelector('[data-activity]');
  });
  afterAll(async () => {
    await page?.context().close();
    server?.child.kill('SIGTERM');
  });

  // The text of what has the focus, once the key has moved it there.
  const focusedText = () => page.evaluate(() => document.activeElement?.textContent?.trim() ?? '');
  const press = async (key: string, expected: string) => {
    await page.keyboard.press(key);
    await expect.poll(focusedText).toBe(expected);
  };

  it("moves between the Cap Table's tabs with the arrows, Home and End; Enter chooses one", async () => {
    await page.click('[data-nav="captable"]');
    await page.waitForSelector('[data-screen="cap-table"]');
    const [holders, registry] = [table.capTable.shareholders, table.capTable.registry];
    const tabStops = () =>
      page.$$eval('[role="tab"]', (tabs) => tabs.filter((tab) => (tab as HTMLElement).tabIndex === 0).length);
    await page.getByRole('tab', { name: holders }).focus();
    expect(await tabStops()).toBe(1);
    await press(next, registry);
    await press(next, holders);
    await press(back, registry);
    await press('Home', holders);
    await press('End', registry);
    // The arrows only move the focus; Enter chooses the tab.
    expect(await page.getByRole('tab', { name: holders }).getAttribute('aria-selected')).toBe('true');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByRole('tab', { name: registry }).getAttribute('aria-selected')).toBe('true');
    expect(await page.getByRole('tab', { name: registry }).getAttribute('tabindex')).toBe('0');
    await press(back, holders);
  });

  it("moves through the switcher's entries with Up, Down, Home and End; Enter chooses one", async () => {
    await page.click('[data-nav="dashboard"]');
    await page.locator('[data-switcher]').focus();
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-switcher-entry]');
    await press('Home', names[0]);
    await press('ArrowDown', names[1]);
    await press('ArrowDown', names[2]);
    await press('ArrowDown', names[2]);
    await press('ArrowUp', names[1]);
    await press('Home', names[0]);
    await press('End', names[2]);
    // One stop of the Tab order: the next Tab leaves the list.
    expect(
      await page.$$eval('[data-switcher-entry]', (entries) =>
        entries.filter((entry) => (entry as HTMLElement).tabIndex === 0).map((entry) => entry.textContent),
      ),
    ).toEqual([names[2]]);
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-switcher-entry]', { state: 'detached' });
    await expect.poll(() => page.locator('[data-switcher]').textContent()).toBe(names[2]);
  });
});

// What a screen reader is given, in Chromium and in the window: the names of the records'
// buttons, the calendar's days and the Cap Table's rights; the header search's word on what it
// found; the required fields and a refused save; and axe's every rule on the headings, the
// landmarks and the lists of every screen, the lock screen and a screen without a corporation.
const display = windowDisplay();
const READER_RULES = ['aria-required-children', 'heading-order', 'page-has-heading-one', 'landmark-one-main', 'region'];

describe.skipIf(!binary).each(['chromium', 'webkitgtk'] as EngineName[])(
  'accessibility: what a screen reader hears in %s',
  (name) => {
    let engine: Engine;
    const skip = name === 'webkitgtk' && !haveWebDriver;
    const call = <T>(command: string, args: Record<string, unknown> = {}) => callInPage<T>(engine, command, args);
    const waitFor = (xpath: string) =>
      poll(
        () => engine.count(xpath),
        (n) => n > 0,
      );
    const go = async (view: string, screen: string) => {
      await engine.click(nav(view));
      await waitFor(`//*[@data-screen=${q(screen)}]`);
    };
    // Loads the page again, once the page has stored what `script` stores.
    const reload = async (script = '') => {
      await expectReload(engine, script);
    };
    const labels = (xpath: string) =>
      engine.evaluate<string[]>(
        `const found = document.evaluate(args[0], document, null, 7, null);
       return Array.from({ length: found.snapshotLength }, (_, i) => found.snapshotItem(i).getAttribute('aria-label'));`,
        [xpath],
      );
    // The rules of READER_RULES that axe, run with every rule, finds broken on the page as it stands.
    const readerViolations = async (state: string) => {
      const found = await engine.evaluate<{ id: string; targets: string[] }[]>(
        `if (!window.axe) {
         ${axeSource}
       }
       const results = await window.axe.run(document, {
         runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
         resultTypes: ['violations'],
       });
       return results.violations.map((violation) => ({
         id: violation.id,
         targets: violation.nodes.map((node) => node.target.join(' ')),
       }));`,
      );
      return found
        .filter((violation) => READER_RULES.includes(violation.id))
        .map((violation) => ({ state, ...violation }));
    };

    beforeAll(async () => {
      if (skip) return;
      engine = name === 'chromium' ? await startChromium() : await startWindow(display());
      // The welcome dialog of an empty data folder; a window on a busy core takes long to show it.
      await poll(
        () => engine.count('//*[@role="dialog"]').catch(() => 0),
        (n) => n > 0,
        120_000,
      );
    }, 300_000);
    afterAll(async () => {
      await engine?.close();
    });

    it.skipIf(skip)(
      'finds no heading out of order, no page without its h1 or main landmark and no empty list on any screen',
      { timeout: 600_000 },
      async () => {
        const found: { state: string; id: string; targets: string[] }[] = [];
        // No corporation yet: the screens that need one say so.
        await call('set_setting', { key: 'onboarding_completed', value: true });
        await reload();
        await engine.click(nav('directors'));
        await waitFor('//*[@data-empty-state]');
        found.push(...(await readerViolations('no corporation')));

        await seedMinuteBook(call);
        await reload();
        await waitFor('//*[@data-activity]');
        found.push(...(await readerViolations('dashboard')));
        await engine.typeInto('//input[@data-global-search]', 'zzzz');
        await poll(
          () => engine.evaluate<string>(`return document.querySelector('#global-search-results')?.textContent ?? '';`),
          (text) => text === enTranslation.common.noResults,
        );
        found.push(...(await readerViolations('search that finds nothing')));
        await engine.typeInto('//input[@data-global-search]', 'Ada');
        await waitFor('//*[@data-search-group]//*[@data-search-result]');
        found.push(...(await readerViolations('search results')));
        await engine.press('Escape');

        await engine.click('//button[@data-corporations-button]');
        await waitFor('//*[@data-screen="corporations"]//*[@data-corporation-id]');
        found.push(...(await readerViolations('corporations')));
        for (const [view, screen, expand] of [
          ['directors', 'directors', false],
          ['captable', 'cap-table', false],
          ['minutes', 'meetings', true],
          ['resolutions', 'resolutions', true],
          ['compliance', 'compliance', false],
          ['templates', 'templates', false],
          ['documents', 'documents', false],
          ['settings', 'settings', false],
        ] as const) {
          await go(view, screen);
          if (expand) await engine.click(button(enTranslation.common.expandAll));
          found.push(...(await readerViolations(screen)));
        }
        expect(found).toEqual([]);
        // Meetings and resolutions: a heading for each record, to jump between them.
        for (const [view, screen, title] of [
          ['minutes', 'meetings', 'meeting-title'],
          ['resolutions', 'resolutions', 'resolution-title'],
        ] as const) {
          await go(view, screen);
          await engine.click(button(enTranslation.common.expandAll));
          await waitFor(`//*[@data-role=${q(title)}]`);
          expect(
            await engine.evaluate<string[]>(
              `return [...document.querySelectorAll('[data-role="${title}"]')].map((title) => title.closest('h2')?.textContent ?? 'no heading');`,
            ),
          ).not.toContain('no heading');
        }
      },
    );

    it.skipIf(skip)(
      "names each record's buttons with its record, a calendar day with its date and items, the rights yes or no",
      { timeout: 300_000 },
      async () => {
        await go('directors', 'directors');
        await waitFor('//*[@data-director-id]');
        expect(await labels('//*[@data-director-id]//button[@aria-label]')).toEqual(
          expect.arrayContaining(['Edit Ada Byron', 'Delete Ada Byron', 'Edit Charles Babbage']),
        );
        await go('minutes', 'meetings');
        await engine.click(button(enTranslation.common.expandAll));
        await waitFor('//*[@data-role="meeting-title"]');
        expect(await labels('//*[@data-screen="meetings"]//li//button[@aria-label]')).toEqual(
          expect.arrayContaining(['View Annual meeting', 'Edit Annual meeting', 'Delete Annual meeting']),
        );
        await go('resolutions', 'resolutions');
        await engine.click(button(enTranslation.common.expandAll));
        await waitFor('//*[@data-role="resolution-title"]');
        expect(await labels('//*[@data-screen="resolutions"]//li//button[@aria-label]')).toEqual(
          expect.arrayContaining(['View Approve budget', 'Edit Sell property', 'Delete Issue shares']),
        );
        await engine.click('//button[@data-corporations-button]');
        await waitFor('//*[@data-corporation-id]');
        expect(await labels('//*[@data-corporation-id]//button[@aria-label]')).toEqual(
          expect.arrayContaining(['Edit Aspen Holdings Inc.', 'Delete Birch Ventures Ltd.']),
        );

        await go('compliance', 'compliance');
        expect(await labels('//*[@data-item]//button[@aria-label]')).toEqual(
          expect.arrayContaining(['Edit Annual Return', 'Delete Tax filing']),
        );
        const now = new Date();
        const date = new Intl.DateTimeFormat('en', { day: 'numeric', month: 'long', year: 'numeric' }).format(
          new Date(now.getFullYear(), now.getMonth(), 15),
        );
        expect(await labels('//button[@data-day="15"]')).toEqual([
          `${date}: 3 items, In Progress, Compliant, Non-Compliant`,
        ]);

        await go('captable', 'cap-table');
        await waitFor('//*[@data-testid="holdings-table"]//tr[@data-holding-id]');
        expect(await labels('//*[@data-testid="holdings-table"]//button[@aria-label]')).toEqual(
          expect.arrayContaining(['Edit Ada Byron', 'Delete Charles Babbage']),
        );
        // The rights' cells read as words; no image is named with a mark.
        expect(
          await engine.evaluate<string[]>(
            `return [...document.querySelectorAll('[data-testid="holdings-table"] tr[data-holding-id]')].map((row) =>
             [...row.cells].slice(4, 6).map((cell) => cell.textContent.trim()).join(' '));`,
          ),
        ).toEqual(['Yes Yes', 'Yes Yes']);
        expect(await engine.count('//*[@data-screen="cap-table"]//*[@aria-label="✓" or @aria-label="✗"]')).toBe(0);
        if (engine.page) {
          const row = engine.page.locator('[data-testid="holdings-table"] tr[data-holding-id]').first();
          expect(await row.ariaSnapshot()).toMatch(/cell "Yes"[\s\S]*cell "Yes"/);
          expect(await row.ariaSnapshot()).not.toMatch(/img/);
        }
      },
    );

    it.skipIf(skip)('tells what the header search found in a status line, never as an empty list', async () => {
      const status = () =>
        engine.evaluate<{ status: string; listboxes: number; expanded: string | null }>(
          `return {
           status: document.querySelector('[role="status"][data-search-status]')?.textContent ?? 'no status line',
           listboxes: document.querySelectorAll('[role="listbox"]').length,
           expanded: document.querySelector('[data-global-search]').getAttribute('aria-expanded'),
         };`,
        );
      await go('dashboard', 'dashboard');
      await engine.typeInto('//input[@data-global-search]', 'zzzz');
      expect(await poll(status, (seen) => seen.status === enTranslation.common.noResults)).toEqual({
        status: enTranslation.common.noResults,
        listboxes: 0,
        expanded: 'false',
      });
      await engine.typeInto('//input[@data-global-search]', 'Babbage');
      expect(await poll(status, (seen) => seen.status === '1 result')).toEqual({
        status: '1 result',
        listboxes: 1,
        expanded: 'true',
      });
      await engine.typeInto('//input[@data-global-search]', 'Ada');
      await poll(status, (seen) => /^\d+ results$/.test(seen.status));
      await engine.press('Escape');
    });

    it.skipIf(skip)(
      'marks the required fields, and on a refused save marks the refused field and moves the focus to it',
      { timeout: 300_000 },
      async () => {
        const field = (id: string) =>
          engine.evaluate<{ focused: boolean; invalid: string | null; required: string | null; label: string }>(
            `const field = document.getElementById(args[0]);
           const label = document.querySelector('label[for="' + args[0] + '"]');
           // The label as a screen reader names the field: what is hidden from it left out.
           const copy = label.cloneNode(true);
           copy.querySelectorAll('[aria-hidden="true"]').forEach((hidden) => hidden.remove());
           return {
             focused: document.activeElement === field,
             invalid: field.getAttribute('aria-invalid'),
             required: field.getAttribute('aria-required') ?? (field.required ? 'true' : null),
             label: copy.textContent.trim(),
           };`,
            [id],
          );
        const refusedHere = (id: string, label: string) =>
          poll(
            () => field(id),
            (seen) => seen.focused,
          ).then((seen) => expect(seen).toEqual({ focused: true, invalid: 'true', required: 'true', label }));

        await go('directors', 'directors');
        await engine.click(button(enTranslation.directors.addDirector));
        await waitFor(byId('director-name'));
        expect(await field('director-name')).toMatchObject({ required: 'true', label: 'Name', invalid: null });
        expect(await field('director-position')).toMatchObject({ required: 'true', invalid: null });
        expect(await field('director-email')).toMatchObject({ required: null });
        // The focus is elsewhere when the form is sent.
        await engine.click(byId('director-email'));
        await engine.click(button(enTranslation.directors.addDirector, '//*[@role="dialog"]'));
        await refusedHere('director-name', 'Name');
        await engine.typeInto(byId('director-name'), 'Grace Hopper');
        await engine.click(byId('director-email'));
        await engine.click(button(enTranslation.directors.addDirector, '//*[@role="dialog"]'));
        await refusedHere('director-position', enTranslation.directors.position);
        expect(await field('director-name')).toMatchObject({ invalid: null });
        await engine.press('Escape');

        await go('resolutions', 'resolutions');
        await engine.click(button(enTranslation.resolutions.addResolution));
        await waitFor(byId('resolution-title'));
        await engine.click(byId('resolution-description'));
        await engine.click(button(enTranslation.resolutions.addResolution, '//*[@role="dialog"]'));
        await refusedHere('resolution-title', enTranslation.resolutions.resolutionTitle);
        expect(await field('resolution-date')).toMatchObject({ invalid: 'true', required: 'true' });
        await engine.press('Escape');

        await go('captable', 'cap-table');
        await engine.click(button(enTranslation.capTable.addShareholder));
        await waitFor(byId('holding-name'));
        await engine.click(byId('holding-shares'));
        await engine.click(`//form//button[@type="submit"]`);
        await refusedHere('holding-name', enTranslation.capTable.shareholderName);
        await engine.press('Escape');
      },
    );

    // Last: the page stays locked.
    it.skipIf(skip)('gives the lock screen its h1 and main landmark', { timeout: 300_000 }, async () => {
      const found: { state: string; id: string; targets: string[] }[] = [];
      await call('set_setting', {
        key: 'lock_settings',
        value: passwordLockRecord(true),
      });
      // The page loads again on the lock screen, which has no sidebar.
      await expectReload(engine, '', [], { shown: '[data-lock-screen]' });
      found.push(...(await readerViolations('lock screen')));
      expect(found).toEqual([]);
      expect(await engine.count('//main[@data-lock-screen]')).toBe(1);
    });
  },
);
