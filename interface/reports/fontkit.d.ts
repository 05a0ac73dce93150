// The part of fontkit's API the reports use (the package ships no type declarations).
declare module 'fontkit/core' {
  export interface Glyph {
    id: number;
    advanceWidth: number;
    codePoints: number[];
  }
  export interface GlyphPosition {
    xAdvance: number;
    yAdvance: number;
    xOffset: number;
    yOffset: number;
  }
  export interface GlyphRun {
    glyphs: Glyph[];
    positions: GlyphPosition[];
    direction: 'ltr' | 'rtl';
  }
  export interface Subset {
    includeGlyph(glyph: number | Glyph): number;
    encode(): Uint8Array;
  }
  export interface Font {
    postscriptName: string;
    unitsPerEm: number;
    ascent: number;
    descent: number;
    capHeight: number;
    italicAngle: number;
    bbox: { minX: number; minY: number; maxX: number; maxY: number };
    hasGlyphForCodePoint(codePoint: number): boolean;
    glyphForCodePoint(codePoint: number): Glyph;
    layout(text: string, features?: string[], script?: string, language?: string, direction?: 'ltr' | 'rtl'): GlyphRun;
    createSubset(): Subset;
    'CFF '?: unknown;
  }
  export interface FontCollection {
    fonts: Font[];
  }
  export function create(buffer: Uint8Array, postscriptName?: string): Font | FontCollection;
  export function registerFormat(format: unknown): void;
  export function registerShaper(shaper: unknown, scripts?: string[]): void;
}
declare module 'fontkit/formats/TTFFont' {
  export const TTFFont: unknown;
}
declare module 'fontkit/formats/TrueTypeCollection' {
  export const TrueTypeCollection: unknown;
}
declare module 'fontkit/shapers/ArabicShaper' {
  export const ArabicShaper: unknown;
}
declare module 'fontkit/shapers/IndicShaper' {
  export const IndicShaper: unknown;
}
declare module 'fontkit/shapers/HangulShaper' {
  export const HangulShaper: unknown;
}
declare module 'fontkit/shapers/HebrewShaper' {
  export const HebrewShaper: unknown;
}
declare module 'fontkit/shapers/MyanmarShaper' {
  export const MyanmarShaper: unknown;
}
declare module 'fontkit/shapers/ThaiShaper' {
  export const ThaiShaper: unknown;
}
declare module 'fontkit/shapers/UniversalShaper' {
  export const UniversalShaper: unknown;
}
