// The notice a report gives when it needed fonts the system lacks: each missing package is
// named once per session, the first time a report needs it; the report is made all the same.
// Apart from the PDF writer, so that the page can tell it without loading the writer.
export type MissingFontsNotice = (text: string) => void;

let notice: MissingFontsNotice = (text) => globalThis.alert?.(text);
const told = new Set<string>();

export function missingFontsText(packages: readonly string[]): string {
  const names = [...packages].sort().join(' and ');
  return (
    `Some characters in this report could not be printed because their fonts are not installed. ` +
    `Install ${packages.length > 1 ? 'the packages' : 'the package'} ${names} to print them.`
  );
}

export function setMissingFontsNotice(next: MissingFontsNotice): void {
  notice = next;
  told.clear();
}

export function tellMissingFonts(packages: readonly string[]): void {
  const fresh = [...new Set(packages)].filter((name) => !told.has(name));
  if (fresh.length === 0) return;
  for (const name of fresh) told.add(name);
  notice(missingFontsText(fresh));
}

// A new font source is a new session for the notice.
export function resetMissingFontsNotice(): void {
  told.clear();
}
