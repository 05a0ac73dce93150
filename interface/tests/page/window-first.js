// First start of the window: a command round trip through the page's call object, then a
// preference written to local storage.
const roundTrip = await (async () => {
  __ROUND_TRIP__;
})();
localStorage.setItem('quillstack-window-test', 'kept across restarts');
return { roundTrip, width: window.innerWidth, height: window.innerHeight, title: document.title };
