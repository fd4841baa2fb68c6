// Loading: the page fetches the program (picotam.wasm.gz) and its pictures
// and sounds (picotam.data.gz, one archive) itself, gzipped whatever the
// host does, and unpacks them with the browser's DecompressionStream.
// Whatever keeps the game from starting ends in a message that says what,
// with a button to try again. The bar counts the bytes against the sizes
// the build wrote in (version.js), whatever length the host sends; a
// download that will take long is said, with the time it will take.
import { Module, nextTask } from './core.js';
import { fail, setProgress, notice, showSlow } from './dialogs.js';
import { dataFiles } from './files.js';
import { VERSION, FILES, fresh, loadAfresh, versionsDiffer, pageCssRoot } from './version.js';

// How long a download may go without a byte before the page gives up on
// it: generous, for a slow line; a test may set a shorter one.
const STALL_SECONDS = Number(window.picotamStallSeconds) || 30;
// A load that the rate so far says will take longer than this is said to
// be slow, with the time it will take; the rate is of the last few seconds,
// measured once the load has gone on for a few.
const SLOW_SECONDS = 20;
const RATE_SECONDS = 4;
// What the archive of pictures and sounds starts with, unpacked
// (platform/web/make_site.py writes it).
const DATA_MAGIC = [...'PCTMDATA'].map((c) => c.charCodeAt(0));
// The downloads go on to their unpacking in pieces of at most this many
// bytes, each in a task of its own, however much the network hands over
// at once: unpacking a piece (and compiling what it holds) takes a
// millisecond or so, and the page draws and takes input between them.
const PIECE = 16 * 1024;

class LoadError extends Error {}
// A file that is not the one this page's version has (another build's, or
// cut off or broken on the way): the page loads afresh once.
class NotThisVersion extends LoadError {}

// The files still on their way, by name.
const loading = new Set();
// Why a file's stream failed, by file name, for those who read it through
// something that keeps no reason (the WebAssembly compiler).
const failures = new Map();
const controllers = new Set();
const started = performance.now();
let lastProgress = started;
let watchdog = 0;
// Bytes received in all, and the whole of the load, for the bar.
let received = 0;
const total = Object.values(FILES).reduce((sum, [size]) => sum + size, 0);
// [when, bytes received by then] over the last RATE_SECONDS: the rate.
const receivedBy = [];

function progressed(bytes) {
  lastProgress = performance.now();
  received += bytes;
  setProgress(received / total);
}

export function stopLoading() {
  clearInterval(watchdog);
  showSlow(null);
  for (const controller of controllers)
    controller.abort();
  controllers.clear();
}

function loaded(name) {
  loading.delete(name);
  if (loading.size === 0) {
    clearInterval(watchdog);
    setProgress(null);
    showSlow(null);
  }
}

// A file of the site as it comes, unpacked on the way if it is gzipped:
// a stream of its bytes, which the caller reads (the program is compiled
// and the archive unpacked while the rest is still coming). A stream that
// fails says why in its error, a LoadError: the file did not come, or it
// is not what it should be.
async function download(name) {
  loading.add(name);
  const [size, hash, unpackedSize, unpackedHash] = FILES[name];
  const controller = new AbortController();
  controllers.add(controller);
  const lost = () => new LoadError(`${name} が届きませんでした (通信が途切れました)`);
  let response;
  try {
    // A page loaded afresh asks the host, past every cache (the preloads of
    // index.html, the browser's cache's, go unused).
    response = await fetch(name, { signal: controller.signal, cache: fresh ? 'no-cache' : 'default' });
  } catch (error) {
    controllers.delete(controller);
    throw lost();
  }
  if (!response.ok) {
    controllers.delete(controller);
    throw new LoadError(`${name} が届きませんでした (HTTP ${response.status}`
                        + (response.statusText ? ' ' + response.statusText : '') + ')');
  }
  const reader = response.body.getReader();
  // The first bytes tell whether it still needs unpacking: a host that
  // took the compression off on the way (Content-Encoding) hands it over
  // unpacked already, more bytes than the file has; the bar counts them in
  // the file's own measure.
  let first = new Uint8Array(0);
  let done = false;
  let unpacked = null;
  let counted = 0;
  const chunks = [];  // every byte as it came, checked once all are in
  const take = async () => {
    let chunk;
    try {
      chunk = await reader.read();
    } catch (error) {
      controllers.delete(controller);
      failures.set(name, lost());
      throw failures.get(name);
    }
    if (chunk.done) {
      controllers.delete(controller);
      await checkVersion(name, chunks, unpacked ? unpackedSize : size, unpacked ? unpackedHash : hash);
      return null;
    }
    if (unpacked === null && chunk.value.length > 0)
      unpacked = chunk.value[0] !== 0x1f;  // gzip's first byte; neither unpacked file starts so
    chunks.push(chunk.value);
    const bytes = Math.min(size - counted, unpacked ? chunk.value.length * size / unpackedSize : chunk.value.length);
    counted += bytes;
    progressed(bytes);
    return chunk.value;
  };
  while (first.length < 2 && !done) {
    const chunk = await take();
    if (chunk === null)
      done = true;
    else
      first = first.length ? join([first, chunk]) : chunk;
  }
  let left = first;  // come and not yet handed on
  const coming = new ReadableStream({
    async pull(out) {
      if (left.length === 0 && !done) {
        const chunk = await take();
        if (chunk === null)
          done = true;
        else
          left = chunk;
      }
      if (left.length === 0) {
        out.close();
        return;
      }
      await nextTask();
      out.enqueue(left.subarray(0, PIECE));
      left = left.subarray(PIECE);
    },
    cancel: (reason) => reader.cancel(reason),
  });
  if (!startsWith(first, [0x1f, 0x8b]))
    return coming;
  return coming.pipeThrough(new DecompressionStream('gzip'));
}

