// The board: the picture the program draws, enlarged onto the page's
// canvas; presses on it; and the picture buttons that stand over it.
import { post, state, nextTask, PRESS, CLICK, PAINT } from './core.js';
import { blocks, clientWidth, clientHeight, shownRatio, edge, pixelAt, fit, setClientSize as setLayoutSize } from './layout.js';

const board = document.getElementById('board');
export const canvas = document.getElementById('screen');
const screenContext = canvas.getContext('2d', { alpha: false });
// The board as the game draws it, one pixel for each board pixel. The canvas
// on the page holds it enlarged to the screen's own pixels (each board pixel
// a block of them, layout.js), drawn here rather than stretched by the
// browser, whose stretching lands a fraction of a pixel off at some ratios
// (2.625, 3) and makes blocks of uneven size.
export const boardCanvas = document.createElement('canvas');
boardCanvas.width = canvas.width;
boardCanvas.height = canvas.height;
const context = boardCanvas.getContext('2d', { alpha: false });
// The picture buttons stand in a layer over the board that is laid out in
// screen pixels and brought down to CSS pixels as the canvas is, so that
// their edges, too, fall on the board's blocks.
export const buttonLayer = document.createElement('div');
buttonLayer.id = 'buttons';
board.appendChild(buttonLayer);

let boardImage = null;

export function rgbaImage(bytes, width, height) {
  return new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4), width, height);
}

export function present(bytes, width, height) {
  if (!boardImage || boardImage.width !== width || boardImage.height !== height)
    boardImage = context.createImageData(width, height);
  boardImage.data.set(bytes);
  context.putImageData(boardImage, 0, 0);
  if (windowShown())
    showBoard();
  else
    showBoardLater();
}

const windowBox = document.getElementById('window');
const windowShown = () => windowBox.classList.contains('shown');

// The board onto the page's canvas, every board pixel a block of screen
// pixels (nearest neighbour). Blocks of a whole number of screen pixels are
// the browser's to draw; blocks of uneven size are drawn here, by the same
// edges that the presses are mapped by.
let enlarged = null;
// For each column of screen pixels, the board column it shows: made with
// the enlargement's picture, for the blocks it was made for.
let columns = null;
let columnsFor = 0;

export function showBoard() {
  band = -1;
  if (!boardImage)
    return;  // nothing drawn yet: the canvas is as black as the board
  if (evenBlocks()) {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(boardCanvas, 0, 0, canvas.width, canvas.height);
    return;
  }
  enlarge(0, clientHeight);
}

const evenBlocks = () => Number.isInteger(blocks) || boardImage.width !== clientWidth
    || boardImage.height !== clientHeight;

// Board rows top to bottom (out) onto the canvas, enlarged by the edges.
function enlarge(top, bottom) {
  const width = canvas.width, height = canvas.height;
  if (!enlarged || enlarged.width !== width || enlarged.height !== height)
    enlarged = screenContext.createImageData(width, height);
  if (!columns || columns.length !== width || columnsFor !== blocks) {
    columns = new Int32Array(width);
    for (let x = 0; x < width; ++x)
      columns[x] = Math.min(clientWidth - 1, pixelAt(x));
    columnsFor = blocks;
  }
  const from = new Uint32Array(boardImage.data.buffer);
  const to = new Uint32Array(enlarged.data.buffer);
  for (let y = top; y < bottom; ++y) {
    const first = edge(y), end = Math.min(height, edge(y + 1));
    if (first >= end)
      continue;
    const row = y * clientWidth, start = first * width;
    for (let x = 0; x < width; ++x)
      to[start + x] = from[row + columns[x]];
    for (let line = first + 1; line < end; ++line)
      to.copyWithin(line * width, start, start + width);
  }
  const first = Math.min(height, edge(top));
  screenContext.putImageData(enlarged, 0, 0, 0, first, width, Math.min(height, edge(bottom)) - first);
}

// While the window is still hidden (the program draws its first boards as
// it starts), an enlargement goes onto the canvas in bands of BAND rows, a
// task each: the first one runs cold and would hold the page up for long in
// one piece. The window, as it shows, has whatever is left drawn at once.
const BAND = 40;
let band = -1;  // the next band's first row, or -1

function showBoardLater() {
  if (evenBlocks()) {
    showBoard();
    return;
  }
  const idle = band < 0;
  band = 0;  // a new board starts again from the top
  if (idle)
    nextTask().then(drawBand);
}

function drawBand() {
  if (band < 0 || !boardImage || evenBlocks())
    return;
  const top = band;
  band = top + BAND < clientHeight ? top + BAND : -1;
  enlarge(top, Math.min(clientHeight, top + BAND));
  if (band >= 0)
    nextTask().then(drawBand);
}

// The window shows: the board is on its canvas, whole.
export function boardShown() {
  if (band >= 0)
    showBoard();
}

export function setClientSize(width, height) {
  setLayoutSize(width, height);
  boardCanvas.width = width;
  boardCanvas.height = height;
  fit();
}

export const setHandCursor = () => board.classList.add('hand');

