// The one measure of printed text: a line's drawn width in ems of the font size, from
// Helvetica's own advances or from the shaped runs of a line that needs other faces. The PDF
// writer's table rounds Helvetica's widths, and text aligned by it ends past its edge.
import { helveticaEms, plain, type Weight } from './helvetica';
import { layoutLine } from './runs';

export const helveticaLayout = (line: string, weight: Weight) =>
  layoutLine(line, weight, (text) => helveticaEms(text, weight));

export function drawnEms(line: string, weight: Weight): number {
  return plain(line) ? helveticaEms(line, weight) : helveticaLayout(line, weight).width;
}
