// What the window's processes hold, read from /proc: shared by the interface benchmark and
// bench/window-timings.mjs.
import { readFileSync, readdirSync } from 'node:fs';

// The private memory (clean and dirty pages of its own) of a process and its descendants, in
// MiB by process name: the window's own process, its network and web processes.
export function privateMemory(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // The process went away.
    }
  }
  const out = {};
  const visit = (p) => {
    try {
      const name = readFileSync(`/proc/${p}/comm`, 'utf8').trim();
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const kb = (field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
      out[name] = (out[name] ?? 0) + (kb('Private_Clean') + kb('Private_Dirty')) / 1024;
    } catch {
      // The process went away.
    }
    for (const child of children.get(p) ?? []) visit(child);
  };
  visit(pid);
  return out;
}
