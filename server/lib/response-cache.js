'use strict';

// The answers of the app's story reads, kept ready to send: the JSON text and
// its gzip form, for each (caller's role, full URL), under the generation of
// the stored stories they were made from. A write anywhere moves the
// generation on (src/cache/generation.js), so an entry of an earlier one is
// never served again. Entries are evicted least recently used first when
// their bytes pass the budget.
//
// Only GET answers of /api/stories and /api/stories/ID are kept, only when
// they were 200, and only under the role of the caller the whole request
// pipeline authorised (src/middlewares/response-cache.js).

const zlib = require('zlib');
const { promisify } = require('util');

const gzip = promisify(zlib.gzip);

const CACHED_PATH = /^\/api\/stories(?:\/[1-9][0-9]{0,15})?$/;

// Requests that change nothing a story answer shows, although they are not
// reads: logins and the password flows.
const NOT_WRITES = new Set([
  '/api/auth/local',
  '/api/auth/forgot-password',
  '/api/auth/reset-password',
  '/admin/login',
  '/admin/renew-token',
  '/admin/forgot-password',
  '/admin/reset-password',
]);

const isCachedRead = (method, path) => method === 'GET' && CACHED_PATH.test(path);

// Whether a request may change what a story answer holds (stories, files,
// accounts, roles): anything but a read, a login or a password flow.
const isWrite = (method, path) =>
  method !== 'GET' && method !== 'HEAD' && method !== 'OPTIONS' && !NOT_WRITES.has(path);

// The cache's budget in bytes from VESK_RESPONSE_CACHE_MB (default 64);
// "0" or "off" turns the cache off (0).
function cacheBudget(value) {
  if (value === undefined || value === '') return 64 * 1024 * 1024;
  if (/^off$/i.test(value)) return 0;
  if (!/^[0-9]{1,6}$/.test(value)) {
    throw new Error(`VESK_RESPONSE_CACHE_MB must be a number of megabytes (0 or "off": no cache), not "${value}"`);
  }
  return Number(value) * 1024 * 1024;
}

async function makeEntry(body) {
  const json = Buffer.from(JSON.stringify(body));
  const gzipped = json.length >= 1024 ? await gzip(json, { level: 6 }) : null;
  return { json, gzip: gzipped, bytes: json.length + (gzipped ? gzipped.length : 0) };
}

class ResponseCache {
  constructor(maxBytes) {
    this.maxBytes = maxBytes;
    this.bytes = 0;
    this.generation = null;
    this.entries = new Map(); // key -> entry, in order of use
    this.pending = new Map(); // key -> promise of an entry (or null) being made
  }

  get enabled() {
    return this.maxBytes > 0;
  }

  // Drops everything when the generation moved on.
  at(generation) {
    const g = String(generation);
    if (g !== this.generation) {
      this.generation = g;
      this.entries.clear();
      this.pending.clear();
      this.bytes = 0;
    }
  }

  get(key) {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    this.entries.delete(key);
    this.entries.set(key, entry);
    return entry;
  }

  put(key, entry) {
    if (entry.bytes > this.maxBytes / 4) return;
    const old = this.entries.get(key);
    if (old) {
      this.bytes -= old.bytes;
      this.entries.delete(key);
    }
    this.entries.set(key, entry);
    this.bytes += entry.bytes;
    for (const [k, e] of this.entries) {
      if (this.bytes <= this.maxBytes) break;
      this.entries.delete(k);
      this.bytes -= e.bytes;
    }
  }

  // One answer made at a time per key: the first request of a key makes it,
  // those arriving meanwhile wait for it (a null result: each goes its own way).
  inFlight(key) {
    return this.pending.get(key);
  }

  making(key, promise) {
    const generation = this.generation;
    this.pending.set(key, promise);
    const done = () => {
      if (this.generation === generation && this.pending.get(key) === promise) this.pending.delete(key);
    };
    promise.then(done, done);
  }
}

module.exports = { ResponseCache, makeEntry, isCachedRead, isWrite, cacheBudget, CACHED_PATH };
