// What the page shows over or instead of the window: the splash while the
// game loads, the game's error box, the help on the keys, and the messages
// of the end, of a failure and of a sound the game does without.
import { post, state, ERROR_CLOSED } from './core.js';
import { takes } from './keytable.js';
import { rgbaImage } from './board.js';
import { closeMenus } from './menu.js';
import { closeAudio } from './sound.js';
import { stopLoading } from './loading.js';
import { loadAfresh } from './version.js';

const windowBox = document.getElementById('window');
const tools = document.getElementById('tools');

// --------------------------------------------------------------- the splash

// Its size is page.css's, from the viewport's alone: it has it before the
// first paint and never moves.
const splash = document.getElementById('splash');
let splashPicture = document.getElementById('splash-picture');
const progress = document.getElementById('progress');
const progressBar = document.getElementById('progress-bar');

// Resolves once the browser has painted what is on the page.
function painted() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 100);  // a page out of sight paints no frames
  });
}

export function showSplash(bytes, width, height) {
  // The page shows the same picture already (splash.png, made from the
  // program's own): nothing to draw, nothing to wait for.
  if (splashPicture.tagName === 'IMG' && splashPicture.complete && splashPicture.naturalWidth === width
      && splashPicture.naturalHeight === height && !splash.classList.contains('gone'))
    return Promise.resolve();
  const picture = document.createElement('canvas');
  picture.id = 'splash-picture';
  picture.width = width;
  picture.height = height;
  picture.getContext('2d').putImageData(rgbaImage(bytes, width, height), 0, 0);
  splashPicture.replaceWith(picture);
  splashPicture = picture;
  progress.classList.remove('running');
  splash.classList.remove('gone');
  return painted();
}

export const releaseSplash = () => splash.classList.add('gone');

// The download's progress, from 0 to 1; null hides the bar.
export function setProgress(part) {
  progress.classList.toggle('running', part !== null);
  const percent = Math.round(100 * Math.min(1, Math.max(0, part || 0)));
  progressBar.style.width = percent + '%';
  progress.setAttribute('aria-valuenow', String(percent));
}

// A load that will take long: how long, under the bar, with a way to keep
// waiting (the words go until the next load) or to load again. Said, not
// shown over anything: the focus stays where it is.
const slow = document.getElementById('slow');
const slowText = document.getElementById('slow-text');
let slowDismissed = false;

export function showSlow(seconds) {
  if (seconds === null || slowDismissed) {
    slow.hidden = true;
    return;
  }
  const text = seconds === Infinity ? '通信がとても遅いため、読み込みがほとんど進んでいません。'
    : `通信が遅いため、読み込みにあと${duration(seconds)}かかります。`;
  if (slowText.textContent !== text)
    slowText.textContent = text;
  slow.hidden = false;
}

function duration(seconds) {
  if (seconds < 90)
    return `約 ${Math.max(1, Math.round(seconds))} 秒`;
  if (seconds < 90 * 60)
    return `約 ${Math.round(seconds / 60)} 分`;
  return `約 ${Math.round(seconds / 3600)} 時間`;
}

document.getElementById('slow-wait').addEventListener('click', () => {
  slowDismissed = true;
  slow.hidden = true;
});
document.getElementById('slow-retry').addEventListener('click', loadAgain);

// ------------------------------------------------------------ the error box

const errorBox = document.getElementById('error');
const errorCaption = document.getElementById('error-caption');
const errorText = document.getElementById('error-text');

let errorShown = false;
errorBox.addEventListener('close', () => {
  errorShown = false;
  post(ERROR_CLOSED);
});

export function openError(caption, text) {
  closeMenus();
  closeHelp();
  errorCaption.textContent = caption;
  errorText.textContent = text;
  errorShown = true;
  errorBox.showModal();
}

export const errorOpen = () => errorShown;

// ------------------------------------------------------- help on the keys

