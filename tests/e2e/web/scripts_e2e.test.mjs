// The web build in Debian's Chromium (headless, WebGL 2 through SwiftShader,
// a phone's screen and touch), against a story server of its own
// (VESK_WEB_BASE, scripts_e2e.sh):
// - story titles in Greek, Chinese, Arabic and Hebrew (right to left) and
//   with colour emoji in the list: the fallback fonts they need are fetched
//   only once a text needs them (none before the list), then kept by the
//   service worker; screenshots for a person to look at;
// - the start scene's camera permission is the browser's: granted, refused,
//   and not decided yet (the prompt), each shown as the browser says it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { chromium } from 'playwright-core';

const REPO = path.resolve(import.meta.dirname, '..', '..', '..');
const BASE = (process.env.VESK_WEB_BASE || '').replace(/\/+$/, '');
const OUT = process.env.VESK_E2E_OUT;
if (!BASE || !OUT) throw new Error('run through scripts_e2e.sh (VESK_WEB_BASE and VESK_E2E_OUT unset)');
const deployment = createRequire(import.meta.url)(path.join(REPO, 'server', 'lib', 'deployment.js')).load();
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
const TITLES = [
  'Ο πύργος του ρολογιού',
  '钟楼的故事：老城区',
  'برج الساعة القديم',
  'מגדל השעון הישן',
  'Harbour lights 🌊⛵🎉',
];

function findChromium() {
  if (process.env.VESK_CHROMIUM) return process.env.VESK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh installs it; VESK_CHROMIUM names another)');
}

// Publishes a story (as the curator of the deployment) with the hotspot
// picture of the assets as its cover; its id.
async function publish(title) {
  const login = await fetch(`${BASE}/api/auth/local`, {
    method: 'POST',
    body: new URLSearchParams({ identifier: deployment.appCurator.username, password: deployment.appCurator.password }),
  });
  const { jwt } = await login.json();
  assert.equal(login.status, 200);
  const form = new FormData();
  const picture = fs.readFileSync(path.join(REPO, 'assets/resources/hotspots/story_hotspot.png'));
  form.append('files', new Blob([picture], { type: 'image/png' }), 'cover.png');
  const uploaded = await fetch(`${BASE}/api/upload`, { method: 'POST', headers: { Authorization: `Bearer ${jwt}` }, body: form });
  const files = await uploaded.json();
  assert.equal(uploaded.status, 200, JSON.stringify(files));
  const reply = await fetch(`${BASE}/api/stories`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${jwt}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ data: { title, content: `<p>${title}</p>`, latitude: 44.39, longitude: 8.98, altitude: 3,
      tag: 'place', cover_image: [files[0].id] } }),
  });
  const body = await reply.json();
  assert.equal(reply.status, 200, JSON.stringify(body));
  return body.data.id;
}

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: process.getuid?.() !== 0,
    // A camera of Chromium's own making, so that a granted getUserMedia has a device.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--use-fake-device-for-media-stream'],
  });
});
after(async () => {
  await browser?.close();
});

// A phone's page of the app with its console lines and the requests it made.
async function openApp(name, prepare = async () => {}) {
  const context = await browser.newContext(PHONE);
  await prepare(context);
  const page = await context.newPage();
  const lines = [];
  const requests = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));
  page.on('request', (r) => requests.push(r.url()));
  const close = async () => {
    fs.writeFileSync(path.join(OUT, `${name}-console.log`), `${lines.join('\n')}\n`);
    await context.close();
  };
  await page.goto(`${BASE}/app/`);
  return { context, page, lines, requests, close };
}