// A press on the board: the board pixel whose block holds the screen pixel
// under the pointer. A touch is a press of the left button.
canvas.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  if (!state.enabled || event.button < 0 || event.button > 2)
    return;
  const box = canvas.getBoundingClientRect();
  const x = pixelAt(Math.floor((event.clientX - box.left) * shownRatio + 1e-6));
  const y = pixelAt(Math.floor((event.clientY - box.top) * shownRatio + 1e-6));
  if (x >= 0 && y >= 0 && x < clientWidth && y < clientHeight)
    post(PRESS, x, y, event.button);
});
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
// A canvas whose picture the browser threw away gets it back from the game.
canvas.addEventListener('contextrestored', () => post(PAINT));

// ---------------------------------------------------------- picture buttons

const buttons = [];

function place(button) {
  const { element, glyph } = button;
  element.style.left = edge(button.left) + 'px';
  element.style.top = edge(button.top) + 'px';
  element.style.width = edge(button.left + button.width) - edge(button.left) + 'px';
  element.style.height = edge(button.top + button.height) - edge(button.top) + 'px';
  glyph.style.width = edge(glyph.width) + 'px';
  glyph.style.height = edge(glyph.height) + 'px';
  const hadFocus = document.activeElement === element;
  element.hidden = !button.visible;
  element.disabled = !button.enabled;
  // Parked below the board, a button is out of sight and out of reach:
  // neither Tab nor a screen reader finds it there.
  const outOfSight = button.top >= clientHeight;
  element.tabIndex = outOfSight ? -1 : 0;
  if (outOfSight)
    element.setAttribute('aria-hidden', 'true');
  else
    element.removeAttribute('aria-hidden');
  // A button that goes (hidden, disabled, parked) with the focus hands it to
  // the game, so that a screen reader stays in the game's region.
  if (hadFocus && !inGame(element))
    focusGame();
}

// Whether element is where the game's keys belong: the board, or a
// picture button in view that takes presses.
export function inGame(element) {
  if (element === board)
    return true;
  const button = buttons.find((b) => b.element === element);
  return !!button && button.visible && button.enabled && button.top < clientHeight;
}

// The focus to the picture button in view, or to the board when none is.
export function focusGame() {
  const inView = buttons.find((b) => inGame(b.element));
  (inView ? inView.element : board).focus({ preventScroll: true });
}

export function placeButtons() {
  for (const button of buttons)
    place(button);
}

export function addButton(left, top, width, height, glyphBytes, glyphWidth, glyphHeight) {
  const index = buttons.length;
  const element = document.createElement('button');
  element.type = 'button';
  element.className = 'picture-button';
  const glyph = document.createElement('canvas');
  glyph.setAttribute('aria-hidden', 'true');
  glyph.width = glyphWidth;
  glyph.height = glyphHeight;
  glyph.getContext('2d').putImageData(rgbaImage(glyphBytes, glyphWidth, glyphHeight), 0, 0);
  element.appendChild(glyph);
  const button = { element, glyph, left, top, width, height, visible: true, enabled: true, armed: false };
  buttons.push(button);

  // Pressed only while the window takes input: a press while it does not is
  // dropped, and so is the click that its release makes.
  element.addEventListener('pointerdown', (event) => {
    button.armed = state.enabled && event.button === 0;
    if (button.armed)
      element.classList.add('down');
    else
      event.preventDefault();
  });
  element.addEventListener('pointerleave', () => element.classList.remove('down'));
  element.addEventListener('pointerenter', (event) => {
    if (button.armed && (event.buttons & 1) !== 0)
      element.classList.add('down');
  });
  // Space and Enter never come this far (the page's keys take them for the
  // game, keys.js); a click without a pointer is a screen reader's.
  element.addEventListener('click', (event) => {
    const byKey = event.detail === 0;
    if (state.enabled && button.visible && button.enabled && (byKey || button.armed))
      post(CLICK, index);
    button.armed = false;
  });
  buttonLayer.appendChild(element);
  place(button);
}

addEventListener('pointerup', () => {
  for (const button of buttons)
    button.element.classList.remove('down');
});

export function setButton(index, visible, enabledNow, top) {
  const button = buttons[index];
  button.visible = visible;
  button.enabled = enabledNow;
  button.top = top;
  place(button);
}

export function setButtonName(index, name) {
  buttons[index].element.setAttribute('aria-label', name);
}

// ----------------------------------------------------------- screen readers

const boardKeys = document.getElementById('board-keys');
const spoken = document.getElementById('spoken');

// The board is a picture to a screen reader: the stage's name, and how it is
// played as its description.
export function describeBoard(name, description) {
  canvas.setAttribute('aria-label', name);
  boardKeys.textContent = description;
}

// Each notice a line of its own in the live region, so that two in a row
// (the score, then the hits) are both spoken; the oldest go.
export function announce(text) {
  const line = document.createElement('p');
  line.textContent = text;
  spoken.appendChild(line);
  while (spoken.childElementCount > 8)
    spoken.firstElementChild.remove();
}
