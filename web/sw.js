// The web app's service worker (scope /app/). It keeps:
// - the app's files, stored at install (the list web/stage.mjs writes below)
//   and answered from the store; a new build is a new list, so a new worker
//   installs it beside the old one and takes over once it has it all;
// - the page's settings (config.json) and the story server's answers
//   (/api/stories GETs): from the network first, the last answer kept for
//   when the network fails or does not answer in time; a story list asked
//   for with other parameters (the visitor moved) falls back to the last list;
// - the app's shared-account sign-in, so the kept stories can be asked for
//   offline (the account is public: its password ships with every app);
// - story pictures (/uploads/): from the store first, bounded;
// - the fallback fonts (fonts/, content-hashed names), each stored the first
//   time the page fetches it and answered from the store after that;
// - the map tiles seen (the tile service of config.json): answered from the
//   store while a fresh copy is fetched behind it, bounded.
// Each answer served from the store because the network failed is told to
// the page (a "vesk-network" message), which shows its offline line.

/* global self, caches, clients */
'use strict';

// Written by web/stage.mjs when the build is put together.
const VERSION = '@VERSION@';
const PRECACHE = /* @PRECACHE@ */ [];

const APP_CACHE = `vesk-app-${VERSION}`;
const DATA_CACHE = 'vesk-data';
const MEDIA_CACHE = 'vesk-media';
const TILE_CACHE = 'vesk-tiles';
const FONT_CACHE = 'vesk-fonts';
const KEEP = new Set([APP_CACHE, DATA_CACHE, MEDIA_CACHE, TILE_CACHE, FONT_CACHE]);
const LIMITS = { [DATA_CACHE]: 60, [MEDIA_CACHE]: 300, [TILE_CACHE]: 600 };
// A network answer slower than this gives way to the kept one, if any.
const NETWORK_WAIT_MS = 8000;

const SCOPE = new URL(self.registration.scope);
const CONFIG_URL = new URL('config.json', SCOPE).href;
const LAST_LIST_KEY = new URL('__kept/last-story-list', SCOPE).href;
const LAST_LOGIN_KEY = new URL('__kept/last-sign-in', SCOPE).href;

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(APP_CACHE);
      // Every file as the server has it now: revalidated against the browser's
      // HTTP cache (the page has just loaded them: no second download), all or nothing.
      await cache.addAll(PRECACHE.map((url) => new Request(new URL(url, SCOPE), { cache: 'no-cache' })));
      await self.skipWaiting();
    })()
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith('vesk-') && !KEEP.has(name)) await caches.delete(name);
      }
      await self.clients.claim();
      // The settings the open page fetched before this worker was there.
      await keptConfig();
    })()
  );
});

async function tell(clientId, ok, url) {
  const targets = clientId ? [await clients.get(clientId)] : await clients.matchAll({ type: 'window' });
  for (const client of targets) if (client) client.postMessage({ type: 'vesk-network', ok, url });
}

// Drops the oldest entries of a cache beyond its limit.
async function trim(name) {
  const cache = await caches.open(name);
  const keys = await cache.keys();
  for (const request of keys.slice(0, Math.max(0, keys.length - LIMITS[name]))) await cache.delete(request);
}

async function put(name, key, response) {
  const cache = await caches.open(name);
  await cache.delete(key);
  await cache.put(key, response);
  if (LIMITS[name]) await trim(name);
}

// The network's answer (kept when it is good), else the kept one.
async function networkFirst(event, cacheName, fallbackKeys) {
  const { request } = event;
  // A good answer is kept before the page gets it (these answers are small),
  // so what the page does next (the sign-in reads the kept config.json)
  // finds it.
  const network = fetch(request).then(async (response) => {
    if (response.ok) {
      const copy = response.clone();
      await put(cacheName, request, copy.clone());
      for (const key of fallbackKeys) await put(cacheName, key, copy.clone());
    }
    return response;
  });
  const kept = async () => {
    const cache = await caches.open(cacheName);
    for (const key of [request, ...fallbackKeys]) {
      const hit = await cache.match(key);
      if (hit) return hit;
    }
    return null;
  };
  let timer;
  const slow = new Promise((resolve) => {
    timer = setTimeout(resolve, NETWORK_WAIT_MS, 'slow');
  });
  try {
    const first = await Promise.race([network, slow]);
    if (first !== 'slow') {
      event.waitUntil(tell(event.clientId, true, request.url));
      return first;
    }
    const hit = await kept();
    if (hit) {
      event.waitUntil(tell(event.clientId, false, request.url));
      return hit;
    }
    return await network;
  } catch (err) {
    const hit = await kept();
    event.waitUntil(tell(event.clientId, false, request.url));
    if (hit) return hit;
    throw err;
  } finally {
    clearTimeout(timer);
  }
}

