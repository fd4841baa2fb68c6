// Layout and scale: where the window (the board under its menu bar) and the
// page's tool column stand, and how many screen pixels each board pixel
// takes. Done again on every resize and every change of the ratio of screen
// pixels to CSS pixels (a zoom, another screen).
import { canvas, buttonLayer, showBoard, placeButtons } from './board.js';
import { fitSplash } from './dialogs.js';

const root = document.documentElement;
const windowBox = document.getElementById('window');
const menubar = document.getElementById('menubar');
const board = document.getElementById('board');
const tools = document.getElementById('tools');

// The menu bar's height at scale 1 (page.css).
const MENU_BAR = 21;
// The column beside the window for the page's own controls (the mute
// button, the help on the keys), in CSS pixels (page.css).
const TOOLS = 32;

// The board's size in board pixels, as the program sets it.
export let clientWidth = document.getElementById('screen').width;
export let clientHeight = document.getElementById('screen').height;
// CSS pixels for each board pixel.
export let scale = 1;
// Screen pixels for each board pixel: scale times the ratio.
export let blocks = 1;
// The ratio of screen pixels to CSS pixels the layout was made for.
export let shownRatio = 0;

export function setClientSize(width, height) {
  clientWidth = width;
  clientHeight = height;
}

// How many CSS pixels a picture pixel takes for a picture of width x height
// to fit in room x roomHeight (CSS pixels): the largest whole number of the
// screen's own pixels that fits, so that every picture pixel is a block of
// the same size on the screen; where not even one fits, whatever does
// (blocks of uneven size, but nothing cut off).
export function fitScale(width, height, room, roomHeight, ratio) {
  const pixels = Math.floor(Math.min((room * ratio) / width, (roomHeight * ratio) / height));
  return pixels >= 1 ? pixels / ratio : Math.max(0.01, Math.min(room / width, roomHeight / height));
}

// A length in CSS pixels rounded to a place that is a whole number of the
// screen's own pixels and that layout keeps exactly (it keeps 1/64 of a CSS
// pixel): at a ratio of 2.625 that is every 8 CSS pixels (21 screen pixels),
// at 1.5 every 2. A place layout can only come near would draw the board a
// fraction of a screen pixel off, and every block of it uneven. A ratio with
// no such step (none up to 64 CSS pixels) takes the nearest screen pixel.
function snap(length, ratio) {
  let step = 1 / ratio;
  for (let sixtyFourths = 1; sixtyFourths <= 64 * 64; ++sixtyFourths) {
    const pixels = (sixtyFourths * ratio) / 64;
    if (Math.abs(pixels - Math.round(pixels)) < 1e-9) {
      step = sixtyFourths / 64;
      break;
    }
  }
  return Math.round(length / step) * step;
}

// The window and the tool column beside it take the viewport's middle, at
// the scale that fits. Both start on a whole screen pixel, so that at a
// ratio such as 2.625 the board's blocks line up with the screen's pixels.
export function fit() {
  const ratio = window.devicePixelRatio || 1;
  const room = Math.max(1, innerWidth - TOOLS);
  scale = fitScale(clientWidth, clientHeight + MENU_BAR, room, Math.max(1, innerHeight), ratio);
  shownRatio = ratio;
  root.style.setProperty('--k', scale);
  root.style.setProperty('--t', Math.max(1, Math.min(scale, 2)));
  const width = clientWidth * scale;
  const height = (clientHeight + MENU_BAR) * scale;
  const left = Math.max(0, snap((innerWidth - width - TOOLS) / 2, ratio));
  const top = Math.max(0, snap((innerHeight - height) / 2, ratio));
  windowBox.style.left = left + 'px';
  windowBox.style.top = top + 'px';
  tools.style.left = left + width + 'px';
  tools.style.top = top + 'px';
  // The boxes round up to what layout holds (1/64 of a CSS pixel): never
  // short of the board they hold. (Nothing clips to them: the browser clips
  // to whole CSS pixels, which would take the board's last screen pixel at
  // a ratio such as 2.625.)
  const up = (length) => Math.ceil(length * 64) / 64 + 'px';
  for (const element of [menubar, board])
    element.style.width = up(width);
  board.style.height = up(clientHeight * scale);
  // The canvas holds a pixel for each screen pixel. Its box is as many CSS
  // pixels, brought down to the screen's size by a transform: a box of
  // 2240 / 3 CSS pixels, say, is one layout cannot hold exactly.
  const screenWidth = Math.max(1, Math.round(clientWidth * scale * ratio));
  const screenHeight = Math.max(1, Math.round(clientHeight * scale * ratio));
  if (canvas.width !== screenWidth || canvas.height !== screenHeight) {
    canvas.width = screenWidth;
    canvas.height = screenHeight;
  }
  blocks = scale * ratio;
  for (const layer of [canvas, buttonLayer]) {
    layer.style.width = screenWidth + 'px';
    layer.style.height = screenHeight + 'px';
    layer.style.transform = `scale(${1 / ratio})`;
  }
  buttonLayer.style.setProperty('--k', blocks);
  showBoard();
  placeButtons();
  fitSplash(ratio);
}

// Fits afresh on a resize and on a new ratio of screen pixels (a zoom,
// another screen). Not every change of the ratio comes with an event (an
// emulated screen's does not, nor some zooms), so the page also looks twice
// a second: a check of one number, nothing more.
export function followTheWindow() {
  addEventListener('resize', fit);
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
      .addEventListener('change', () => { fit(); watchRatio(); }, { once: true });
  })();
  setInterval(() => {
    if ((window.devicePixelRatio || 1) !== shownRatio)
      fit();
  }, 500);
}
