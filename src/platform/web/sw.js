// The page's service worker: keeps this build's files in one cache named by its version, answers from it first
// (so a second visit and a visit offline need no network), and drops the caches of former builds.
'use strict';
const VERSION = '@BRAKMOOR_VERSION@';
const CACHE = `brakmoor-${VERSION}`;
// What every visit needs; each asset file joins when it is first fetched.
const CORE = ['./', 'index.js', 'index.wasm', 'index.data', 'page.js', 'manifest.webmanifest', 'icons/icon-192.png',
  'icons/icon-512.png', 'assets/files.json'];

const inScope = (url) => url.origin === self.location.origin && url.pathname.startsWith(new URL('./', self.location).pathname);

// Files of a former build whose content is unchanged (the same hash in both file indexes) are carried over.
async function carryOver(cache) {
  let fresh;
  try {
    fresh = (await (await cache.match('assets/files.json')).json()).files;
  } catch {
    return;
  }
  for (const name of await caches.keys()) {
    if (name === CACHE || !name.startsWith('brakmoor-')) continue;
    const old = await caches.open(name);
    let before;
    try {
      before = (await (await old.match('assets/files.json')).json()).files;
    } catch {
      continue;
    }
    for (const [rel, entry] of Object.entries(fresh)) {
      if (!before[rel] || before[rel].hash !== entry.hash) continue;
      const address = `assets/${rel.split('/').map(encodeURIComponent).join('/')}`;
      if (await cache.match(address)) continue;
      const kept = await old.match(address);
      if (kept) await cache.put(address, kept);
    }
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Asked of the server again (a validated copy costs no body), not taken from a stale browser cache.
    await cache.addAll(CORE.map((u) => new Request(u, { cache: 'no-cache' })));
    await carryOver(cache);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== CACHE && name.startsWith('brakmoor-')) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

async function fromCacheFirst(request) {
  const cache = await caches.open(CACHE);
  const url = new URL(request.url);
  // The page itself, whatever its address asks (?map=2), is the one cached page.
  const hit = request.mode === 'navigate' ? await cache.match('./') : await cache.match(request, { ignoreSearch: true });
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok && response.status === 200 && inScope(url) && request.mode !== 'navigate') {
    await cache.put(request, response.clone());
  }
  return response;
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || !inScope(url) || url.pathname.endsWith('/sw.js')) return;
  event.respondWith(fromCacheFirst(event.request));
});

// The page names files it fetched before this worker took charge of it; they join the cache.
self.addEventListener('message', (event) => {
  const wanted = event.data && Array.isArray(event.data.brakmoorKeep) ? event.data.brakmoorKeep : [];
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const address of wanted) {
      if (typeof address !== 'string') continue;
      const url = new URL(address, self.location);
      if (!inScope(url) || (await cache.match(url))) continue;
      try {
        const response = await fetch(url);
        if (response.ok && response.status === 200) await cache.put(url, response);
      } catch {
        // offline now: the file joins the next time it is fetched
      }
    }
  })());
});
