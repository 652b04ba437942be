// The web app on a phone in Debian's Chromium (headless, WebGL 2 through
// SwiftShader, a phone's screen and touch), driven by playwright-core,
// against a story server (VESK_WEB_BASE) that serves it at /app/:
// - the server's answers: types, encodings, caching, cross-origin isolation,
//   the policy, config.json (the public account and services, no secret);
// - the page: isolated, the wasm module compiled, the manifest and its
//   icons, the service worker in control;
// - offline: the page reloaded with the network cut comes from the service
//   worker, shows the kept list and pictures and the offline line; back
//   online, Retry loads the new list;
// - with the real app (VESK_WEB_REAL=1: build-web/app/vesk.wasm exists), the
//   visitor's tour of its scenes; without it, those steps are skipped.
// Screenshots go to VESK_E2E_OUT; each is checked not to be blank.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const REPO = path.resolve(import.meta.dirname, '..', '..', '..');
const BASE = (process.env.VESK_WEB_BASE || '').replace(/\/+$/, '');
const REAL = process.env.VESK_WEB_REAL === '1';
const OUT = process.env.VESK_E2E_OUT;
const TILE_URL = process.env.VESK_MAP_TILE_URL || '';
if (!BASE || !OUT) throw new Error('run through visitor_e2e.sh (VESK_WEB_BASE and VESK_E2E_OUT unset)');
const deployment = createRequire(import.meta.url)(path.join(REPO, 'server', 'lib', 'deployment.js')).load();
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

function findChromium() {
  if (process.env.VESK_CHROMIUM) return process.env.VESK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh installs it; VESK_CHROMIUM names another)');
}

