// The page's core: the program's settings object, the state the page and
// the program share, the queue of the player's input and the game's clock.
// The program calls picotamPage's methods (platform/web/page.cpp); the
// player's input waits in a queue until the program takes it, as window
// events wait for a desktop program's event loop.

// Settings for Emscripten's runtime (picotam.js reads the global Module);
// whatever was set before stays.
export const Module = (window.Module = typeof window.Module === 'object' && window.Module !== null ? window.Module : {});

// The kinds of event the program takes (page.h).
export const PRESS = 1, CLICK = 2, COMMAND = 3, PAINT = 4, ERROR_CLOSED = 5, KEY = 6;

// stopped: the game has ended or failed, the page takes nothing more.
// enabled: the window takes input.
export const state = { stopped: false, enabled: true };

// ---------------------------------------------------------------- the queue

const queue = [];
let waker = null;
let timer = 0;
const soon = new MessageChannel();
soon.port1.onmessage = () => wake();

export function wake() {
  if (timer) {
    clearTimeout(timer);
    timer = 0;
  }
  const resolve = waker;
  waker = null;
  if (resolve)
    resolve();
}

export function post(kind, a = 0, b = 0, c = 0) {
  if (state.stopped)
    return;
  queue.push([kind, a, b, c]);
  wake();
}

export const takeEvent = () => queue.shift() || null;
export const eventsPending = () => queue.length > 0;

// Resolves after ms (negative: never) or at the next event queued. Always
// through a task of its own, so the browser draws and takes input first.
// While the page is hidden the game's clock stands still, so a rest with a
// deadline lasts until the page is shown again (or an event comes).
export function rest(ms) {
  return new Promise((resolve) => {
    wake();
    waker = resolve;
    if (queue.length > 0 || ms === 0)
      soon.port2.postMessage(0);
    else if (ms > 0 && hiddenSince === null)
      timer = setTimeout(wake, Math.ceil(ms));
  });
}

// A promise that resolves in a task of its own, after what the browser has
// queued (drawing, input): long work split by it never holds the page up
// for long. Unlike a timer's, the turn comes at once.
const turns = new MessageChannel();
const turning = [];
turns.port1.onmessage = () => turning.shift()();
export function nextTask() {
  return new Promise((resolve) => {
    turning.push(resolve);
    turns.port2.postMessage(0);
  });
}

// ---------------------------------------------------------------- the clock

// The game's clock: milliseconds of the page's monotonic clock, less the
// time the page spent hidden. The timers run on it, so a hidden page pauses
// the game where it stands: the meter keeps its frame and no ticks pile up
// while nobody watches. The sound (sound.js) pauses with it.
let hiddenSince = document.hidden ? performance.now() : null;
let hiddenFor = 0;

export function clock() {
  return (hiddenSince !== null ? hiddenSince : performance.now()) - hiddenFor;
}

export const isHidden = () => hiddenSince !== null;

// What else stops and goes on with the clock (the sound): called as the
// page is hidden, and as it is shown again before the program looks at the
// clock.
const onHidden = [], onShown = [];
export function whenHidden(hidden, shown) {
  onHidden.push(hidden);
  onShown.push(shown);
}

document.addEventListener('visibilitychange', () => {
  if (document.hidden && hiddenSince === null) {
    hiddenSince = performance.now();
    if (timer) {
      clearTimeout(timer);  // the rest goes on until the page is shown
      timer = 0;
    }
    for (const call of onHidden)
      call();
  } else if (!document.hidden && hiddenSince !== null) {
    hiddenFor += performance.now() - hiddenSince;
    hiddenSince = null;
    for (const call of onShown)
      call();
    wake();  // the program looks at the clock again
  }
});
