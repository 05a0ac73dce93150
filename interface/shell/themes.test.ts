import { describe, expect, it } from 'vitest';

import { THEMES } from '../styles/themes';

describe('THEMES', () => {
  it('gives every variant the same 28 variables in the same order', () => {
    const names = Object.keys(THEMES.default.cssVars.light);
    expect(names).toHaveLength(28);
    expect(names[0]).toBe('--primary');
    expect(names[27]).toBe('--accent-captable');
    expect(Object.keys(THEMES)).toEqual(['default', 'corporate', 'terminal', 'clean']);
    for (const theme of Object.values(THEMES)) {
      for (const variant of [theme.cssVars.light, theme.cssVars.dark]) {
        expect(Object.keys(variant)).toEqual(names);
        for (const value of Object.values(variant)) expect(value).toMatch(/^\d{1,3} \d{1,3}% \d{1,3}%$/);
      }
    }
    expect(THEMES.default.cssVars.dark['--primary-lighter']).toBe('0 0% 100%');
    expect(THEMES.default.cssVars.dark['--background']).toBe('217 91% 8%');
    expect(THEMES.terminal.cssVars.dark['--foreground']).toBe('180 100% 80%');
  });
});