// A request with the raw answer (no decompression, no path normalising).
function raw(target, headers = {}, method = 'GET') {
  const { hostname, port } = new URL(BASE);
  return new Promise((resolve, reject) => {
    const req = http.request({ hostname, port, path: target, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

// A login of the shared visitor account, or of the curator account (which
// publishes stories and reads a visitor's submissions too).
async function appToken(account = { identifier: deployment.username, password: deployment.password }) {
  const reply = await fetch(`${BASE}/api/auth/local`, {
    method: 'POST',
    body: new URLSearchParams(account),
  });
  const body = await reply.json();
  assert.equal(reply.status, 200, JSON.stringify(body));
  return body.jwt;
}

// A 240 × 160 PNG gradient.
function png(width = 240, height = 160, tint = 160) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = ~0;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = y * (width * 3 + 1) + 1 + x * 3;
      rows[at] = (x * 255) / width;
      rows[at + 1] = (y * 255) / height;
      rows[at + 2] = tint;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

const CURATOR_LOGIN = { identifier: deployment.appCurator.username, password: deployment.appCurator.password };

// Publishes a story with its cover pictures (PNG files) through the app's
// API, as the curator; its id.
async function publish(title, pictures = [png()]) {
  const token = await appToken(CURATOR_LOGIN);
  const form = new FormData();
  pictures.forEach((bytes, i) => form.append('files', new Blob([bytes], { type: 'image/png' }), `${title.replace(/\W+/g, '-')}-${i}.png`));
  const uploaded = await fetch(`${BASE}/api/upload`, { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form });
  const files = await uploaded.json();
  assert.equal(uploaded.status, 200, JSON.stringify(files));
  assert.equal(files.length, pictures.length);
  const reply = await fetch(`${BASE}/api/stories`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ data: { title, content: '<p>Told on the phone test.</p>', latitude: 44.39, longitude: 8.98,
      altitude: 3, tag: 'place', cover_image: files.map((f) => f.id) } }),
  });
  const body = await reply.json();
  assert.equal(reply.status, 200, JSON.stringify(body));
  return body.data.id;
}

// A screenshot, saved and checked to show more than a few colours.
const shots = [];
async function shoot(page, name) {
  const file = path.join(OUT, `${name}.png`);
  await page.screenshot({ path: file });
  execFileSync('python3', [path.join(REPO, 'tests', 'e2e', 'png_check.py'), file, '24'], { stdio: 'pipe' });
  shots.push(file);
}

let browser;
let context;
let page;
const consoleLines = [];

async function openPhone() {
  context = await browser.newContext({ ...PHONE, serviceWorkers: 'allow' });
  page = await context.newPage();
  page.on('console', (m) => consoleLines.push(`[${m.type()}] ${m.text()}`));
  page.on('pageerror', (e) => consoleLines.push(`[pageerror] ${e.message}`));
  countPictures(page);
}

const ready = (p = page, timeout = 60000) =>
  p.waitForFunction(() => document.documentElement.dataset.veskReady, null, { timeout });

// The app gives the test the place of a named element on the page
// (veskApp.find(NAME) -> {x, y, width, height} in CSS pixels, or null), the
// same names as the desktop scripts'; the test taps them with the phone's
// touch screen and types with its keyboard.
const find = (name) => page.evaluate((n) => window.veskApp?.find(n) ?? null, name);
async function waitFor(name, timeout = 30000) {
  await page.waitForFunction((n) => window.veskApp?.find(n), name, { timeout, polling: 100 });
  return find(name);
}
// Two of the page's animation frames: the app's frame loop has handled
// what came before (a tap focuses a field before the typing after it arrives).
const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
async function tap(name) {
  const box = await waitFor(name);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await frames();
}
// Types once the app's field has the focus (the page's hidden text field
// then has it), and waits until the app has taken the text.
async function typeInto(name, text) {
  await tap(name);
  await page.waitForFunction(() => document.activeElement?.id === 'vesk-text-input', null, { timeout: 10000, polling: 50 });
  await page.keyboard.type(text);
  await page.waitForFunction(() => Module.veskPendingKeys.length === 0, null, { timeout: 10000, polling: 50 });
  await frames();
}
// The app's data folder written back to the browser's storage (it writes at
// most once a second after a change).
const stored = () =>
  page.waitForFunction(() => window.Module?.veskStorage && !Module.veskStorage.dirty && !Module.veskStorage.syncing, null,
    { timeout: 10000, polling: 100 });
// Story pictures the page got (from the network or the service worker).
const pictures = [];
function countPictures(p) {
  p.on('response', (r) => {
    if (new URL(r.url()).pathname.startsWith('/uploads/') && r.status() === 200) pictures.push(r.url());
  });
}

// A step that fails leaves a screenshot and the page's console.
function inBrowser(name, fn) {
  return async () => {
    try {
      await fn();
    } catch (err) {
      const shot = path.join(OUT, `failed-${name}.png`);
      await page?.screenshot({ path: shot }).catch(() => {});
      fs.writeFileSync(path.join(OUT, 'console.log'), consoleLines.join('\n'));
      err.message += ` (screenshot: ${shot}; console: ${path.join(OUT, 'console.log')})`;
      throw err;
    }
  };
}

before(async () => {
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'],
  });
});

after(async () => {
  await browser?.close();
  fs.writeFileSync(path.join(OUT, 'console.log'), consoleLines.join('\n'));
  console.log(`web e2e: ${shots.length} screenshots to look at in ${OUT}`);
});

