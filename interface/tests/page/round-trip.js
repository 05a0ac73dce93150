// Body of an async function run inside the page: calls commands through the page's own call
// object and reports what arrived.
const { invoke } = await import('/assets/bridge.js');
await invoke('set_setting', { key: 'bridge_probe', value: { b: 1, a: [true, null, 'é'] } });
const value = await invoke('get_setting', { key: 'bridge_probe' });
const missing = await invoke('get_setting', { key: 'never_set' });
const rejections = [];
for (const [command, args] of [
  ['set_setting', { key: 'x' }],
  ['list_directorz', {}],
]) {
  try {
    await invoke(command, args);
    rejections.push({ resolved: true });
  } catch (error) {
    rejections.push({ text: error, type: typeof error, isError: error instanceof Error });
  }
}
return { value, missing, rejections };
