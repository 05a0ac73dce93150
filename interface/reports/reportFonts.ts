// The fonts a report needs, loaded before it is built (and again when a build met a face not
// loaded), and readied ahead of a report for the records it will print.
import { jsPDF } from 'jspdf';
import { BIDI_CONTROL } from './bidi';
import { installScripts } from './draw';
import { SYMBOL_FACES, faceId, faces, loadFaces, missing, onFontSourceChange, wanted, type FaceKey } from './faces';
import { tellMissingFonts } from './fontNotice';
import { ASCII, cleanText, helveticaPrints } from './helvetica';
import { ATTACHES, EMOJI, layouts, scriptFace, sharedBy } from './runs';

// Every string anywhere in a report's data, once per object.
function eachString(printed: unknown, take: (text: string) => void): void {
  const seen = new Set<object>();
  const visit = (value: unknown): void => {
    if (typeof value === 'string') take(value);
    else if (value !== null && typeof value === 'object' && !seen.has(value)) {
      seen.add(value);
      for (const item of Object.values(value)) visit(item);
    }
  };
  visit(printed);
}

// Whether Helvetica prints the character, or the faces must be looked at.
const needsFaces = (ch: string): boolean => !helveticaPrints(ch) || ATTACHES.test(ch);

// The faces the strings anywhere in a report's data may need, both weights of each.
function facesFor(printed: unknown): Set<string> {
  const keys = new Set<FaceKey>();
  eachString(printed, (value) => {
    if (ASCII.test(value)) return;
    for (const ch of value) {
      if (!needsFaces(ch)) continue;
      const face = scriptFace(ch);
      keys.add('sans');
      if (face) keys.add(face);
      else if (!BIDI_CONTROL.test(ch)) {
        const owner = sharedBy(ch, [])[0];
        if (owner) keys.add(owner);
        // The emoji face is large: read only for a character typed as an emoji.
        for (const symbols of SYMBOL_FACES) if (symbols !== 'emoji' || EMOJI.test(ch)) keys.add(symbols);
      }
    }
  });
  // The large CJK collection first, so that it is not queued behind the small files.
  const ordered = [...keys].sort((a, b) => Number(b === 'cjk') - Number(a === 'cjk'));
  return new Set(ordered.flatMap((key) => [faceId(key, 'normal'), faceId(key, 'bold')]));
}

// Builds a report. The fonts that the strings of `printed` (the records the report prints)
// need are loaded first, in parallel; should the report still meet a face not loaded (text
// made elsewhere), that face is loaded and the report built again. The builders themselves
// stay synchronous. When the report needed fonts the system lacks, the user is told once.
export async function withReportFonts(
  build: () => Uint8Array | Promise<Uint8Array>,
  printed?: unknown,
): Promise<Uint8Array> {
  const { bytes, missingPackages } = await buildWithFonts(build, printed);
  tellMissingFonts(missingPackages);
  return bytes;
}

// The same, leaving the notice to the caller (a worker hands the packages to the page).
export async function buildWithFonts(
  build: () => Uint8Array | Promise<Uint8Array>,
  printed?: unknown,
): Promise<{ bytes: Uint8Array; missingPackages: string[] }> {
  if (printed !== undefined) await loadFaces(facesFor(printed));
  wanted.clear();
  missing.clear();
  let bytes = await build();
  for (let round = 0; round < 3 && wanted.size > 0; round += 1) {
    const ids = [...wanted];
    wanted.clear();
    missing.clear();
    await loadFaces(ids);
    layouts.clear();
    bytes = await build();
  }
  return { bytes, missingPackages: [...missing] };
}

// Characters already laid out ahead of a report, so that records loaded again cost nothing.
const rehearsed = new Set<string>();
const REHEARSAL_LINES = 64;
// Faces whose subsets a rehearsal has written out once.
const written = new Set<string>();

// Readies the report fonts for the records a report will print, before it is asked for: the
// faces their strings need are read, and a few of those strings that between them hold every
// character not laid out before are laid out in throwaway documents: each in the regular weight
// as soon as its faces have arrived (the large CJK collection arrives last), then all in both
// weights and written out. That parses each face's tables and warms the writer, which a first
// report would otherwise wait for. A report asked for meanwhile (`reportWaiting`) waits only
// for the line in hand: the rehearsal then stops once every face is in. Nothing is told to the
// user here; the report itself does that.
export async function prepareReportFonts(printed: unknown, reportWaiting: () => boolean = () => false): Promise<void> {
  const arriving = new Map([...facesFor(printed)].map((id) => [id, loadFaces([id]).then(() => id)]));
  const lines: { text: string; faces: Set<string> }[] = [];
  eachString(printed, (value) => {
    if (lines.length >= REHEARSAL_LINES || ASCII.test(value)) return;
    for (const line of cleanText(value).split('\n')) {
      const chars = [...line].slice(0, 200);
      const fresh = chars.filter((ch) => needsFaces(ch) && !rehearsed.has(ch));
      if (fresh.length === 0 || lines.length >= REHEARSAL_LINES) continue;
      for (const ch of fresh) rehearsed.add(ch);
      const text = chars.join('');
      lines.push({ text, faces: facesFor(text) });
    }
  });
  // First the regular weight of each line, which most of a report's text is drawn in, as soon
  // as its faces are in.
  const scratch = new jsPDF({ unit: 'pt', format: 'letter' });
  installScripts(scratch);
  scratch.setFontSize(10);
  const waiting = [...lines];
  while (waiting.length > 0) {
    for (const id of [...arriving.keys()]) if (faces.has(id)) arriving.delete(id);
    const ready = waiting.findIndex((line) => [...line.faces].every((id) => faces.has(id)));
    if (ready < 0) {
      if (arriving.size === 0) break;
      arriving.delete(await Promise.race(arriving.values()));
      continue;
    }
    if (arriving.size === 0 && reportWaiting()) break;
    scratch.text(waiting.splice(ready, 1)[0].text, 40, 40);
    // Between two lines the thread answers its messages.
    await new Promise((next) => setTimeout(next, 0));
  }
  // Then, with no report waiting, both weights, each line in a document of its own that is
  // written out when it brings a face not written before (the first subset of a face reads its
  // outline tables), so that no step is long.
  while (waiting.length === 0 && lines.length > 0 && !reportWaiting()) {
    const line = lines.shift() as (typeof lines)[number];
    const doc = new jsPDF({ unit: 'pt', format: 'letter' });
    installScripts(doc);
    doc.setFontSize(10);
    for (const weight of ['normal', 'bold'] as const) {
      doc.setFont('helvetica', weight);
      doc.text(line.text, 40, 40);
    }
    if ([...line.faces].some((id) => !written.has(id))) {
      doc.output('arraybuffer');
      for (const id of line.faces) written.add(id);
    }
    await new Promise((next) => setTimeout(next, 0));
  }
  for (const { text } of lines) for (const ch of text) rehearsed.delete(ch);
  await Promise.all(arriving.values());
}

onFontSourceChange(() => {
  rehearsed.clear();
  written.clear();
});
