// The CJK collection, by far the largest file, and the characters it draws: the report thread
// asks for it first thing when the records the page holds have one, so that it arrives while
// the thread's script is still loading.
export const CJK_COLLECTION = 'NotoSansCJK-Regular.ttc';
export const CJK_SCRIPTS =
  /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}\p{Script=Bopomofo}]/u;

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
