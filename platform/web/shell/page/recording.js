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

// The board as it shows now, with the picture buttons where they stand.
function shown() {
  const picture = document.createElement('canvas');
  picture.width = boardCanvas.width;
  picture.height = boardCanvas.height;
  const context = picture.getContext('2d');
  context.drawImage(boardCanvas, 0, 0);
  for (const button of document.querySelectorAll('.picture-button')) {
    if (!button.hidden)
      context.drawImage(button.querySelector('canvas'), pixelAt(parseFloat(button.style.left)),
                        pixelAt(parseFloat(button.style.top)));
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
