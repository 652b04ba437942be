'use strict';

// The web app's files, read from one folder: the file a request path names
// (never one outside the folder, a hidden one, or one a link leads out of),
// its type, a strong ETag of its bytes, and its gzip and brotli forms. A
// precompressed sibling (name.br, name.gz, at least as new as the file) is
// used as it is; otherwise the compressed form is made on first request and
// kept in memory with the file until the file changes.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { promisify } = require('util');
const zlib = require('zlib');

const brotli = promisify(zlib.brotliCompress);
const gzip = promisify(zlib.gzip);

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.bin': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.ttc': 'font/collection',
  '.woff2': 'font/woff2',
};
// Worth compressing: texts, the wasm module, packed data, uncompressed fonts.
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.json', '.map', '.webmanifest', '.wasm', '.data',
  '.bin', '.txt', '.svg', '.ttf', '.otf', '.ttc', '.ico']);
const MIN_COMPRESS = 512;

// A name with a content hash in it (vesk.3f9a0c1b.wasm, chunk-5d41402abc4b.js)
// never changes its bytes: cached for good.
const HASHED = /[.-][0-9a-f]{8,}\.[A-Za-z0-9]+$/;

const typeOf = (name) => TYPES[path.extname(name).toLowerCase()] || 'application/octet-stream';
const isHashed = (name) => HASHED.test(path.basename(name));
const etagOf = (bytes, suffix = '') =>
  `"${crypto.createHash('sha256').update(bytes).digest('base64url').slice(0, 32)}${suffix}"`;

// The encoding to answer with for an Accept-Encoding header: br, gzip or
// null (identity), by the client's q-values, brotli first on a tie.
function chooseEncoding(header) {
  if (!header) return null;
  const q = {};
  for (const part of String(header).split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const qParam = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    const value = qParam ? Number(qParam.slice(2)) : 1;
    if (name) q[name] = Number.isFinite(value) ? value : 0;
  }
  const weight = (name) => (name in q ? q[name] : '*' in q ? q['*'] : 0);
  const br = weight('br');
  const gz = weight('gzip');
  if (br > 0 && br >= gz) return 'br';
  if (gz > 0) return 'gzip';
  return null;
}

class StaticFiles {
  constructor(root) {
    this.root = path.resolve(root);
    this.cache = new Map();
  }

  // True when the folder holds a built app (its index.html).
  built() {
    try {
      return fs.statSync(path.join(this.root, 'index.html')).isFile();
    } catch {
      return false;
    }
  }

  // The file for a path below /app/ ("" is index.html), or null. `relative`
  // is still percent-encoded.
  resolve(relative) {
    let decoded;
    try {
      decoded = decodeURIComponent(relative);
    } catch {
      return null;
    }
    if (decoded === '' || decoded.endsWith('/')) decoded += 'index.html';
    if (decoded.includes('\0') || decoded.includes('\\')) return null;
    const segments = decoded.split('/');
    if (segments.some((s) => s === '' || s.startsWith('.'))) return null;
    if (/\.(br|gz)$/.test(decoded)) return null;
    const file = path.join(this.root, ...segments);
    let real;
    let rootReal;
    try {
      real = fs.realpathSync(file);
      rootReal = fs.realpathSync(this.root);
    } catch {
      return null;
    }
    if (!real.startsWith(rootReal + path.sep)) return null;
    let stat;
    try {
      stat = fs.statSync(real);
    } catch {
      return null;
    }
    return stat.isFile() ? { file: real, name: decoded, stat } : null;
  }

  // { body, etag, encoding } of a resolved file in the encoding asked for
  // (null: as it is), the identity form when compressing gains nothing.
  async read(found, encoding) {
    const { file, stat } = found;
    let entry = this.cache.get(file);
    if (!entry || entry.mtimeMs !== stat.mtimeMs || entry.size !== stat.size) {
      const body = await fs.promises.readFile(file);
      entry = { mtimeMs: stat.mtimeMs, size: stat.size, body, etag: etagOf(body), variants: new Map() };
      this.cache.set(file, entry);
    }
    const ext = path.extname(file).toLowerCase();
    if (!encoding || !COMPRESSIBLE.has(ext) || entry.body.length < MIN_COMPRESS) {
      return { body: entry.body, etag: entry.etag, encoding: null };
    }
    if (!entry.variants.has(encoding)) {
      entry.variants.set(encoding, this.compress(file, stat, entry.body, encoding).catch(() => null));
    }
    const packed = await entry.variants.get(encoding);
    if (!packed || packed.length >= entry.body.length) return { body: entry.body, etag: entry.etag, encoding: null };
    return { body: packed, etag: `${entry.etag.slice(0, -1)}-${encoding}"`, encoding };
  }

  async compress(file, stat, body, encoding) {
    const sibling = `${file}.${encoding === 'br' ? 'br' : 'gz'}`;
    try {
      const packedStat = await fs.promises.stat(sibling);
      if (packedStat.isFile() && packedStat.mtimeMs >= stat.mtimeMs) return await fs.promises.readFile(sibling);
    } catch {
      // no precompressed form: made here
    }
    if (encoding === 'br') {
      return brotli(body, {
        params: {
          [zlib.constants.BROTLI_PARAM_QUALITY]: body.length > 1 << 20 ? 6 : 9,
          [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length,
        },
      });
    }
    return gzip(body, { level: 7 });
  }
}

module.exports = { StaticFiles, chooseEncoding, typeOf, isHashed, etagOf };