describe('the server answers of /app/', () => {
  test('page, files, encodings, caching, isolation and policy', async () => {
    const redirect = await raw('/app');
    assert.equal(redirect.status, 301);
    // (nginx makes it absolute)
    assert.equal(new URL(redirect.headers.location, BASE).href, `${BASE}/app/`);

    const pageReply = await raw('/app/', { 'Accept-Encoding': 'gzip, deflate, br' });
    assert.equal(pageReply.status, 200);
    const worker = (await raw('/app/sw.js')).body.toString();
    const list = JSON.parse(/const PRECACHE = (\[[\s\S]*?\]);/.exec(worker)[1]);
    for (const name of ['index.html', 'shell.js', 'shell.css', 'manifest.webmanifest', 'icons/icon-192.png', 'vesk.wasm']) {
      assert.ok(list.some((f) => f === name || f.replace(/[.-][0-9a-f]{8,}(\.\w+)$/, '$1') === name), `${name} kept by the worker`);
    }
    const types = { '.html': /^text\/html/, '.js': /^text\/javascript/, '.css': /^text\/css/, '.wasm': /^application\/wasm$/,
      '.webmanifest': /^application\/manifest\+json/, '.png': /^image\/png$/, '.json': /^application\/json/ };
    for (const name of [...list, 'sw.js', 'config.json']) {
      const reply = await raw(`/app/${name}`, { 'Accept-Encoding': 'gzip, br' });
      assert.equal(reply.status, 200, name);
      const type = types[path.extname(name)];
      if (type) assert.match(reply.headers['content-type'], type, name);
      const hashed = /[.-][0-9a-f]{8,}\.\w+$/.test(path.basename(name));
      assert.equal(reply.headers['cache-control'], hashed ? 'public, max-age=31536000, immutable' : 'no-cache', name);
      assert.ok(reply.headers.etag, `${name} has an ETag`);
      assert.equal(reply.headers['cross-origin-opener-policy'], 'same-origin', name);
      assert.equal(reply.headers['cross-origin-embedder-policy'], 'require-corp', name);
      assert.equal(reply.headers['cross-origin-resource-policy'], 'same-origin', name);
      assert.match(reply.headers['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval'(;|$)/, name);
      const compressible = /\.(html|js|css|wasm|webmanifest|json)$/.test(name) && reply.body.length > 600;
      if (compressible && name !== 'config.json') assert.equal(reply.headers['content-encoding'], 'br', name);
      const again = await raw(`/app/${name}`, { 'Accept-Encoding': 'gzip, br', 'If-None-Match': reply.headers.etag });
      assert.equal(again.status, 304, `${name} revalidated`);
    }
    const gz = await raw('/app/shell.js', { 'Accept-Encoding': 'gzip' });
    assert.equal(gz.headers['content-encoding'], 'gzip');
    assert.ok(zlib.gunzipSync(gz.body).equals(fs.readFileSync(path.join(REPO, 'web', 'shell.js'))));
    // A path out of the folder: refused (nginx already refuses it with 400).
    const out = await raw('/app/%2e%2e/%2e%2e/package.json');
    assert.ok([400, 404].includes(out.status), `a path out of the folder answered ${out.status}`);
    assert.ok(!out.body.includes('"dependencies"'));
    assert.equal((await raw('/app/index.html', {}, 'POST')).status, 405);
  });

  test('config.json: this server, its public account and services, no admin or curator secret', async () => {
    const reply = await raw('/app/config.json');
    const text = reply.body.toString();
    const config = JSON.parse(text);
    assert.equal(config.story_server_url, BASE);
    assert.equal(config.story_username, deployment.username);
    assert.equal(config.story_password, deployment.password);
    if (TILE_URL) assert.equal(config.map_tile_url, TILE_URL);
    for (const secret of [deployment.admin.password, deployment.curator.password, deployment.admin.email, deployment.curator.email,
      deployment.appCurator.password]) {
      if (secret) assert.ok(!text.includes(secret), 'config.json holds an admin or curator secret');
    }
    for (const key of Object.keys(config)) assert.doesNotMatch(key, /admin|curator/);
  });
});

describe('the page on a phone', () => {
  const before1 = `Before the cut ${Date.now()}`;
  const afterCut = `After the cut ${Date.now()}`;
  let before1Id;

  test('loads isolated, with its manifest and the service worker in control', inBrowser('first-load', async () => {
    before1Id = await publish(before1);
    await openPhone();
    await page.goto(`${BASE}/app/`);
    await ready();
    assert.equal(await page.evaluate(() => window.crossOriginIsolated), true, 'the page is cross-origin isolated');
    const manifestHref = await page.evaluate(() => document.querySelector('link[rel=manifest]')?.href);
    assert.ok(manifestHref, 'the page links its manifest');
    const manifest = await (await fetch(manifestHref)).json();
    assert.equal(manifest.start_url, '/app/');
    assert.equal(manifest.display, 'standalone');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
      assert.ok(icon, `a ${size} px icon`);
      const bytes = Buffer.from(await (await fetch(new URL(icon.src, manifestHref))).arrayBuffer());
      assert.equal(bytes.readUInt32BE(16), size, `icon ${icon.src} is ${size} px wide`);
    }
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
    assert.equal(scope, `${BASE}/app/`);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    if (!REAL) {
      const found = await page.evaluate(() => window.standin);
      assert.equal(found.wasm, 5, 'the wasm module compiled and ran');
      assert.equal(found.sharedMemory, true, 'shared wasm memory (worker threads) is available');
      assert.equal(found.webgl2, true, 'WebGL 2');
      assert.equal(found.error, null);
      assert.ok(found.stories.includes(before1), 'the new story is listed');
      assert.ok(found.pictures >= 1, 'story pictures load in the isolated page');
      if (TILE_URL) assert.equal(found.tiles, 8, 'the tiles of the stand-in came');
    }
    // Reloaded once in control, so every answer the page needs is kept.
    await page.reload();
    await ready();
    if (REAL) {
      // The visitor closes the welcome and opens the list: the list and its
      // pictures are what the offline case needs kept.
      await tap('AckCloseBtn');
      await tap('SwitchToStoryScene');
      await waitFor(`StoryItem_${before1Id}`);
      await stored();
    }
    // What the offline case needs kept: the app's files (and, from the
    // stand-in page, its sign-in, list and pictures).
    await page.waitForFunction(async ({ real, pictures }) => {
      const names = await caches.keys();
      if (!names.some((n) => n.startsWith('vesk-app-'))) return false;
      if (real) {
        const media = await (await caches.open('vesk-media')).keys();
        const data = (await (await caches.open('vesk-data')).keys()).map((r) => r.url);
        return media.length >= 1 && data.some((u) => u.endsWith('/__kept/last-story-list'));
      }
      const keys = async (name) => (await (await caches.open(name)).keys()).map((r) => r.url);
      const data = await keys('vesk-data');
      const media = await keys('vesk-media');
      return data.some((u) => u.endsWith('/__kept/last-story-list')) && data.some((u) => u.endsWith('/__kept/last-sign-in')) &&
        media.length >= pictures;
    }, { real: REAL, pictures: REAL ? 0 : await page.evaluate(() => window.standin.pictures) }, { timeout: 20000, polling: 200 });
    await shoot(page, 'phone-first-load');
  }));

  test('offline: the kept page, list and pictures, the offline line; back online Retry loads the new list', inBrowser('offline', async () => {
    await context.setOffline(true);
    await page.reload();
    await ready();
    const bar = page.locator('#vesk-offline');
    await bar.waitFor({ state: 'visible', timeout: 10000 });
    assert.match(await bar.innerText(), /Offline/);
    assert.equal(await page.locator('#vesk-offline .vesk-offline-retry').isVisible(), false, 'no Retry while offline');
    if (REAL) {
      // The app's list as kept, with its pictures (only the service worker can give them now).
      pictures.length = 0;
      await tap('SwitchToStoryScene');
      await waitFor(`StoryItem_${before1Id}`);
      for (let i = 0; i < 100 && pictures.length === 0; i++) await page.waitForTimeout(100);
      assert.ok(pictures.length >= 1, 'the kept pictures of the list are shown');
    }
    if (!REAL) {
      const found = await page.evaluate(() => window.standin);
      assert.equal(found.error, null, 'the kept answers served the page');
      assert.ok(found.stories.includes(before1), 'the kept list is shown');
      assert.ok(found.pictures >= 1, 'the kept pictures are shown');
      if (TILE_URL) assert.equal(found.tiles, 8, 'the kept tiles are shown');
    }
    await shoot(page, 'phone-offline');

    const afterCutId = await publish(afterCut);
    await context.setOffline(false);
    const retry = page.locator('#vesk-offline .vesk-offline-retry');
    await retry.waitFor({ state: 'visible', timeout: 10000 });
    assert.match(await bar.innerText(), /network is back/);
    await retry.tap();
    if (REAL) {
      // The open list asks for its stories again: the new one is there.
      await waitFor(`StoryItem_${afterCutId}`);
    } else {
      await page.waitForFunction((t) => window.standin.stories.includes(t), afterCut, { timeout: 30000 });
    }
    await ready();
    await bar.waitFor({ state: 'hidden', timeout: 10000 });
    await shoot(page, 'phone-back-online');
  }));

  // (The real app fetches tiles on its map: its tour checks them.)
  test('the tiles seen are kept, within their bound', { skip: REAL && 'the real app shows tiles on its map (the tour)' }, inBrowser('tiles', async () => {
    if (!TILE_URL) return;
    const kept = await page.evaluate(async () => (await (await caches.open('vesk-tiles')).keys()).length);
    assert.ok(kept >= 8 && kept <= 600, `${kept} tiles kept`);
  }));
});