async function until(what, check, timeout = 60000, lines = []) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    const error = lines.find((l) => l.startsWith('pageerror') || l.includes('could not start'));
    assert.ok(!error, `the page failed: ${error}`);
    assert.ok(Date.now() < deadline, `${what}: not within ${timeout / 1000} s; the console:\n${lines.slice(-20).join('\n')}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The place of a named element of the app in the page (the page's
// veskApp.find where it has one, else the app's own export).
function find(page, name) {
  return page.evaluate((n) => {
    if (window.veskApp?.find) return window.veskApp.find(n);
    /* global Module, lengthBytesUTF8, stringToUTF8, HEAPF64, _malloc, _free */
    if (typeof Module === 'undefined' || !Module._vesk_web_find || !Module.calledRun) return null;
    const size = lengthBytesUTF8(n) + 1;
    const text = _malloc(size);
    const out = _malloc(32);
    stringToUTF8(n, text, size);
    const found = Module._vesk_web_find(text, out);
    const r = found ? Array.from(HEAPF64.subarray(out >> 3, (out >> 3) + 4)) : null;
    _free(text);
    _free(out);
    if (!r) return null;
    const box = document.getElementById('canvas').getBoundingClientRect();
    return { x: box.left + r[0], y: box.top + r[1], width: r[2], height: r[3] };
  }, name);
}

async function tap(app, name) {
  const box = await until(`the app's ${name}`, () => find(app.page, name), 60000, app.lines);
  await app.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function shoot(page, name) {
  const file = path.join(OUT, `${name}.png`);
  await page.screenshot({ path: file });
  execFileSync('python3', [path.join(REPO, 'tests', 'e2e', 'png_check.py'), file, '24'], { stdio: 'pipe' });
  return file;
}

const fontRequests = (requests) => requests.filter((u) => new URL(u).pathname.startsWith('/app/fonts/'));

test('story titles in Greek, Chinese, Arabic, Hebrew and with emoji, with the fonts fetched when needed', async () => {
  const ids = [];
  for (const title of TITLES) ids.push(await publish(title));
  const app = await openApp('scripts', (context) => context.grantPermissions(['camera'], { origin: BASE }));
  try {
    await tap(app, 'AckCloseBtn');
    await until('the home scene', () => find(app.page, 'SwitchToStoryScene'), 30000, app.lines);
    assert.deepEqual(fontRequests(app.requests), [], 'fonts were fetched before a text needed them');
    await tap(app, 'SwitchToStoryScene');
    for (const id of ids) await until(`story ${id} in the list`, () => find(app.page, `StoryItem_${id}`), 30000, app.lines);
    const fonts = await until('the fallback fonts', () => app.page.evaluate(() => {
      const f = window.veskFonts;
      return f && f.pending === 0 && f.loaded.length > 0 ? f : null;
    }), 60000, app.lines);
    await app.page.waitForTimeout(1000);  // a frame with the new glyphs, the pictures
    const shot = await shoot(app.page, 'scripts-list');
    console.log(`web scripts e2e: the list with every script: ${shot}`);
    assert.deepEqual(fonts.failed, []);
    const loaded = fonts.loaded.join(' ');
    // The titles are bold: the bold CJK face, as on the desktop.
    assert.match(loaded, /NotoSansCJK-Bold-[0-9a-f]{12}\.ttc/);
    assert.match(loaded, /NotoColorEmoji-[0-9a-f]{12}\.ttf/);
    // Greek, Arabic and Hebrew are in the packaged faces: nothing else is fetched for them.
    assert.equal(fonts.loaded.length, 2, loaded);

    // The fonts are kept by the service worker once the page is in its hands.
    await app.page.evaluate(() => navigator.serviceWorker.ready);
    await until('the service worker in control', () => app.page.evaluate(() => Boolean(navigator.serviceWorker.controller)));
    const cjk = fonts.loaded.find((u) => u.includes('NotoSansCJK'));
    const kept = await app.page.evaluate(async (url) => {
      const response = await fetch(url);
      if (!response.ok) return `HTTP ${response.status}`;
      await response.arrayBuffer();
      const cache = await caches.open('vesk-fonts');
      return Boolean(await cache.match(new URL(url, location.href).href));
    }, cjk);
    assert.equal(kept, true, `the CJK font is not kept (${kept})`);
  } finally {
    await app.close();
  }
});

// The camera permission as the browser answers it: given beforehand, refused
// beforehand (the site's setting), and not decided beforehand (headless
// Chromium answers its own prompt with a refusal; the state the browser
// reported before, "prompt", may or may not be seen first).
const CAMERA_CASES = [
  { name: 'granted', prepare: (c) => c.grantPermissions(['camera'], { origin: BASE }), states: ['granted'], line: /allowed/ },
  {
    name: 'denied',
    prepare: async (c) => {
      const page = await c.newPage();
      const cdp = await c.newCDPSession(page);
      await cdp.send('Browser.setPermission', { permission: { name: 'camera' }, setting: 'denied', origin: BASE });
      await page.close();
    },
    states: ['denied'],
    line: /refused/,
  },
  { name: 'asked', prepare: async () => {}, states: ['denied'], line: /refused/ },
];

for (const c of CAMERA_CASES) {
  test(`the start scene's camera permission: ${c.name}`, async () => {
    const app = await openApp(`camera-${c.name}`, c.prepare);
    try {
      const said = () => app.lines.filter((l) => l.includes('Camera permission:')).map((l) => l.replace(/.*Camera permission: (\S+).*/, '$1'));
      await until(`the browser's answer (${c.states.join(', ')})`, () => said().at(-1) === c.states.at(-1), 60000, app.lines);
      assert.deepEqual(said().filter((s) => s !== 'prompt' || c.name !== 'asked'), c.states);
      // Shown in the start scene while it is on screen.
      const line = await app.page.evaluate(() => {
        const el = document.getElementById('vesk-camera');
        return el && el.style.display !== 'none' ? el.textContent : null;
      });
      if (line !== null) assert.match(line, c.line);
      await shoot(app.page, `camera-${c.name}`);
      // Whatever the answer, the app goes on to its first scene.
      await until('the welcome', () => find(app.page, 'AckCloseBtn'), 60000, app.lines);
      const hidden = await app.page.evaluate(() => document.getElementById('vesk-camera')?.style.display);
      assert.equal(hidden, 'none');
    } finally {
      await app.close();
    }
  });
}