// Why a file could not be read whole: it did not come, or it is broken
// (cut off, or not what it should be).
function brokenOrLost(name, error) {
  return failures.get(name)
      || new LoadError(`${name} が壊れています (途中で切れているか、中身が違います: ${error && error.message || error})`);
}

// Throws NotThisVersion unless the bytes are the file of this page's
// version (where the browser can hash, by their hash; by their size
// everywhere).
async function checkVersion(name, chunks, size, hash) {
  const bytes = join(chunks);
  let same = bytes.length === size;
  if (same && typeof crypto === 'object' && crypto.subtle)
    same = base64(await crypto.subtle.digest('SHA-256', bytes)) === hash;
  if (!same) {
    failures.set(name, new NotThisVersion(`${name} が壊れています (このページの版のものではありません: `
                                          + '途中で切れているか、中身が違います)'));
    throw failures.get(name);
  }
}

function base64(buffer) {
  let text = '';
  for (const byte of new Uint8Array(buffer))
    text += String.fromCharCode(byte);
  return btoa(text);
}

function join(chunks) {
  const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

// A whole file, unpacked, as bytes.
async function whole(name, stream, magic) {
  const reader = stream.getReader();
  const chunks = [];
  for (;;) {
    let chunk;
    try {
      chunk = await reader.read();
    } catch (error) {
      throw brokenOrLost(name, error);
    }
    if (chunk.done)
      break;
    chunks.push(chunk.value);
  }
  const bytes = join(chunks);
  if (!startsWith(bytes, magic))
    throw new LoadError(`${name} が壊れています (中身が違います)`);
  return bytes;
}

function startsWith(bytes, magic) {
  return bytes.length >= magic.length && magic.every((byte, i) => bytes[i] === byte);
}

// The pictures and sounds in the archive: 'PCTMDATA', then for each file
// its name's length (2 bytes), its name, its size (4 bytes) and its bytes,
// numbers little-endian. Names are plain file names, nothing else.
function archiveFiles(name, bytes) {
  const broken = () => new LoadError(`${name} が壊れています (中身が途中で終わっています)`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const text = new TextDecoder('utf-8', { fatal: true });
  const files = [];
  let at = DATA_MAGIC.length;
  while (at < bytes.length) {
    if (at + 2 > bytes.length)
      throw broken();
    const length = view.getUint16(at, true);
    if (at + 2 + length + 4 > bytes.length)
      throw broken();
    let file;
    try {
      file = text.decode(bytes.subarray(at + 2, at + 2 + length));
    } catch (error) {
      throw broken();
    }
    const size = view.getUint32(at + 2 + length, true);
    at += 2 + length + 4;
    if (at + size > bytes.length || !/^[A-Za-z0-9_-][A-Za-z0-9._-]*$/.test(file))
      throw broken();
    files.push([file, bytes.subarray(at, at + size)]);
    at += size;
  }
  if (files.length === 0)
    throw broken();
  return files;
}

// A file of another version has the site loaded once afresh from the
// network (a page loaded afresh says what it found); what fails after it,
// the other downloads stopped, goes unsaid.
let afresh = false;
function loadFailed(error) {
  if (afresh)
    return;
  if (error instanceof NotThisVersion && !fresh) {
    afresh = true;
    stopLoading();
    loadAfresh().then((going) => going || fail('ピコタムを読み込めませんでした: ' + error.message, error));
    return;
  }
  if (error instanceof LoadError)
    fail('ピコタムを読み込めませんでした: ' + error.message, error);
  else
    fail('ピコタムを読み込めませんでした (' + String(error && error.message || error) + ')', error);
}

// What keeps the game from loading here at all, if anything.
function cannotLoad() {
  if (location.protocol === 'file:')
    return 'ピコタムはウェブサーバーから開いてください。ファイルとして開いたページ (file://) には、'
        + 'ゲームのファイルを読み込むことが許されていません (README の「ウェブで遊ぶ」を参照)';
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
    return 'このブラウザーでは WebAssembly が使えないため、ピコタムを動かせません';
  if (typeof fetch !== 'function' || typeof DecompressionStream !== 'function')
    return 'このブラウザーは古いため、ピコタムを読み込めません (fetch と DecompressionStream が要ります)';
  if (!pageCssRoot())
    return 'ピコタムを読み込めませんでした: page.css が届きませんでした';
  return null;
}

// Fetches the program, its pictures and sounds and its script side by
// side; the program starts once all three are in. Each is asked for in a
// task of its own (the page has asked the browser to fetch them already:
// index.html's preloads).
export async function load() {
  const problem = cannotLoad();
  if (problem) {
    fail(problem);
    return;
  }
  setProgress(0);
  // The program compiles as it comes; the archive unpacks as it comes.
  const wasm = download('picotam.wasm.gz').then((stream) => WebAssembly.compileStreaming(
    new Response(stream, { headers: { 'Content-Type': 'application/wasm' } })).catch((error) => {
    throw brokenOrLost('picotam.wasm.gz', error);
  }));
  await nextTask();
  const data = download('picotam.data.gz')
    .then((stream) => whole('picotam.data.gz', stream, DATA_MAGIC))
    .then((bytes) => archiveFiles('picotam.data.gz', bytes));
  wasm.then(() => loaded('picotam.wasm.gz'), loadFailed);
  data.then(() => loaded('picotam.data.gz'), loadFailed);

  // Each step of the start is a task of its own: the program's script
  // makes its runtime, the program is instantiated, its files are written,
  // and it starts (and goes on in slices of its own, platform/web).
  Module.instantiateWasm = (imports, receive) => {
    wasm.then((module) => WebAssembly.instantiate(module, imports).then(async (instance) => {
      await nextTask();
      receive(instance, module);
    })).catch(loadFailed);
    return {};
  };
  // The pictures and sounds are the program's before it starts, where it
  // reads them by name (files.js).
  Module.preRun = [].concat(Module.preRun || [], () => {
    Module.addRunDependency('picotam-data');
    data.then(async (files) => {
      for (const [name, bytes] of files)
        dataFiles.set(name, bytes);
      await nextTask();
      Module.removeRunDependency('picotam-data');
    }).catch(loadFailed);
  });

  await nextTask();
  // The program's script defines its runtime's maker, picotamProgram
  // (Emscripten's MODULARIZE): it runs on the page's Module. Whatever
  // stops it once it runs is told through Module.onAbort.
  loading.add('picotam.js');
  const script = document.createElement('script');
  script.src = 'picotam.js';
  script.addEventListener('load', () => {
    progressed(FILES['picotam.js'][0]);
    loaded('picotam.js');
    nextTask().then(() => {
      if (typeof window.picotamProgram !== 'function')
        throw new LoadError('picotam.js が壊れています (中身が違います)');
      if (window.picotamProgram.version !== VERSION)
        throw new NotThisVersion(versionsDiffer('picotam.js'));
      window.picotamProgram(Module).catch(() => {});
    }).catch(loadFailed);
  });
  script.addEventListener('error', () => fail('ピコタムを読み込めませんでした: picotam.js が届きませんでした'));
  document.body.appendChild(script);

  // A download that stops coming: after STALL_SECONDS without a byte, the
  // page says which file it waits for. One that comes slowly is said.
  watchdog = setInterval(() => {
    const now = performance.now();
    if (loading.size > 0 && now - lastProgress > STALL_SECONDS * 1000) {
      fail(`ピコタムを読み込めませんでした: ${[...loading.keys()][0]} が ${STALL_SECONDS} 秒のあいだ届きません`
           + ' (サーバーかネットワークが止まっています)');
      return;
    }
    receivedBy.push([now, received]);
    while (now - receivedBy[0][0] > RATE_SECONDS * 1000)
      receivedBy.shift();
    if (now - started < RATE_SECONDS * 1000)
      return;
    const [then, before] = receivedBy[0];
    const rate = (received - before) / (now - then) * 1000;
    const left = rate > 0 ? (total - received) / rate : Infinity;
    showSlow((now - started) / 1000 + left > SLOW_SECONDS ? left : null);
  }, 1000);
}

// Once the game is on the screen, a service worker keeps the site for the
// next visit, with or without a network (sw.js); at every start it fills
// what its copy lacks. Where the browser will not store the site, the page
// says so once, without a dialog: the game will not start offline. A page
// loaded afresh has the worker look for a new version at once.
let unkeptSaid = false;
function unkept(why, error) {
  if (unkeptSaid)
    return;
  unkeptSaid = true;
  notice('ピコタムをこのブラウザーに保存できませんでした ('
         + (why === 'quota' ? '保存できる容量が足りません' : 'ブラウザーが保存を許していません')
         + ')。ネットワークにつながっていないときは起動しません。', error);
}

export function keepForOffline() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol))
    return;
  const workers = navigator.serviceWorker;
  workers.addEventListener('message', (event) => {
    if (event.data && event.data.unkept)
      unkept(event.data.unkept);
  });
  workers.startMessages();
  workers.register('sw.js').then((registration) => {
    if (registration.active)
      registration.active.postMessage({ check: true });
    return fresh ? registration.update() : null;
  }).catch((error) => {
    if (error && error.name === 'SecurityError')
      unkept('refused', error);
    else
      console.warn('ピコタム: the site is not kept for offline play:', error);
  });
}
