// Charstrings of a CFF font with their subroutines written out in place. A subset of a large
// CJK font then carries only the outlines of its own glyphs: fontkit keeps every subroutine
// slot of the whole font (tens of thousands, most emptied), which costs some 50 kB in each
// report.

interface Span {
  offset: number;
  length: number;
}

export interface CffSource {
  stream: { pos: number; readBuffer(length: number): Uint8Array };
  globalSubrIndex?: Span[];
  topDict: { CharStrings: Span[] };
  privateDictForGlyph(gid: number): { Subrs?: Span[] } | null;
}

const bias = (subrs: readonly unknown[]): number => (subrs.length < 1240 ? 107 : subrs.length < 33900 ? 1131 : 32768);

const read = (cff: CffSource, span: Span): Uint8Array => {
  cff.stream.pos = span.offset;
  return cff.stream.readBuffer(span.length);
};

const ENDCHAR = 14;
const RETURN = 11;
const CALLSUBR = 10;
const CALLGSUBR = 29;
const HINTMASK = 19;
const CNTRMASK = 20;
const STEMS = new Set([1, 3, 18, 23]);

// The glyph's charstring without calls: each call and the index before it are replaced by the
// subroutine's own bytes (without its return).
export function flatCharstring(cff: CffSource, gid: number): Uint8Array {
  const globals = cff.globalSubrIndex ?? [];
  const locals = cff.privateDictForGlyph(gid)?.Subrs ?? [];
  const out: number[] = [];
  // Where each number on the operand stack starts in `out`, so that a call's index can be
  // taken back out.
  const operands: number[] = [];
  let stems = 0;
  let ended = false;

  const run = (bytes: Uint8Array, depth: number): void => {
    if (depth > 10) throw new Error('Subroutines nested too deep');
    let i = 0;
    while (i < bytes.length && !ended) {
      const b = bytes[i];
      if (b >= 32 || b === 28) {
        const size = b === 28 ? 3 : b <= 246 ? 1 : b <= 254 ? 2 : 5;
        operands.push(out.length);
        for (let k = 0; k < size; k += 1) out.push(bytes[i + k]);
        i += size;
        continue;
      }
      if (b === CALLSUBR || b === CALLGSUBR) {
        const start = operands.pop();
        if (start === undefined) throw new Error('Subroutine call without an index');
        const index = decodeNumber(out, start) + bias(b === CALLSUBR ? locals : globals);
        out.length = start;
        const span = (b === CALLSUBR ? locals : globals)[index];
        if (!span) throw new Error('Subroutine out of range');
        i += 1;
        run(read(cff, span), depth + 1);
        continue;
      }
      if (b === RETURN) return;
      if (STEMS.has(b)) stems += operands.length >> 1;
      if (b === HINTMASK || b === CNTRMASK) {
        stems += operands.length >> 1;
        out.push(b);
        const maskBytes = (stems + 7) >> 3;
        for (let k = 1; k <= maskBytes; k += 1) out.push(bytes[i + k]);
        i += 1 + maskBytes;
        operands.length = 0;
        continue;
      }
      if (b === 12) {
        out.push(b, bytes[i + 1]);
        i += 2;
      } else {
        out.push(b);
        i += 1;
      }
      operands.length = 0;
      if (b === ENDCHAR) ended = true;
    }
  };
  run(read(cff, cff.topDict.CharStrings[gid]), 0);
  return new Uint8Array(out);
}

function decodeNumber(bytes: number[], at: number): number {
  const b = bytes[at];
  if (b === 28) return ((bytes[at + 1] << 24) | (bytes[at + 2] << 16)) >> 16;
  if (b <= 246) return b - 139;
  if (b <= 250) return (b - 247) * 256 + bytes[at + 1] + 108;
  if (b <= 254) return -(b - 251) * 256 - bytes[at + 1] - 108;
  return ((bytes[at + 1] << 24) | (bytes[at + 2] << 16) | (bytes[at + 3] << 8) | bytes[at + 4]) / 65536;
}

interface CffSubset {
  cff?: CffSource;
  glyphs: number[];
  charstrings: Uint8Array[];
  gsubrs: Uint8Array[];
  subsetCharstrings(): void;
  subsetSubrs(subrs: Span[], used: Record<number, boolean>): Uint8Array[];
}

// Makes a fontkit CFF subset write its glyphs without subroutines; other subsets are left as
// they are.
export function flattenSubroutines<T>(subset: T): T {
  const cffSubset = subset as unknown as CffSubset;
  const cff = cffSubset.cff;
  if (!cff || typeof cffSubset.subsetCharstrings !== 'function') return subset;
  cffSubset.subsetCharstrings = function (this: CffSubset) {
    this.charstrings = this.glyphs.map((gid) => flatCharstring(cff, gid));
    this.gsubrs = [];
  };
  cffSubset.subsetSubrs = () => [];
  return subset;
}
