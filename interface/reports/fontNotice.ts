// The one notice a report gives when it needed fonts the system lacks: told once per session,
// with the packages to install; the report is made all the same. Apart from the PDF writer,
// so that the page can tell it without loading the writer.
export type MissingFontsNotice = (text: string) => void;

let notice: MissingFontsNotice = (text) => globalThis.alert?.(text);
let noticeGiven = false;

export function missingFontsText(packages: readonly string[]): string {
  const names = [...packages].sort().join(' and ');
  return (
    `Some characters in this report could not be printed because their fonts are not installed. ` +
    `Install ${packages.length > 1 ? 'the packages' : 'the package'} ${names} to print them.`
  );
}

export function setMissingFontsNotice(next: MissingFontsNotice): void {
  notice = next;
  noticeGiven = false;
}

export function tellMissingFonts(packages: readonly string[]): void {
  if (packages.length === 0 || noticeGiven) return;
  noticeGiven = true;
  notice(missingFontsText(packages));
}

// A new font source is a new session for the notice.
export function resetMissingFontsNotice(): void {
  noticeGiven = false;
}
