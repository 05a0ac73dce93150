// Lines that fit a width: own line breaks end lines, words fill greedily, a word wider than the
// width breaks between characters; a wrapped paragraph keeps its bidirectional levels.
import { keepParagraphLevels } from './bidi';
import { plain } from './helvetica';

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// The characters of a text as a reader sees them: a letter with its marks, a conjunct, an emoji
// with its modifiers; a text is only ever cut between two of them.
export function characters(text: string): string[] {
  return [...graphemes.segment(text)].map(({ segment }) => segment);
}

// Own line breaks end lines, words fill greedily, and a word wider than the whole width breaks
// between characters (never inside a character's cluster). `measure` gives a line's drawn width;
// a line Helvetica prints whole is as wide as its words and blanks together.
export function wrapLines(text: string, width: number, measure: (line: string) => number): string[] {
  const out: string[] = [];
  for (const paragraph of text.split('\n')) {
    const first = out.length;
    const additive = plain(paragraph);
    let line = '';
    let lineWidth = 0;
    for (const word of paragraph.split(' ')) {
      const candidate = line === '' ? word : `${line} ${word}`;
      const candidateWidth = additive && line !== '' ? lineWidth + measure(` ${word}`) : measure(candidate);
      if (candidateWidth <= width || (line === '' && word === '')) {
        line = candidate;
        lineWidth = candidateWidth;
        continue;
      }
      if (line !== '') out.push(line);
      line = '';
      lineWidth = measure(word);
      if (lineWidth <= width) {
        line = word;
        continue;
      }
      let piece = '';
      for (const segment of characters(word)) {
        if (piece !== '' && measure(piece + segment) > width) {
          out.push(piece);
          piece = '';
        }
        piece += segment;
      }
      line = piece;
      lineWidth = measure(piece);
    }
    out.push(line);
    keepParagraphLevels(paragraph, out.slice(first));
  }
  return out;
}
