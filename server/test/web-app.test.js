'use strict';

// The web app's middleware (src/middlewares/web-app.js) on a bare Koa server:
// which file a path reaches, its headers (type, caching, isolation, policy),
// its encodings, /app/config.json's values, and the folder without a build.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const Koa = require('koa');
const webApp = require('../src/middlewares/web-app');

const quietStrapi = { log: { info() {}, warn() {}, error() {} } };

// GET (or another method) with raw bytes back: no transparent decompression.
function request(base, target, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const { hostname, port } = new URL(base);
    // The path as written: a URL object would resolve its dot segments.
    const req = http.request({ hostname, port, path: target, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

async function serve(appDirectory, env) {
  const saved = {};
  for (const [k, v] of Object.entries(env)) {
    saved[k] = process.env[k];
    if (v === undefined) delete process.env[k];
    else process.env[k] = v;
  }
  const koa = new Koa();
  try {
    koa.use(webApp({ dir: appDirectory }, { strapi: quietStrapi }));
  } finally {
    for (const [k, v] of Object.entries(saved)) {
      if (v === undefined) delete process.env[k];
      else process.env[k] = v;
    }
  }
  koa.use((ctx) => {
    ctx.body = 'next';
  });
  const server = koa.listen(0, '127.0.0.1');
  await new Promise((r) => server.once('listening', r));
  return { base: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

function fixture() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk-web-app-'));
  const app = path.join(dir, 'app');
  fs.mkdirSync(path.join(app, 'icons'), { recursive: true });
  fs.writeFileSync(path.join(app, 'index.html'), '<!doctype html><title>t</title>' + '<p>page</p>'.repeat(200));
  fs.writeFileSync(path.join(app, 'vesk.js'), 'console.log("app");\n'.repeat(400));
  fs.writeFileSync(path.join(app, 'vesk.3f9a0c1b77.wasm'), Buffer.concat([Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]), Buffer.alloc(4000)]));
  fs.writeFileSync(path.join(app, 'manifest.webmanifest'), '{"name":"Vesk"}');
  fs.writeFileSync(path.join(app, 'icons', 'icon-192.png'), Buffer.alloc(64, 7));
  fs.writeFileSync(path.join(app, '.hidden'), 'hidden');
  fs.writeFileSync(path.join(dir, 'secret.txt'), 'outside');
  fs.symlinkSync(path.join(dir, 'secret.txt'), path.join(app, 'link-out.txt'));
  const config = path.join(dir, 'deployment.json');
  fs.writeFileSync(
    config,
    JSON.stringify({
      story_server_url: 'http://127.0.0.1:61999',
      story_username: 'visitor',
      story_password: 'public-pw',
      admin_email: 'admin@x.org',
      admin_password: 'ADMIN-SECRET',
      curator_email: 'cur@x.org',
      curator_password: 'CURATOR-SECRET',
      map_search_url: 'http://127.0.0.1:61801/',
      map_tile_url: 'http://127.0.0.1:61802/{z}/{x}/{y}.png',
      map_tile_attribution: 'Tiles: test',
    })
  );
  const env = { VESK_CONFIG: config, VESK_MAP_TILE_URL: 'http://127.0.0.1:61803/{z}/{x}/{y}.png' };
  for (const k of ['VESK_STORY_USERNAME', 'VESK_STORY_PASSWORD', 'VESK_MAP_SEARCH_URL', 'VESK_STORY_SERVER_URL']) {
    env[k] = undefined;
  }
  return { dir, app, env };
}

test('web app files: paths, types, caching, isolation, encodings', async () => {
  const { dir, app, env } = fixture();
  const server = await serve(app, env);
  try {
    const redirect = await request(server.base, '/app?x=1');
    assert.equal(redirect.status, 301);
    assert.equal(redirect.headers.location, '/app/?x=1');

    const cases = [
      ['/app/', 200, 'text/html; charset=utf-8', 'no-cache'],
      ['/app/index.html', 200, 'text/html; charset=utf-8', 'no-cache'],
      ['/app/vesk.js', 200, 'text/javascript; charset=utf-8', 'no-cache'],
      ['/app/vesk.3f9a0c1b77.wasm', 200, 'application/wasm', 'public, max-age=31536000, immutable'],
      ['/app/manifest.webmanifest', 200, 'application/manifest+json; charset=utf-8', 'no-cache'],
      ['/app/icons/icon-192.png', 200, 'image/png', 'no-cache'],
      ['/app/missing.js', 404],
      ['/app/.hidden', 404],
      ['/app/%2e%2e/secret.txt', 404],
      ['/app/..%2fsecret.txt', 404],
      ['/app/icons/..%5c..%5csecret.txt', 404],
      ['/app/link-out.txt', 404],
      ['/app/%E0%A4%A', 404],
      ['/app/vesk.js%00.png', 404],
      ['/app/icons//icon-192.png', 404],
    ];
    for (const [target, status, type, cacheControl] of cases) {
      const reply = await request(server.base, target);
      assert.equal(reply.status, status, target);
      assert.equal(reply.headers['cross-origin-opener-policy'], 'same-origin', target);
      assert.equal(reply.headers['cross-origin-embedder-policy'], 'require-corp', target);
      assert.equal(reply.headers['cross-origin-resource-policy'], 'same-origin', target);
      if (status !== 200) {
        assert.ok(!reply.body.includes('outside'), target);
        continue;
      }
      assert.equal(reply.headers['content-type'], type, target);
      assert.equal(reply.headers['cache-control'], cacheControl, target);
      assert.match(reply.headers.etag, /^"[A-Za-z0-9_-]{20,}"$/, target);
      const policy = reply.headers['content-security-policy'];
      assert.match(policy, /script-src 'self' 'wasm-unsafe-eval'(;|$)/, target);
      assert.match(policy, /connect-src 'self' http:\/\/127\.0\.0\.1:61801 http:\/\/127\.0\.0\.1:61803;/, target);
      assert.doesNotMatch(policy, /unsafe-inline/, target);
    }

    // The same file in each encoding the client accepts, decoded to the same bytes.
    const original = fs.readFileSync(path.join(app, 'vesk.js'));
    const encodings = [
      ['gzip, deflate, br', 'br', zlib.brotliDecompressSync],
      ['gzip;q=1, br;q=0.5', 'gzip', zlib.gunzipSync],
      ['br;q=0, gzip', 'gzip', zlib.gunzipSync],
      ['identity', undefined, (b) => b],
      ['', undefined, (b) => b],
    ];
    const etags = new Set();
    for (const [accept, encoding, decode] of encodings) {
      const reply = await request(server.base, '/app/vesk.js', { headers: { 'Accept-Encoding': accept } });
      assert.equal(reply.headers['content-encoding'], encoding, accept);
      assert.equal(reply.headers.vary, 'Accept-Encoding');
      assert.ok(decode(reply.body).equals(original), accept);
      if (encoding) assert.ok(reply.body.length < original.length / 4, accept);
      etags.add(reply.headers.etag);
      const again = await request(server.base, '/app/vesk.js', {
        headers: { 'Accept-Encoding': accept, 'If-None-Match': reply.headers.etag },
      });
      assert.equal(again.status, 304, accept);
      assert.equal(again.body.length, 0);
    }
    assert.equal(etags.size, 3, 'one ETag per encoding');

    // A precompressed sibling at least as new as the file is the one sent.
    fs.writeFileSync(path.join(app, 'vesk.js.gz'), zlib.gzipSync(original));
    const marked = await request(server.base, '/app/vesk.js', { headers: { 'Accept-Encoding': 'gzip' } });
    assert.ok(zlib.gunzipSync(marked.body).equals(original));
    assert.equal((await request(server.base, '/app/vesk.js.gz')).status, 404);

    // A file changed on disk is sent anew, with a new ETag.
    const before = await request(server.base, '/app/index.html');
    fs.writeFileSync(path.join(app, 'index.html'), '<!doctype html><title>new</title>');
    const after = await request(server.base, '/app/index.html', { headers: { 'If-None-Match': before.headers.etag } });
    assert.equal(after.status, 200);
    assert.notEqual(after.headers.etag, before.headers.etag);

    const head = await request(server.base, '/app/index.html', { method: 'HEAD' });
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
    const post = await request(server.base, '/app/index.html', { method: 'POST' });
    assert.equal(post.status, 405);
    assert.equal(post.headers.allow, 'GET, HEAD');

    // Story media: passed on, marked for isolated pages; other paths untouched.
    const media = await request(server.base, '/uploads/cover.jpg');
    assert.equal(media.body.toString(), 'next');
    assert.equal(media.headers['cross-origin-resource-policy'], 'same-origin');
    const api = await request(server.base, '/api/stories');
    assert.equal(api.headers['cross-origin-embedder-policy'], undefined);
  } finally {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('web app config.json: the page origin, the public account and the services, no other secret', async () => {
  const { dir, app, env } = fixture();
  const server = await serve(app, env);
  try {
    const cases = [
      [{ Host: '192.168.1.20:8080' }, 'http://192.168.1.20:8080'],
      [{ Host: 'stories.example.org', 'X-Forwarded-Proto': 'https' }, 'http://stories.example.org'],
      [{ Host: 'bad host<script>' }, 'http://127.0.0.1:61999'],
      [{ Host: '127.0.0.1:5', 'X-Forwarded-Host': 'evil.example' }, 'http://127.0.0.1:5'],
    ];
    for (const [headers, origin] of cases) {
      const reply = await request(server.base, '/app/config.json', { headers });
      assert.equal(reply.status, 200);
      assert.equal(reply.headers['content-type'], 'application/json; charset=utf-8');
      assert.equal(reply.headers['cache-control'], 'no-cache');
      assert.ok(reply.headers.etag);
      const text = reply.body.toString();
      for (const secret of ['ADMIN-SECRET', 'CURATOR-SECRET', 'admin@x.org', 'cur@x.org']) {
        assert.ok(!text.includes(secret), `config.json holds ${secret}`);
      }
      assert.deepEqual(JSON.parse(text), {
        story_server_url: origin,
        story_username: 'visitor',
        story_password: 'public-pw',
        map_search_url: 'http://127.0.0.1:61801/',
        map_tile_url: 'http://127.0.0.1:61803/{z}/{x}/{y}.png',
        map_tile_attribution: 'Tiles: test',
      });
    }
  } finally {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('web app not built: a page that says how to build it', async () => {
  const { dir, env } = fixture();
  const empty = path.join(dir, 'nothing-here');
  const server = await serve(empty, env);
  try {
    for (const target of ['/app/', '/app/vesk.js']) {
      const reply = await request(server.base, target);
      assert.equal(reply.status, 404);
      assert.equal(reply.headers['content-type'], 'text/html; charset=utf-8');
      assert.match(reply.body.toString(), /The web app is not built: run scripts\/build-web\.sh/);
    }
    assert.equal((await request(server.base, '/app/config.json')).status, 200);
  } finally {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
