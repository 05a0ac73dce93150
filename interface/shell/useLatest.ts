import { useLayoutEffect, useRef } from 'react';

// A ref to the value of the owner's latest render, for callbacks that run after it (an answer
// that arrives later, a key pressed, a dialog closing).
export function useLatest<T>(value: T) {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