// The visitor's tour of the real app, by the names of its elements.
describe('the visitor\'s tour of the app', { skip: REAL ? false : 'no build-web/app/vesk.wasm: the tour of the real app is skipped (the stand-in page was tested)' }, () => {
  const title = `Told on a phone ${Date.now()}`;
  const twoPictures = `A square and a portrait ${Date.now()}`;
  let twoPicturesId;
  // The tour needs the app's veskApp.find (web/README.md); an app without it
  // has its tour skipped, saying so.
  const NO_FIND = 'the web app gives no veskApp.find(NAME) (web/README.md): its tour is skipped';
  async function canTour(t) {
    if (await page.evaluate(() => typeof window.veskApp?.find === 'function')) return true;
    t.skip(NO_FIND);
    console.log(`web e2e: ${NO_FIND}`);
    return false;
  }
  // The shown picture's width over its height, once it is near `want`.
  async function pictureAspect(want) {
    await page.waitForFunction((w) => {
      const r = window.veskApp.find('InfoTabImage');
      return r && r.height > 0 && Math.abs(r.width / r.height - w) < 0.05;
    }, want, { timeout: 20000, polling: 100 });
  }

  test('first start, welcome, home, the list and a story', (t) => inBrowser('tour-list', async () => {
    twoPicturesId = await publish(twoPictures, [png(200, 200, 40), png(160, 240, 220)]);
    await context?.close();
    await openPhone();
    await page.goto(`${BASE}/app/`);
    await ready();
    if (!(await canTour(t))) return;
    await waitFor('AckCloseBtn', 60000);
    await shoot(page, 'tour-welcome');
    await tap('AckCloseBtn');
    await waitFor('SwitchToStoryScene');
    await shoot(page, 'tour-home');
    await tap('SwitchToStoryScene');
    // The newest story first: one with a square and a portrait picture.
    await tap(`StoryItem_${twoPicturesId}`);
    await waitFor('InfoTabTitle');
    await pictureAspect(1);
    await shoot(page, 'tour-story-square');
    await tap('InfoTabImageNextButton');
    await pictureAspect(2 / 3);
    await shoot(page, 'tour-story-portrait');
    await tap('InfoTabBackButton');
    // Story 1 is the oldest, at the end of the list: the wheel over the list
    // takes it there (as the desktop script does).
    const viewport = page.viewportSize();
    await page.mouse.move(viewport.width / 2, viewport.height / 2);
    for (let i = 0; i < 60 && !(await find('StoryItem_1')); i++) {
      await page.mouse.wheel(0, 2000);
      await page.waitForTimeout(250);
    }
    await waitFor('StoryItem_1');
    await shoot(page, 'tour-list');
  })());

  test('the creation form with a picture picked from the phone', (t) => inBrowser('tour-create', async () => {
    if (!(await canTour(t))) return;
    const pictureFile = path.join(OUT, 'portrait.png');
    fs.writeFileSync(pictureFile, png(160, 240, 90));
    await tap('CreateTabButtonClicked');
    await typeInto('title_input', title);
    await typeInto('content_input', 'A portrait picture from the phone.');
    await typeInto('lati_input', '44.3914');
    await typeInto('longi_input', '8.9813');
    await typeInto('alti_input', '5');
    // The first tag of the drop-down's list ("tag_input#1": its option 1).
    await tap('tag_input');
    await tap('tag_input#1');
    const chooser = page.waitForEvent('filechooser');
    await tap('OnUploadImageBtnPress');
    await (await chooser).setFiles(pictureFile);
    await shoot(page, 'tour-form');
    await tap('OnSubmitBtnPress');
    // The curator reads it, published or (a visitor's) waiting for review.
    const token = await appToken(CURATOR_LOGIN);
    let found = null;
    for (let i = 0; i < 60 && !found; i++) {
      const reply = await fetch(`${BASE}/api/stories?populate=*&filters[title][$eq]=${encodeURIComponent(title)}`, {
        headers: { Authorization: `Bearer ${token}` },
      });
      found = (await reply.json()).data?.[0] ?? null;
      if (!found) await page.waitForTimeout(500);
    }
    assert.ok(found, 'the story from the form reached the server');
    assert.equal(found.attributes.cover_image.data?.length, 1, 'with its picture');
    await tap('CreateTabBackButtonClicked');
  })());

  test('the map with tiles, the immersive square, settings kept across a reload', (t) => inBrowser('tour-map', async () => {
    if (!(await canTour(t))) return;
    const tiles = [];
    page.on('requestfinished', (r) => {
      if (TILE_URL && r.url().startsWith(new URL(TILE_URL.replace(/\{\w\}/g, '0')).origin)) tiles.push(r.url());
    });
    await tap('homeButton');  // the story list's way home
    await tap('SwitchToMapScene');
    await waitFor('StreetMapToggle');
    await tap('StreetMapToggle');
    for (let i = 0; TILE_URL && tiles.length === 0 && i < 80; i++) await page.waitForTimeout(250);
    await shoot(page, 'tour-map');
    if (TILE_URL) {
      assert.ok(tiles.length > 0, 'tiles came from the tile service');
      // The service worker keeps a tile once its answer is in (after the page has it).
      const keptTiles = () => page.evaluate(async () => (await (await caches.open('vesk-tiles')).keys()).length);
      let kept = await keptTiles();
      for (let i = 0; kept === 0 && i < 40; i++) {
        await page.waitForTimeout(250);
        kept = await keptTiles();
      }
      assert.ok(kept > 0 && kept <= 600, `${kept} tiles kept by the service worker`);
      // The grid is whole once its position marker is placed over it.
      await waitFor('Marker');
      await shoot(page, 'tour-map-filled');
    }
    await tap('SwitchToHome');
    await tap('SwitchToImmersiveScene');
    await shoot(page, 'tour-immersive');
    await tap('SwitchToHomeScene');  // the immersive square's way home
    await tap('SwitchToSettings');
    // A setting changed: the welcome panel shown again, the search distance
    // moved; the settings are written on the way out.
    const slider = await waitFor('kgDistanceSlider');
    // (Its knob dragged from the low end to a quarter of the way.)
    const knobY = slider.y + slider.height / 2;
    await page.mouse.move(slider.x + slider.height / 2, knobY);
    await page.mouse.down();
    await frames();
    await page.mouse.move(slider.x + slider.width * 0.25, knobY, { steps: 8 });
    await frames();
    await page.mouse.up();
    await frames();
    await tap('showAck');
    await shoot(page, 'tour-settings');
    await tap('SwitchToHome');
    await waitFor('SwitchToStoryScene');
    await stored();
    await page.reload();
    await ready();
    await waitFor('AckCloseBtn', 60000);
    await tap('AckCloseBtn');
    await tap('SwitchToSettings');
    await waitFor('kgDistanceSlider');
    await shoot(page, 'tour-settings-kept');
  })());
});

