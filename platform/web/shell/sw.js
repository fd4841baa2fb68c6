// The service worker: keeps the whole site, so that after one visit the game
// starts and plays with no network. make_site.py writes in the build's
// version and each file's size and SHA-256: a new build is a new worker,
// which keeps a file only if its bytes are that build's. A host halfway
// through an upload, a cache in front of it holding old files, or a page
// of its own for a missing file fail the install: the old version keeps
// serving, and the next visit tries again.
'use strict';

const VERSION = '@VERSION@';
// name: [size, SHA-256 in base64], and for a gzipped file also the size and
// hash of what it unpacks to (a host may unpack it on the way).
const FILES = '@FILES@';

// Two copies of the game on one origin (at / and at /games/picotam/) share
// its caches: each keeps its own, named by its scope, and lets only its
// own old versions go.
const SCOPE = self.registration.scope;
const CACHE_PREFIX = `picotam ${SCOPE} `;
const CACHE = CACHE_PREFIX + VERSION;
const TYPES = {
  html: 'text/html; charset=utf-8', js: 'text/javascript', css: 'text/css', png: 'image/png',
  webmanifest: 'application/manifest+json', gz: 'application/gzip',
};
// The query of a page loading afresh from the network, past this worker
// (version.js).
const FRESH = 'fresh';

const address = (name) => new URL(name, self.location).href;
const PAGE = address('./');

// Why a file could not be kept.
class Mismatch extends Error {}   // the host has other bytes for it (or none)
class Unstorable extends Error {  // the browser will not store it
  constructor(error) {
    super(String(error && error.message || error));
    this.why = error && error.name === 'QuotaExceededError' ? 'quota' : 'refused';
  }
}

const storing = (promise) => promise.catch((error) => { throw new Unstorable(error); });

function base64(buffer) {
  let text = '';
  for (const byte of new Uint8Array(buffer))
    text += String.fromCharCode(byte);
  return btoa(text);
}

// The bytes of the answer if they are the file's (packed or, for a gzipped
// file, unpacked), or null.
async function checked(name, response) {
  if (!response || !response.ok)
    return null;
  const bytes = await response.arrayBuffer();
  const wanted = FILES[name];
  const sizes = [wanted[0], wanted[2]];
  if (!sizes.includes(bytes.byteLength))
    return null;
  const hash = base64(await crypto.subtle.digest('SHA-256', bytes));
  return hash === wanted[1] || hash === wanted[3] ? bytes : null;
}

// The file's bytes, checked, from wherever they are nearest: a cache of an
// older version of this copy, the browser's HTTP cache (the page has just
// loaded most files: no request at all, so a host that answers every
// revalidation in full sends nothing twice), and only then the network,
// past every cache on the way.
async function fetched(name) {
  for (const older of await olderCaches()) {
    const bytes = await checked(name, await older.match(address(name)));
    if (bytes)
      return bytes;
  }
  const addresses = name === 'index.html' ? [PAGE, address(name)] : [address(name)];
  for (const at of addresses) {
    const kept = await fetch(at, { cache: 'only-if-cached', mode: 'same-origin' }).catch(() => null);
    const bytes = await checked(name, kept);
    if (bytes)
      return bytes;
  }
  const bytes = await checked(name, await fetch(addresses[0], { cache: 'reload' }));
  if (!bytes)
    throw new Mismatch(`${name} on the host is not this version's`);
  return bytes;
}

async function olderCaches() {
  const names = (await caches.keys()).filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE);
  return Promise.all(names.map((name) => caches.open(name)));
}

// Puts into this version's cache every file it lacks; throws Mismatch or a
// network error (try again later) or Unstorable.
async function fill() {
  const cache = await storing(caches.open(CACHE));
  const held = new Set((await cache.keys()).map((request) => request.url));
  await Promise.all(Object.keys(FILES).filter((name) => !held.has(address(name))).map(async (name) => {
    const bytes = await fetched(name);
    const type = TYPES[name.slice(name.lastIndexOf('.') + 1)] || 'application/octet-stream';
    await storing(cache.put(address(name), new Response(bytes, { headers: { 'Content-Type': type } })));
  }));
}

// The pages of this copy of the game.
async function pages() {
  const all = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  return all.filter((client) => new URL('./', client.url).href === SCOPE);
}

// Fills the cache, and tells the pages when the browser will not keep the
// site: the game then starts only with a network.
async function keep() {
  try {
    await fill();
    return { kept: VERSION };
  } catch (error) {
    if (!(error instanceof Unstorable))
      throw error;
    await caches.delete(CACHE);
    for (const client of await pages())
      client.postMessage({ unkept: error.why });
    return { unkept: error.why };
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const done = await keep();
    if (!done.kept)
      throw new Error('the site cannot be stored');
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if ((name.startsWith(CACHE_PREFIX) && name !== CACHE) || await olderWorkersCache(name))
        await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// A cache of this copy kept by a worker from before caches were named by
// scope: 'picotam-' and the version, holding this copy's page.
async function olderWorkersCache(name) {
  return /^picotam-[0-9a-f]+$/.test(name) && Boolean(await (await caches.open(name)).match(PAGE));
}

// Each start of the page, once the game is on the screen: fill what the
// cache lacks (site data cleared, a store that failed), and say how it went.
self.addEventListener('message', (event) => {
  if (!event.data || event.data.check !== true || !event.source)
    return;
  event.waitUntil(keep().catch((error) => ({ later: String(error && error.message || error) }))
    .then((answer) => event.source.postMessage(answer)));
});

// Pages loading afresh (by their client's id): what they ask for goes to the
// network, as if there were no worker.
const fresh = new Set();

// The site's own files from the cache; anything else, and a file the cache
// lacks, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin)
    return;
  if (request.mode === 'navigate') {
    url.search = '';
    if (url.href !== PAGE && url.href !== address('index.html'))
      return;  // not this copy's page
    if (new URL(request.url).searchParams.has(FRESH)) {
      event.respondWith(fetch(request).then((response) => {
        fresh.add(event.resultingClientId);
        return response;
      }, () => fromCache('index.html', request)));
      return;
    }
    event.respondWith(fromCache('index.html', request));
    return;
  }
  // A page that asks past every cache (version.js), or one loading afresh.
  if (request.cache === 'reload' || request.cache === 'no-store' || fresh.has(event.clientId))
    return;
  url.search = '';
  const name = url.href.startsWith(PAGE) ? url.href.slice(PAGE.length) : null;
  if (!name || !Object.hasOwn(FILES, name))
    return;
  event.respondWith(fromCache(name, request));
});

async function fromCache(name, request) {
  const kept = await caches.open(CACHE).then((cache) => cache.match(address(name)), () => null);
  return kept || fetch(request);
}
