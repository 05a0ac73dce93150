// Reads back what the reports wrote, for the tests: the pages of an uncompressed PDF with each
// text run (font, size, colour, position with y measured from the top, as the reports place
// them) and each straight rule.

export interface TextRun {
  text: string;
  font: string;
  size: number;
  color: string;
  x: number;
  y: number;
}

export interface Rule {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

export interface ProbedPage {
  width: number;
  height: number;
  texts: TextRun[];
  rules: Rule[];
  // The number of path segments ("l") and fills ("f") in the page's drawing.
  segments: number;
  fills: number;
}

function unescape(raw: string): string {
  return raw.replace(/\\([0-7]{1,3}|.)/g, (_, c: string) =>
    /^[0-7]+$/.test(c) ? String.fromCharCode(parseInt(c, 8)) : c,
  );
}

function objectBody(pdf: string, id: number): string {
  const start = pdf.indexOf(`\n${id} 0 obj`);
  if (start < 0) throw new Error(`object ${id} missing`);
  return pdf.slice(start, pdf.indexOf('endobj', start));
}

const round = (n: number): number => Math.round(n * 100) / 100;

export function probePdf(bytes: Uint8Array): ProbedPage[] {
  const pdf = Buffer.from(bytes).toString('latin1');
  if (!pdf.startsWith('%PDF-')) throw new Error('not a PDF');
  if (!/%%EOF\s*$/.test(pdf)) throw new Error('PDF not terminated');

  const fonts = new Map<string, string>();
  for (const m of pdf.matchAll(/\/(F\d+) (\d+) 0 R/g)) {
    const base = /\/BaseFont \/([\w-]+)/.exec(objectBody(pdf, Number(m[2])));
    if (base) fonts.set(m[1], base[1]);
  }
  const pagesRoot = /\/Type \/Pages\s*\/Kids \[([^\]]*)\]\s*\/Count (\d+)/.exec(pdf);
  if (!pagesRoot) throw new Error('no page tree');
  const kids = [...pagesRoot[1].matchAll(/(\d+) 0 R/g)].map((m) => Number(m[1]));
  if (kids.length !== Number(pagesRoot[2])) throw new Error('page count mismatch');

  return kids.map((id) => {
    const page = objectBody(pdf, id);
    const box = /\/MediaBox \[([\d.\s-]+)\]/.exec(page);
    const [, , width, height] = (box ? box[1].trim().split(/\s+/) : ['0', '0', '0', '0']).map(Number);
    const contents = /\/Contents (\d+) 0 R/.exec(page);
    const body = contents ? objectBody(pdf, Number(contents[1])) : '';
    const stream = body.slice(body.indexOf('stream') + 6, body.lastIndexOf('endstream'));

    const texts: TextRun[] = [];
    const rules: Rule[] = [];
    let font = '';
    let size = 0;
    let leading = 0;
    let color = '';
    let x = 0;
    let y = 0;
    let moveTo: [number, number] | null = null;
    let segments = 0;
    let fills = 0;
    const token =
      /\(((?:\\.|[^\\)])*)\) Tj|T\*|\/(F\d+) ([\d.]+) Tf|([\d.]+) TL|([-\d.]+) ([-\d.]+) Td|([\d.]+) ([\d.]+) ([\d.]+) rg|(?:^|\n)([\d.]+) g|([-\d.]+) ([-\d.]+) m|([-\d.]+) ([-\d.]+) l|\nf\n/g;
    for (const m of stream.matchAll(token)) {
      if (m[1] !== undefined)
        texts.push({ text: unescape(m[1]), font, size, color, x: round(x), y: round(height - y) });
      else if (m[0] === 'T*') y -= leading;
      else if (m[2]) {
        font = fonts.get(m[2]) ?? m[2];
        size = Number(m[3]);
      } else if (m[4]) leading = Number(m[4]);
      else if (m[5]) {
        x = Number(m[5]);
        y = Number(m[6]);
      } else if (m[7]) color = `${m[7]} ${m[8]} ${m[9]}`;
      else if (m[10]) color = m[10];
      else if (m[11]) moveTo = [Number(m[11]), Number(m[12])];
      else if (m[13]) {
        segments += 1;
        if (moveTo) {
          const [x1, y1] = moveTo;
          rules.push({
            x1: round(x1),
            y1: round(height - y1),
            x2: round(Number(m[13])),
            y2: round(height - Number(m[14])),
          });
        }
        moveTo = [Number(m[13]), Number(m[14])];
      } else fills += 1;
    }
    return { width, height, texts, rules, segments, fills };
  });
}

export function allText(pages: ProbedPage[]): string[] {
  return pages.flatMap((p) => p.texts.map((t) => t.text));
}

export function findText(page: ProbedPage, text: string): TextRun | undefined {
  return page.texts.find((t) => t.text === text);
}
