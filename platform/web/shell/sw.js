// The service worker: keeps the whole site, so that after one visit the game
// starts and plays with no network. make_site.py writes in the site's
// version (a hash of every other file) and its files: a new build is a new
// worker, which fetches the new files, takes over, and lets the old ones go.
'use strict';

const VERSION = 'picotam-@VERSION@';
const FILES = '@FILES@';

// The files come through the browser's cache where they are still good (the
// page has just loaded most of them): a conditional request each, not the
// bytes again.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(VERSION);
    await cache.addAll(['./', ...FILES].map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== VERSION && name.startsWith('picotam-'))
        await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The site's own files from the cache, anything else (and a file the cache
// lacks) from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith((async () => {
    const cache = await caches.open(VERSION);
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    return kept || fetch(request);
  })());
});
