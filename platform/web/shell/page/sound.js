// The sound: an AudioWorklet (sound-output.js) asks for frames, the program
// mixes them; and the player's mute.
import { Module, state, isHidden, whenHidden } from './core.js';
import { fail, notice } from './dialogs.js';
import { takes } from './keytable.js';

// How far ahead of what is heard the program mixes: 60 ms.
const AHEAD = 0.06;
// The rate the program mixes at, named before any context exists (a context
// is made only later), and asked of each context made.
const RATE = 48000;

let wanted = false;   // the program has opened its output, and not closed it
let made = false;     // a context has been made (or refused) once
let audio = null;
let output = null;    // the AudioWorkletNode, once its module has loaded
let allowed = false;  // the player has pressed or typed: the output may run
let quiet = 0;        // frames of silence in a row
let resting = false;  // suspended for the silence, until the next sound
const waiting = [];   // the output's requests that came while the page was hidden

export const audioState = () => (audio ? audio.state : 'none');
export const isMuted = () => muted;

// Lets the output run if nothing holds it: the player has not pressed yet,
// the page is hidden, or it rests in a silence.
function runAudio() {
  const context = audio;
  if (context && allowed && !resting && !isHidden() && context.state === 'suspended') {
    context.resume().catch((error) => {
      if (context === audio && context.state !== 'closed')
        notice('ブラウザーが音の出力を動かしません。ゲームは音なしで遊べます。', error);
    });
  }
}

// A second of silence in a row lets the output rest: a running output keeps
// the machine busy even while it plays nothing.
function restIfQuiet(context, frames) {
  const sounding = Module.calledRun && Module._picotam_audio_sounding() !== 0;
  quiet = sounding ? 0 : quiet + frames;
  if (quiet >= context.sampleRate && context.state === 'running' && context === audio) {
    quiet = 0;
    resting = true;
    context.suspend().catch(() => {});
  }
}

// The output's thread (sound-output.js) asks for frames: the program mixes
// them here, and they go over as one batch. Muted, the mix goes on (a sound
// keeps its place) and silence goes over.
function startOutput(context) {
  const node = new AudioWorkletNode(context, 'picotam-output', {
    numberOfInputs: 0,
    outputChannelCount: [1],
    processorOptions: { ahead: Math.ceil(AHEAD * context.sampleRate / 128) * 128 },
  });
  // A request that comes while the page is hidden (asked for just before the
  // output stopped) waits until it is shown: nothing is mixed while nobody
  // listens, and nothing of the sound is skipped.
  const answer = (frames) => {
    if (isHidden()) {
      waiting.push(answer.bind(null, frames));
      return;
    }
    const batch = new Float32Array(frames);
    try {
      const at = Module.calledRun && !state.stopped ? Module._picotam_fill_audio(frames) : 0;
      if (at && !muted)
        batch.set(Module.HEAPF32.subarray(at >> 2, (at >> 2) + frames));
      restIfQuiet(context, frames);
    } catch (error) {
      batch.fill(0);
      fail('ピコタムが止まりました: 音を作る途中でエラーが起きました (' + String(error && error.message || error) + ')',
           error);
    }
    node.port.postMessage(batch, [batch.buffer]);
  };
  node.port.onmessage = ({ data: frames }) => answer(frames);
  node.connect(context.destination);
  output = node;
}

// The program opens its output at start-up and mixes at RATE from then
// on, but the context waits: the first one a browser makes holds up the
// page for as long as its audio service takes to start (a few hundred
// milliseconds in a fresh browser), and would play nothing before the
// player's first press anyway. It is made at the first press or key, or
// once the board is on the screen (preparedAudio), whichever comes first.
export function openAudio() {
  wanted = true;
  return RATE;
}

// Makes the context, once. A context made before the player's first press
// is suspended by the browser; the first press or key lets it run. The
// output's module loads meanwhile. A browser without AudioWorklet (or a
// page not served from a secure origin, where it is missing), or one that
// will not play at RATE, leaves the game silent, and says so.
function makeAudio() {
  if (!wanted || made)
    return;
  made = true;
  try {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      notice('このブラウザーでは音を出せません (Web Audio がありません)。ゲームは音なしで遊べます。');
      return;
    }
    const context = new Context({ sampleRate: RATE });
    if (!context.audioWorklet || context.sampleRate !== RATE) {
      context.close().catch(() => {});
      notice(context.audioWorklet ? '音の出力を開けませんでした。ゲームは音なしで遊べます。'
        : 'このページでは音を出せません (AudioWorklet が使えません)。ゲームは音なしで遊べます。');
      return;
    }
    audio = context;
    context.audioWorklet.addModule('sound-output.js').then(() => {
      if (context === audio)
        startOutput(context);
    }).catch((error) => {
      notice('音の出力を読み込めませんでした (sound-output.js)。ゲームは音なしで遊べます。', error);
      if (context === audio)
        closeAudio(0);
    });
  } catch (error) {
    notice('音の出力を開けませんでした。ゲームは音なしで遊べます。', error);
    audio = null;
  }
}

// The board is on the screen. Asking for the list of devices starts the
// browser's audio service without holding up the page; the context, made
// once the list has come, then opens in a few milliseconds.
export function preparedAudio() {
  const devices = navigator.mediaDevices;
  const listed = devices && typeof devices.enumerateDevices === 'function'
    ? devices.enumerateDevices().catch(() => {}) : Promise.resolve();
  listed.then(makeAudio);
}

function allowAudio() {
  allowed = true;
  makeAudio();
  runAudio();
}
addEventListener('pointerdown', allowAudio, true);
addEventListener('keydown', allowAudio, true);

// A sound starts. A rest asked for and not yet done is undone too: the
// context takes suspend and resume in the order they come.
export function wakeAudio() {
  quiet = 0;
  resting = false;
  runAudio();
}

// The page is hidden: what plays stops where it is, and goes on from there
// when the page is shown again.
whenHidden(() => {
  if (audio && audio.state === 'running')
    audio.suspend().catch(() => {});
}, () => {
  for (const next of waiting.splice(0))
    next();
  runAudio();
});

export function closeAudio(ms) {
  wanted = false;
  const [closing, node] = [audio, output];
  audio = null;
  output = null;
  if (!closing)
    return;
  setTimeout(() => {
    try {
      if (node)
        node.disconnect();
      closing.close().catch(() => {});
    } catch (error) {
      // gone already
    }
  }, ms);
}

// ----------------------------------------------------------------- mute

// A toggle: its name stays 音を消す, and aria-pressed says whether it is on.
// index.html's aria-pressed is the one place that says whether the page
// starts muted: the button shows it from the first paint, and the sound
// follows it.
const muteButton = document.getElementById('mute');
// The player's mute: the game plays on, unheard.
let muted = muteButton.getAttribute('aria-pressed') === 'true';

function setMuted(on) {
  muted = on;
  muteButton.setAttribute('aria-pressed', String(on));
}

muteButton.addEventListener('click', () => setMuted(!muted));
addEventListener('keydown', (event) => {
  if ((event.key === 'm' || event.key === 'M') && !event.repeat && takes(event, 'M'))
    setMuted(!muted);
});
