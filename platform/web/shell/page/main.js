// The page around ピコタム: the window (menu bar, board, picture buttons),
// the keys, what screen readers say, the splash, the error box, the help on
// the keys, the sound output (with sound-output.js) and the loading of the
// program built with Emscripten (platform/web). The program calls
// picotamPage's methods (platform/web/page.cpp). Each part is a module of
// this folder; the build bundles them into the site's page.js. version.js
// goes first: it stops the page if its files are of different builds.
import './version.js';
import { Module, state, takeEvent, eventsPending, rest, clock, isHidden, nextTask } from './core.js';
import { scale, blocks, shownRatio, edge, pixelAt, fit, followTheWindow } from './layout.js';
import { canvas, boardCanvas, boardShown, present, setClientSize, setHandCursor, addButton, setButton,
         setButtonName, describeBoard, announce } from './board.js';
import { addMenuItem, setMenuItemEnabled } from './menu.js';
import './keys.js';
import { openAudio, preparedAudio, wakeAudio, closeAudio, audioState, isMuted } from './sound.js';
import { showSplash, releaseSplash, openError, errorOpen, ended, fail } from './dialogs.js';
import { load, keepForOffline } from './loading.js';
import { dataFiles, openFile, fileSize, readFile, closeFile } from './files.js';

const windowBox = document.getElementById('window');

// The page's script runs: the message for a page that never got this far
// goes.
document.getElementById('stuck').remove();

Module.print = (text) => console.log(text);
Module.printErr = (text) => console.error(text);
Module.onAbort = (what) => fail('ピコタムが止まりました (' + String(what || 'abort') + ')');
addEventListener('error', (event) => {
  fail('ピコタムが止まりました (' + (event.message || 'エラー') + ')', event.error);
});
addEventListener('unhandledrejection', (event) => {
  fail('ピコタムが止まりました (' + String(event.reason && event.reason.message || event.reason) + ')',
       event.reason);
});

window.picotamPage = {
  setCaption: (caption) => { document.title = caption; },
  setClientSize,
  setEnabled: (on) => { state.enabled = on; },
  setHandCursor,
  present,
  showWindow() {
    boardShown();
    windowBox.classList.add('shown');
    // The first frame with the board on the screen, once the browser has
    // drawn it: a mark on the page's timeline (scripts/bench reads it). What
    // can wait for it (the sound output, the offline copy) starts then.
    if (performance.getEntriesByName('picotam-board').length === 0) {
      requestAnimationFrame(() => setTimeout(() => {
        performance.mark('picotam-board');
        preparedAudio();
        keepForOffline();
      }, 0));
    }
  },
  hideWindow: () => windowBox.classList.remove('shown'),
  addButton,
  setButton,
  setButtonName,
  describeBoard,
  announce,
  addMenuItem,
  setMenuItemEnabled,
  showSplash,
  releaseSplash,
  openError,
  errorOpen,
  ended,
  fail,
  takeEvent,
  eventsPending,
  rest,
  clock,
  openAudio,
  wakeAudio,
  closeAudio,
  openFile,
  fileSize,
  readFile,
  closeFile,
  // The data files by name, for tests that take one away before the
  // program starts.
  dataFiles,
  // What the page shows, for tests and the curious.
  get scale() { return scale; },
  // The board, one pixel for each board pixel.
  get boardCanvas() { return boardCanvas; },
  get ratio() { return shownRatio; },
  // Screen pixels for each board pixel: the picture buttons' places are in
  // these.
  get blocks() { return blocks; },
  // Where the edge before board pixel i falls, in screen pixels from the
  // board's edge, and the board pixel whose block holds screen pixel p.
  edge,
  pixelAt,
  get enabled() { return state.enabled; },
  get audioState() { return audioState(); },
  get muted() { return isMuted(); },
  get hidden() { return isHidden(); },
};

followTheWindow();
fit();
// The rest in tasks of their own, so that none holds the page up for long:
// the downloads start (loading.js), and the browser sets up each canvas the
// board is drawn on, which it does at the first drawing on it (some
// milliseconds each), ahead of the program's first picture. A black pixel
// where the board is black until then.
nextTask().then(load)
  .then(nextTask).then(() => canvas.getContext('2d').fillRect(0, 0, 1, 1))
  .then(nextTask).then(() => boardCanvas.getContext('2d').fillRect(0, 0, 1, 1));