async function cacheFirst(event, cacheName) {
  const hit = await caches.match(event.request, { cacheName });
  if (hit) return hit;
  const response = await fetch(event.request);
  if (response.ok) event.waitUntil(put(cacheName, event.request, response.clone()));
  return response;
}

async function staleWhileRevalidate(event, cacheName) {
  const hit = await caches.match(event.request, { cacheName });
  const fresh = fetch(event.request).then((response) => {
    if (response.ok) event.waitUntil(put(cacheName, event.request, response.clone()));
    return response;
  });
  if (hit) {
    event.waitUntil(fresh.catch(() => {}));
    return hit;
  }
  return fresh;
}

// The app's own sign-in (the shared public account of config.json) is kept;
// any other account's never is.
async function signIn(event) {
  const body = await event.request.clone().text();
  let identifier = null;
  try {
    identifier = JSON.parse(body).identifier;
  } catch {
    identifier = new URLSearchParams(body).get('identifier');
  }
  const config = await keptConfig();
  const shared = config ? (await config.json().catch(() => ({}))).story_username : null;
  const mayKeep = Boolean(shared) && identifier === shared;
  try {
    const response = await fetch(event.request);
    if (mayKeep && response.ok) await put(DATA_CACHE, LAST_LOGIN_KEY, response.clone());
    return response;
  } catch (err) {
    const hit = mayKeep ? await caches.match(LAST_LOGIN_KEY, { cacheName: DATA_CACHE }) : null;
    event.waitUntil(tell(event.clientId, false, event.request.url));
    if (hit) return hit;
    throw err;
  }
}

// The page's settings as kept; on a first visit the page fetched them before
// this worker was in control, so they are fetched (and kept) here once.
async function keptConfig() {
  const kept = await caches.match(CONFIG_URL, { cacheName: DATA_CACHE });
  if (kept) return kept;
  try {
    const response = await fetch(CONFIG_URL, { cache: 'no-cache' });
    if (!response.ok) return null;
    await put(DATA_CACHE, CONFIG_URL, response.clone());
    return response;
  } catch {
    return null;
  }
}

// The tile service's URL template, from the kept config.json, as a pattern
// (not remembered while there are no settings to read it from).
let tilePattern;
async function tileMatcher() {
  if (tilePattern !== undefined) return tilePattern;
  const config = await keptConfig();
  if (!config) return null;
  const template = (await config.json().catch(() => ({}))).map_tile_url;
  tilePattern = null;
  if (template) {
    const escaped = template.replace(/[.*+?^${}()|[\]\\]/g, (c) => `\\${c}`);
    tilePattern = new RegExp(`^${escaped.replace(/\\\{[zxy]\\\}/g, '\\d+')}(\\?.*)?$`);
  }
  return tilePattern;
}

self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'vesk-config-changed') tilePattern = undefined;
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  const sameOrigin = url.origin === SCOPE.origin;

  if (sameOrigin && request.method === 'POST' && url.pathname === '/api/auth/local') {
    event.respondWith(signIn(event));
    return;
  }
  if (request.method !== 'GET') return;

  if (sameOrigin) {
    if (url.href === CONFIG_URL) {
      tilePattern = undefined;
      event.respondWith(networkFirst(event, DATA_CACHE, []));
      return;
    }
    if (url.pathname === '/api/stories' || url.pathname.startsWith('/api/stories/')) {
      const isList = url.pathname === '/api/stories';
      event.respondWith(networkFirst(event, DATA_CACHE, isList ? [LAST_LIST_KEY] : []));
      return;
    }
    if (url.pathname.startsWith('/uploads/')) {
      event.respondWith(cacheFirst(event, MEDIA_CACHE));
      return;
    }
    if (url.pathname.startsWith(`${SCOPE.pathname}fonts/`)) {
      event.respondWith(cacheFirst(event, FONT_CACHE));
      return;
    }
    if (url.pathname.startsWith(SCOPE.pathname)) {
      // The app's files; the page itself also under its folder's address.
      event.respondWith(
        (async () => {
          const key = url.pathname === SCOPE.pathname ? new URL('index.html', SCOPE).href : url.href.split('?')[0];
          const hit = await caches.match(key, { cacheName: APP_CACHE });
          if (hit) return hit;
          try {
            return await fetch(request);
          } catch (err) {
            if (request.mode === 'navigate') {
              const page = await caches.match(new URL('index.html', SCOPE).href, { cacheName: APP_CACHE });
              if (page) return page;
            }
            throw err;
          }
        })()
      );
      return;
    }
    return;
  }

  event.respondWith(
    (async () => {
      const pattern = await tileMatcher();
      if (pattern && pattern.test(request.url)) return staleWhileRevalidate(event, TILE_CACHE);
      return fetch(request);
    })()
  );
});
