import { describe, expect, it } from 'vitest';

import { errorMessageOr, errorOrCoreMessageOr, failureText } from './failure';

describe('failure texts', () => {
  it('tells the core failure by the screen sentence, an interface error by its message', () => {
    expect(errorMessageOr('FOREIGN KEY constraint failed', 'Failed to save meeting')).toBe('Failed to save meeting');
    expect(errorMessageOr(new Error('Corporation missing'), 'Failed to save meeting')).toBe('Corporation missing');
  });

  it('shows an error object, a non-blank text, or the fallback', () => {
    expect(errorOrCoreMessageOr(new Error('boom'), 'fallback')).toBe('boom');
    expect(errorOrCoreMessageOr(' core text ', 'fallback')).toBe(' core text ');
    expect(errorOrCoreMessageOr(' \u00a0\n', 'fallback')).toBe('fallback');
    expect(errorOrCoreMessageOr({ message: 'x' }, 'fallback')).toBe('fallback');
    expect(errorOrCoreMessageOr(undefined, 'fallback')).toBe('fallback');
  });

  it('gives the whole text of any failure', () => {
    expect(failureText(new Error('Corporation missing'))).toBe('Corporation missing');
    expect(failureText('FOREIGN KEY constraint failed')).toBe('FOREIGN KEY constraint failed');
    expect(failureText({ code: 7 })).toBe('{"code":7}');
    expect(failureText(undefined)).toBe('');
  });
});