// The "?" beside the board opens a short list of the keys over the page, a
// modal dialog: while it is open the window and the tools behind it are
// inert (no press, focus or screen reader reaches them; what the game says
// is still heard) and Tab goes round inside it. Escape, its own button or a
// press anywhere else closes it, and the focus goes back to what had it.
const help = document.getElementById('help');
const helpButton = document.getElementById('help-button');
const behindHelp = document.getElementById('stage');
let focusBeforeHelp = null;

export function helpOpen() {
  return !help.hidden;
}

// Whether the element is part of the help, or the button that opens it.
export const inHelp = (element) => help.contains(element);

function openHelp() {
  closeMenus();
  focusBeforeHelp = document.activeElement;
  help.hidden = false;
  behindHelp.inert = true;
  helpButton.setAttribute('aria-expanded', 'true');
  help.focus();
}

export function closeHelp() {
  if (help.hidden)
    return;
  const back = focusBeforeHelp;
  focusBeforeHelp = null;
  const hadFocus = help.contains(document.activeElement);
  help.hidden = true;
  behindHelp.inert = false;
  helpButton.setAttribute('aria-expanded', 'false');
  if (hadFocus && back && back.isConnected)
    back.focus();
  if (help.contains(document.activeElement))
    document.activeElement.blur();
}

helpButton.addEventListener('click', () => (helpOpen() ? closeHelp() : openHelp()));
document.getElementById('help-close').addEventListener('click', closeHelp);
addEventListener('pointerdown', (event) => {
  if (helpOpen() && !help.contains(event.target) && !helpButton.contains(event.target)) {
    closeHelp();
    event.stopPropagation();
    event.preventDefault();
  }
}, true);

// The help's own buttons, in the order Tab goes through them.
const helpStops = [...help.querySelectorAll('button')];

export function helpKey(event) {
  if (event.key === 'Tab' && helpOpen() && !event.ctrlKey && !event.altKey && !event.metaKey) {
    event.preventDefault();
    const at = helpStops.indexOf(document.activeElement);
    const by = event.shiftKey ? -1 : 1;
    const next = at < 0 ? (by > 0 ? 0 : helpStops.length - 1) : (at + by + helpStops.length) % helpStops.length;
    helpStops[next].focus();
    return true;
  }
  if (event.key === 'Escape' && helpOpen()) {
    event.preventDefault();
    closeHelp();
    return true;
  }
  if (event.key === '?' && takes(event, '?')) {
    event.preventDefault();
    if (event.repeat)
      return true;
    if (helpOpen())
      closeHelp();
    else
      openHelp();
    return true;
  }
  return false;
}

// ------------------------------------------------------------------ the end

const endedNote = document.getElementById('ended');
const failedNote = document.getElementById('failed');
const failedText = document.getElementById('failed-text');
let failed = false;

function leave(shown) {
  state.stopped = true;
  closeMenus();
  closeHelp();
  windowBox.classList.remove('shown');
  windowBox.hidden = true;
  tools.hidden = true;
  splash.classList.add('gone');
  for (const note of [endedNote, failedNote])
    note.hidden = note !== shown;
}

// The program has ended as the player asked.
export function ended() {
  if (!state.stopped)
    leave(endedNote);
}

// Something keeps the game from starting or going on: the page says what
// (the first reason given), and offers to load it all afresh.
export function fail(text, error) {
  if (error)
    console.error('ピコタム:', text, error);
  if (failed)
    return;
  failed = true;
  if (errorBox.open)
    errorBox.close();
  failedText.textContent = text + '。';
  leave(failedNote);
  closeAudio(0);
  stopLoading();
  document.getElementById('retry').focus();
}

// Loads the site again afresh from the network, past every cache and the
// service worker's copy; offline, from the copy.
function loadAgain() {
  loadAfresh().then((going) => going || location.reload());
}

document.getElementById('retry').addEventListener('click', loadAgain);

// A word about something the game can do without (its sound): shown for a
// while at the foot of the page, never over the message of a failure.
const note = document.getElementById('note');
let noticeTimer = 0;
export function notice(text, error) {
  console.warn('ピコタム:', text, error || '');
  note.textContent = text;
  note.hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => { note.hidden = true; }, 10000);
}