// A story server on the loopback that stalls: the app's sign-in gets no
// answer at all (the connect limit ends it), then headers and one byte of a
// body and nothing more (the low-speed cut ends it), then a refusal. Each
// ends as a failed attempt, the next attempt follows, and after the last
// the story list says so with its Retry. (The page's own policy names only
// the test's server and services: the browser is told to pass over it here.)
describe('a story server that stalls', { skip: REAL ? false : 'no build-web/app/vesk.wasm' }, () => {
  let stall;
  const attempts = [];
  before(async () => {
    stall = http.createServer((req, res) => {
      const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*', 'Access-Control-Allow-Methods': '*' };
      if (req.method === 'OPTIONS') {
        res.writeHead(204, cors).end();
        return;
      }
      const attempt = { url: req.url, at: Date.now(), closedAt: 0 };
      attempts.push(attempt);
      res.on('close', () => { attempt.closedAt = Date.now(); });
      if (attempts.length === 1) return;  // no answer
      if (attempts.length === 2) {
        res.writeHead(200, { ...cors, 'Content-Type': 'application/json' });
        res.write('{');  // and nothing more
        return;
      }
      res.writeHead(500, { ...cors, 'Content-Type': 'application/json' }).end('{}');
    });
    await new Promise((resolve) => stall.listen(0, '127.0.0.1', resolve));
  });
  after(() => {
    stall?.closeAllConnections?.();
    stall?.close();
  });

  test('each stalled answer ends as a failed attempt; the retries follow, then the list\'s message', inBrowser('stall', async () => {
    await context?.close();
    context = await browser.newContext({ ...PHONE, serviceWorkers: 'block', bypassCSP: true });
    page = await context.newPage();
    const lines = [];
    page.on('console', (m) => { lines.push(m.text()); consoleLines.push(`[${m.type()}] ${m.text()}`); });
    const stallUrl = `http://127.0.0.1:${stall.address().port}`;
    await page.route(`${BASE}/app/config.json`, async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, json: { ...(await response.json()), story_server_url: stallUrl } });
    });
    await page.goto(`${BASE}/app/`);
    await ready();
    await tap('AckCloseBtn');
    await tap('SwitchToStoryScene');
    await waitFor('RetryButton', 60000);
    await shoot(page, 'stall-list-message');
    const failed = lines.filter((l) => /\[error\] Request failed: /.test(l));
    assert.equal(attempts.length, 3, `three sign-in attempts reached the server: ${JSON.stringify(attempts)}`);
    assert.match(failed[0] ?? '', /Request failed: Connection timed out after 1\d{4} milliseconds/);
    assert.match(failed[1] ?? '', /Request failed: Operation too slow\. Less than 16 bytes\/sec transferred the last 10 seconds/);
    assert.match(failed[2] ?? '', /Request failed: HTTP\/1\.1 500/);
    assert.ok(lines.some((l) => l.includes('Login failed after multiple attempts.')));
    // The stalled requests were given up by the page (their connections closed) before the next attempt.
    for (const i of [0, 1]) assert.ok(attempts[i].closedAt > 0 && attempts[i].closedAt <= attempts[i + 1].at, `attempt ${i + 1} ended first`);
  }));
});
