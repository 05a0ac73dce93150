// What the window's processes hold, read from /proc: shared by the interface benchmark and
// bench/window-timings.mjs.
import { readFileSync, readdirSync } from 'node:fs';

// The given smaps fields of a process and its descendants, summed, in MiB by process name: the
// window's own process, its network and web processes.
function memoryOf(pid, fields) {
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
      out[name] = (out[name] ?? 0) + fields.reduce((sum, field) => sum + kb(field), 0) / 1024;
    } catch {
      // The process went away.
    }
    for (const child of children.get(p) ?? []) visit(child);
  };
  visit(pid);
  return out;
}

// The private memory (clean and dirty pages of its own). A library's clean pages count as
// private only while no other process maps them, so this figure moves with what else runs.
export const privateMemory = (pid) => memoryOf(pid, ['Private_Clean', 'Private_Dirty']);

// Only the pages the processes wrote (their heaps, stacks and relocated data): the same
// whatever else runs on the machine.
export const dirtyMemory = (pid) => memoryOf(pid, ['Private_Dirty']);
