// The test hook's half on the page, in the hooked build's page only (the
// site of build/web/hook-site; platform/web/test_hook.cpp is the program's
// half, docs/recording.md says how a test uses it). What the test asks for
// is set before the page's scripts run (window.picotamHook):
//   record: true          the player's game is taken down as it is played
//   replay: TEXT          the recording is played back as fast as it goes
//   picture: N            the picture of the Nth present is kept
//   plantedButton: I      picture button I sits a pixel lower (a planted
//                         difference that a replay must catch)
// and what the page hands back is read through picotamPage: recording(),
// replayLog(), hookState() ({ended, failure, presents}), picture().
import { state, wake } from './core.js';
import { boardCanvas } from './board.js';
import { pixelAt } from './layout.js';

const asked = window.picotamHook || {};
const taken = [];
const log = [];
let presents = 0;
let failure = null;
let ending = false;
let kept = null;

// The board as it shows now, one pixel a board pixel, with each picture
// button's glyph in the middle of the place the page gave the button (the
// button's own face is the style's, and left out).
function shown() {
  const picture = document.createElement('canvas');
  picture.width = boardCanvas.width;
  picture.height = boardCanvas.height;
  const context = picture.getContext('2d');
  context.drawImage(boardCanvas, 0, 0);
  for (const button of document.querySelectorAll('.picture-button')) {
    if (button.hidden)
      continue;
    const [left, top] = [parseFloat(button.style.left), parseFloat(button.style.top)];
    const [x, y] = [pixelAt(left), pixelAt(top)];
    const width = pixelAt(left + parseFloat(button.style.width)) - x;
    const height = pixelAt(top + parseFloat(button.style.height)) - y;
    const glyph = button.querySelector('canvas');
    context.drawImage(glyph, x + Math.floor((width - glyph.width) / 2), y + Math.floor((height - glyph.height) / 2));
  }
  return context.getImageData(0, 0, picture.width, picture.height).data;
}

Object.assign(window.picotamPage, {
  // The program's half asks.
  hookMode: () => (asked.replay !== undefined ? 2 : asked.record ? 1 : 0),
  hookRecording: () => String(asked.replay),
  hookPictureOf: () => Number(asked.picture) || 0,
  hookPlantedButton: () => (Number.isInteger(asked.plantedButton) ? asked.plantedButton : -1),
  hookEnding: () => ending,
  hookTook: (line) => { taken.push(line); },
  hookLogged(line, present, keep) {
    log.push(line);
    presents = Math.max(presents, present);
    if (keep)
      kept = shown();
  },
  hookFailed: (reason) => { failure = reason; },

  // The test reads.
  recording: () => (taken.length ? taken.join('\n') + '\n' : null),
  replayLog: () => log.slice(),
  hookState: () => ({ ended: state.stopped, failure, presents }),
  picture: () => (kept ? [boardCanvas.width, boardCanvas.height, kept] : null),
  // The player's game ends at the program's next wait, as a replay ends at
  // its recording's end.
  endRecording() {
    ending = true;
    wake();
  },
});
