// The report fonts as the report thread (or the page, where that thread cannot start) reads
// them: the window and the loopback server both answer GET /fonts/{file} for the files of
// their fixed list.
export async function pageFontSource(file: string): Promise<Uint8Array | null> {
  try {
    const response = await fetch(`/fonts/${encodeURIComponent(file)}`);
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  } catch {
    return null;
  }
}
