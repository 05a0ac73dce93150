// Runs inside the page (Chromium, or the window as its probe): measures what the user waits for
// and answers one object of milliseconds. It is the body of an async function; the harness
// puts the steps to run in place of the plan below.
const plan = __PLAN__;

// The moment the next frame is painted: the frame callback comes just before the paint, the
// message just after it.
const painted = () =>
  new Promise((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(0);
    }),
  );

let step = 'start';
const waitFor = (test, timeoutMs = 120000) =>
  new Promise((resolve, reject) => {
    if (test()) return resolve();
    const timer = setTimeout(() => {
      observer.disconnect();
      reject(new Error(`timed out at ${step}`));
    }, timeoutMs);
    const observer = new MutationObserver(() => {
      if (!test()) return;
      observer.disconnect();
      clearTimeout(timer);
      resolve();
    });
    observer.observe(document.body, {
      childList: true,
      subtree: true,
      characterData: true,
      attributes: true,
    });
  });

const screen = (name) => document.querySelector(`[data-screen="${name}"]`);
// A screen shows the selected corporation's records once it holds that corporation's marker
// and not the other's.
const shows = (name, marker, other) => () => {
  const element = screen(name);
  if (!element) return false;
  const text = element.textContent;
  return text.includes(marker) && !text.includes(other);
};
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);

async function timed(action, test) {
  const start = performance.now();
  action();
  await waitFor(test);
  return (await painted()) - start;
}

// Sets a text field the way typing does, so that React sees the change.
function type(input, text) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  setter.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

const result = {};
// The page marks its first painted main layout; the window runs this after its load, which
// may come first.
for (let i = 0; i < 600 && performance.getEntriesByName('quillstack-first-paint').length === 0; i++) {
  await new Promise((resolve) => setTimeout(resolve, 50));
}
const mark = performance.getEntriesByName('quillstack-first-paint')[0];
if (mark)
  result.firstPaint = {
    sinceNavigation: mark.startTime,
    at: performance.timeOrigin + mark.startTime,
  };

if (plan.screens) {
  const { screens, markers, switchTo } = plan;
  await waitFor(shows('dashboard', markers[0], markers[1]));
  for (const [view, name, own] of screens) {
    step = name;
    const [a, b] = own ?? markers;
    result[`${name} (open)`] = await timed(
      () => document.querySelector(`[data-nav="${view}"]`).click(),
      shows(name, a, b),
    );
    step = `${name} (switch)`;
    document.querySelector('[data-switcher]').click();
    await waitFor(() => document.querySelector(`[data-switcher-entry="${switchTo[1]}"]`));
    result[`${name} (switch)`] = await timed(
      () => document.querySelector(`[data-switcher-entry="${switchTo[1]}"]`).click(),
      shows(name, b, a),
    );
    document.querySelector('[data-switcher]').click();
    await waitFor(() => document.querySelector(`[data-switcher-entry="${switchTo[0]}"]`));
    document.querySelector(`[data-switcher-entry="${switchTo[0]}"]`).click();
    await waitFor(shows(name, a, b));
  }
  document.querySelector('[data-nav="dashboard"]').click();
  await waitFor(shows('dashboard', markers[0], markers[1]));
  document.querySelector('[data-switcher]').click();
  await waitFor(() => document.querySelector(`[data-switcher-entry="${switchTo[1]}"]`));
  result['dashboard (switch)'] = await timed(
    () => document.querySelector(`[data-switcher-entry="${switchTo[1]}"]`).click(),
    shows('dashboard', markers[1], markers[0]),
  );
  // Back to the first corporation, as the next run expects.
  document.querySelector('[data-switcher]').click();
  await waitFor(() => document.querySelector(`[data-switcher-entry="${switchTo[0]}"]`));
  document.querySelector(`[data-switcher-entry="${switchTo[0]}"]`).click();
  await waitFor(shows('dashboard', markers[0], markers[1]));
}

// Opens the given screens one after another and goes back to the dashboard: what the window
// holds afterwards is measured from outside.
if (plan.visit) {
  const { visit, markers } = plan;
  await waitFor(shows('dashboard', markers[0], markers[1]));
  for (const [view, name] of visit) {
    step = `visit ${name}`;
    document.querySelector(`[data-nav="${view}"]`).click();
    await waitFor(shows(name, markers[0], markers[1]));
    await painted();
  }
  document.querySelector('[data-nav="dashboard"]').click();
  await waitFor(shows('dashboard', markers[0], markers[1]));
  await painted();
}

if (plan.roundTrips) {
  const { invoke } = await import('/assets/bridge.js');
  for (let i = 0; i < 50; i++) await invoke('get_setting', { key: 'bench_probe' });
  // The page's clock may be coarse (WebKit's ticks in whole milliseconds): the figure is the
  // time of many calls in a row, divided.
  const start = performance.now();
  for (let i = 0; i < plan.roundTrips; i++) await invoke('get_setting', { key: 'bench_probe' });
  result.roundTrip = { mean: (performance.now() - start) / plan.roundTrips };
}

if (plan.reset) {
  step = 'reset';
  await waitFor(() => document.querySelector('[data-nav="settings"]'));
  document.querySelector('[data-nav="settings"]').click();
  await waitFor(() => button('Reset All Data'));
  button('Reset All Data').click();
  await waitFor(() => document.querySelector('[role="dialog"] input'));
  type(document.querySelector('[role="dialog"] input'), 'DELETE');
  const confirm = [...document.querySelectorAll('[role="dialog"] button')].find(
    (b) => b.textContent.trim() === 'Reset All Data',
  );
  await waitFor(() => !confirm.disabled);
  // The page reloads shortly after a successful wipe: catch that moment and hold the reload
  // back long enough for this answer to leave the page.
  const finished = new Promise((resolve) => {
    const original = window.setTimeout;
    window.setTimeout = (fn, ms, ...rest) => {
      if (ms === 100) {
        resolve('reloading');
        return original(fn, 1500, ...rest);
      }
      return original(fn, ms, ...rest);
    };
    waitFor(() => document.querySelector('[role="dialog"] [role="alert"]')?.textContent, 600000).then(() =>
      resolve(`failed: ${document.querySelector('[role="dialog"] [role="alert"]').textContent}`),
    );
  });
  const start = performance.now();
  confirm.click();
  result.reset = { outcome: await finished, ms: performance.now() - start };
}

// Plain data only: the window hands the answer over as JSON.
return JSON.parse(JSON.stringify(result));
