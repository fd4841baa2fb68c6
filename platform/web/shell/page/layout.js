// Layout and scale: where the window (the board under its menu bar) and the
// page's own buttons (mute, help) stand, and how many screen pixels each
// board pixel takes. Done again on every resize, every change of the ratio
// of screen pixels to CSS pixels (a zoom, another screen) and when a touch
// screen comes or goes.
import { canvas, buttonLayer, showBoard, placeButtons } from './board.js';

const root = document.documentElement;
const windowBox = document.getElementById('window');
const menubar = document.getElementById('menubar');
const board = document.getElementById('board');
const tools = document.getElementById('tools');

// The menu bar's height in board pixels (page.css).
const MENU_BAR = 21;
// The page's own buttons, in CSS pixels: on a touch screen as large as a
// finger needs, elsewhere as large as the board's scale makes them, between
// these.
const TOOL_TOUCH = 44;
const TOOL_LEAST = 28;
const TOOL_MOST = 64;
// Room between the window and the buttons, and between the buttons.
const TOOL_GAP = 4;
// Whole screen pixels for each board pixel, as long as they cost no more
// than this share of the size that fits.
const WHOLE_PIXELS_COST = 0.1;

const touchScreen = matchMedia('(pointer: coarse)');

// The board's size in board pixels, as the program sets it.
export let clientWidth = canvas.width;
export let clientHeight = canvas.height;
// CSS pixels for each board pixel.
export let scale = 1;
// Screen pixels for each board pixel: scale times the ratio; a whole
// number, or not where a whole number would cost too much of the size.
export let blocks = 1;
// The ratio of screen pixels to CSS pixels the layout was made for.
export let shownRatio = 0;

export function setClientSize(width, height) {
  clientWidth = width;
  clientHeight = height;
}

// Where the edge before board pixel i falls, in screen pixels from the
// board's edge: each board pixel a block of blocks screen pixels, rounded,
// so that next to each other the blocks differ by one screen pixel at most.
// The drawing, the presses and the picture buttons all take their places
// from it.
export function edge(i) {
  return Math.round(i * blocks);
}

// The board pixel (column or row) that screen pixel p of the board lies in.
export function pixelAt(p) {
  // The rounding moves an edge by half a screen pixel at most; below one
  // screen pixel a board pixel, some blocks are empty.
  let i = Math.floor(p / blocks);
  while (i > 0 && edge(i) > p)
    --i;
  while (edge(i + 1) <= p)
    ++i;
  return i;
}

// Screen pixels for each board pixel for a window of width x height board
// pixels in room x roomHeight CSS pixels: the largest whole number that fits
// if it costs no more than a tenth of the largest size that fits, else that
// size itself.
function fitBlocks(width, height, room, roomHeight, ratio) {
  const exact = Math.min(room / width, roomHeight / height) * ratio;
  const whole = Math.floor(exact + 1e-9);
  if (whole >= 1 && whole >= exact * (1 - WHOLE_PIXELS_COST))
    return whole;
  // The edges round to whole screen pixels, the board's and the menu bar's:
  // a screen pixel to spare each way keeps the window inside the room.
  return Math.max(0.01, Math.min((room * ratio - 1) / width, (roomHeight * ratio - 1) / height));
}

// A length in CSS pixels rounded to a place that is a whole number both of
// CSS pixels and of the screen's own pixels: at a ratio of 2.625 that is
// every 8 CSS pixels (21 screen pixels), at 1.5 every 2. The window stands
// there: the browser puts a box it scales on a whole CSS pixel, and the
// board's blocks line up with the screen's pixels only if that is a whole
// screen pixel too. A ratio with no such step up to 64 CSS pixels takes the
// nearest CSS pixel.
function snap(length, ratio) {
  let step = 1;
  for (let pixels = 1; pixels <= 64; ++pixels) {
    if (Math.abs(pixels * ratio - Math.round(pixels * ratio)) < 1e-9) {
      step = pixels;
      break;
    }
  }
  return Math.round(length / step) * step;
}

// The window and the page's buttons take the viewport's middle, the buttons
// beside the window or below it, wherever costs the board less; the board
// as large as that leaves room for. Both start on a whole screen pixel, so
// that at a ratio such as 2.625 the board's blocks line up with the
// screen's pixels.
export function fit() {
  const ratio = window.devicePixelRatio || 1;
  const high = clientHeight + MENU_BAR;
  const viewWidth = Math.max(1, innerWidth);
  const viewHeight = Math.max(1, innerHeight);
  // The buttons grow with the board, the board as it would be without them.
  const tool = Math.round(Math.min(TOOL_MOST, Math.max(touchScreen.matches ? TOOL_TOUCH : TOOL_LEAST,
                                                        14 * Math.min(viewWidth / clientWidth, viewHeight / high))));
  const aside = tool + TOOL_GAP;
  const beside = fitBlocks(clientWidth, high, Math.max(1, viewWidth - aside), viewHeight, ratio);
  const below = fitBlocks(clientWidth, high, viewWidth, Math.max(1, viewHeight - aside), ratio);
  const under = below > beside;
  blocks = under ? below : beside;
  scale = blocks / ratio;
  shownRatio = ratio;
  root.style.setProperty('--t', Math.max(1, Math.min(scale, 2)));
  root.style.setProperty('--tool', tool + 'px');
  // The window is laid out in screen pixels, each of its parts a whole
  // number of them, and brought down to CSS pixels by a transform: a box of
  // 2240 / 3 CSS pixels, say, is one layout cannot hold exactly. The canvas
  // holds a pixel for each screen pixel.
  const screenWidth = Math.max(1, edge(clientWidth));
  const screenHeight = Math.max(1, edge(clientHeight));
  const bar = Math.round(MENU_BAR * blocks);
  const width = screenWidth / ratio;
  const height = (screenHeight + bar) / ratio;
  const left = Math.max(0, snap((viewWidth - width - (under ? 0 : aside)) / 2, ratio));
  const top = Math.max(0, snap((viewHeight - height - (under ? aside : 0)) / 2, ratio));
  windowBox.style.left = left + 'px';
  windowBox.style.top = top + 'px';
  windowBox.style.transform = `scale(${1 / ratio})`;
  windowBox.style.setProperty('--k', blocks);
  tools.classList.toggle('below', under);
  // Below, the buttons stand in a row that ends where the window ends.
  const row = tools.querySelectorAll('button').length * aside - TOOL_GAP;
  tools.style.left = (under ? left + width - row : left + width + TOOL_GAP) + 'px';
  tools.style.top = (under ? top + height + TOOL_GAP : top) + 'px';
  menubar.style.width = screenWidth + 'px';
  menubar.style.height = bar + 'px';
  if (canvas.width !== screenWidth || canvas.height !== screenHeight) {
    canvas.width = screenWidth;
    canvas.height = screenHeight;
  }
  for (const box of [board, canvas, buttonLayer]) {
    box.style.width = screenWidth + 'px';
    box.style.height = screenHeight + 'px';
  }
  showBoard();
  placeButtons();
}

// Fits afresh on a resize, on a new ratio of screen pixels and when a touch
// screen comes or goes. Not every change of the ratio comes with an event
// (an emulated screen's does not, nor some zooms), so the page also looks
// twice a second: a check of one number, nothing more.
export function followTheWindow() {
  addEventListener('resize', fit);
  touchScreen.addEventListener('change', fit);
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
      .addEventListener('change', () => { fit(); watchRatio(); }, { once: true });
  })();
  setInterval(() => {
    if ((window.devicePixelRatio || 1) !== shownRatio)
      fit();
  }, 500);
}
