// The AR scenes of the web app on the browser's WebXR, in Debian's Chromium
// (headless, WebGL 2 through SwiftShader) with an emulated WebXR runtime
// injected into the page: IWER with its synthetic environment module (a
// small office: floor, walls, a table), a phone-like device (one view,
// immersive-ar with hit-test, anchors and plane detection). The camera's
// stream is Chromium's fake camera fed a picture whose top is light and
// bottom dark. Against a story server (VESK_WEB_BASE) serving the app at
// /app/, its capture stand-in's folder VESK_CAPTURE_DIR, a story of the
// test's own (VESK_XR_STORY, at VESK_XR_LATITUDE/LONGITUDE):
// - Indoor, as the curator: "Enter AR", the floor found as a plane and
//   tapped, the anchor placed, walked around and hosted on the story
//   server's cloud anchors (the Earth from the page's 2 m geolocation fix
//   and a compass whose heading the test sets with each pose), the story
//   saved with it; the story on the server holds the hosted identifier;
// - a new page (a visitor's later session): Enter AR, the anchor resolved
//   through the Earth, the story's hotspot at its anchor, the round trip's
//   error kept;
// - Capture: twenty pictures uploaded to the stand-in, upright;
// - a browser without immersive-ar (no runtime injected): no "Enter AR",
//   the scene says its AR is not supported;
// - the frame times of the AR scenes (the app's part and the whole frame),
//   written to VESK_XR_FIGURES when set.
// Screenshots go to VESK_E2E_OUT.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const HERE = import.meta.dirname;
const REPO = path.resolve(HERE, '..', '..', '..');
const BASE = (process.env.VESK_WEB_BASE || '').replace(/\/+$/, '');
const OUT = process.env.VESK_E2E_OUT;
const CAPTURE_DIR = process.env.VESK_CAPTURE_DIR;
const STORY = process.env.VESK_XR_STORY;
const LAT = Number(process.env.VESK_XR_LATITUDE);
const LON = Number(process.env.VESK_XR_LONGITUDE);
const OUTDOOR_STORY = process.env.VESK_XR_OUTDOOR_STORY;
const OUTDOOR_FIX = (process.env.VESK_XR_OUTDOOR_FIX || '').split(' ').map(Number);  // latitude, longitude, altitude
// The story's, as the scene reads them (narrowed to 32-bit floats).
const OUTDOOR_PLACE = (process.env.VESK_XR_OUTDOOR_PLACE || '').split(' ').map((v) => Math.fround(Number(v)));

// East, up and north metres from `from` to `to` ([latitude, longitude,
// altitude]) on the WGS84 ellipsoid: to a millimetre over a few metres.
function enu(from, to) {
  const a = 6378137, f = 1 / 298.257223563, e2 = f * (2 - f), rad = Math.PI / 180;
  const s = Math.sin(from[0] * rad);
  const meridian = (a * (1 - e2)) / (1 - e2 * s * s) ** 1.5, normal = a / Math.sqrt(1 - e2 * s * s);
  return [(to[1] - from[1]) * rad * (normal + from[2]) * Math.cos(from[0] * rad), to[2] - from[2],
          (to[0] - from[0]) * rad * (meridian + from[2])];
}
if (!BASE || !OUT || !CAPTURE_DIR || !STORY || !OUTDOOR_STORY) throw new Error('run through xr_e2e.sh');
const config = JSON.parse(fs.readFileSync(process.env.VESK_CONFIG || path.join(REPO, 'config', 'deployment.json'), 'utf8'));
const CURATOR = process.env.VESK_TEST_CURATOR_USERNAME || config.app_curator_username;
const CURATOR_PASSWORD = process.env.VESK_TEST_CURATOR_PASSWORD || config.app_curator_password;

function findChromium() {
  if (process.env.VESK_CHROMIUM) return process.env.VESK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh installs it; VESK_CHROMIUM names another)');
}

// The fake camera's picture: 320 x 240, light above, dark below (Y4M, 4:2:0).
function writeCameraFile(file) {
  const w = 320, h = 240;
  const y = Buffer.alloc(w * h);
  for (let row = 0; row < h; row++) y.fill(row < h / 2 ? 220 : 30, row * w, (row + 1) * w);
  const chroma = Buffer.alloc((w / 2) * (h / 2), 128);
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`YUV4MPEG2 W${w} H${h} F30:1 Ip A1:1\nFRAME\n`), y, chroma, chroma]));
}

// The emulated runtime, installed before the page's own scripts, with the
// session features `features`.
const ALL_FEATURES = ['viewer', 'local', 'anchors', 'plane-detection', 'hit-test'];
// `compass`: 'webkit' gives the heading as iOS does (webkitCompassHeading,
// 5 degrees), 'absolute' as Android's absolute orientation events (the
// angles of a phone held upright, no accuracy of their own).
function runtimeScript(features = ALL_FEATURES, compass = 'webkit') {
  const nm = path.join(HERE, 'node_modules');
  const iwer = fs.readFileSync(path.join(nm, 'iwer/build/iwer.min.js'), 'utf8');
  const sem = fs.readFileSync(path.join(nm, '@iwer/sem/build/iwer-sem.min.js'), 'utf8');
  const room = fs.readFileSync(path.join(nm, '@iwer/sem/captures/office_small.json'), 'utf8');
  return `${iwer}\n${sem}\n;(function () {
    var phone = {
      name: 'Test phone', controllerConfig: undefined, supportedSessionModes: ['inline', 'immersive-ar'],
      supportedFeatures: ${JSON.stringify(features)}, supportedFrameRates: [60],
      isSystemKeyboardSupported: false, internalNominalFrameRate: 60,
      environmentBlendModes: { 'immersive-ar': 'alpha-blend' }, interactionMode: 'screen-space',
      userAgent: navigator.userAgent,
    };
    var device = new IWER.XRDevice(phone, { stereoEnabled: false, fovy: 1.0 });
    device.installRuntime({ forceInstall: true });
    device.installSEM(IWER_SEM.SyntheticEnvironmentModule);
    device.sem.loadEnvironment(${room});
    window.xrDevice = device;
    // The compass: the camera's heading (set by the test with the pose) as
    // the device's orientation events give it, four times a second.
    window.veskTestHeading = 0;
    // (And at once with each pose the test sets: the first reading a
    // session takes goes with the pose it finds.)
    window.veskTestCompass = function () {
      if (${JSON.stringify(compass)} === 'absolute') {
        // Upright (beta 90): the rear camera's bearing is minus alpha.
        window.dispatchEvent(new DeviceOrientationEvent('deviceorientationabsolute',
          { alpha: (360 - window.veskTestHeading) % 360, beta: 90, gamma: 0, absolute: true }));
        return;
      }
      var e = new Event('deviceorientation');
      e.webkitCompassHeading = window.veskTestHeading;
      e.webkitCompassAccuracy = 5;
      window.dispatchEvent(e);
    };
    setInterval(window.veskTestCompass, 250);
  })();`;
}

let browser;
let context;
const lines = [];
const cameraFile = path.join(OUT, 'xr-camera.y4m');

// `setup(page)` runs before the app is loaded.
async function openPage(where = context, setup = null) {
  const page = await where.newPage();
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));
  if (setup) await setup(page);
  await page.goto(`${BASE}/app/`);
  await page.waitForFunction(() => window.veskApp && veskApp.find('SwitchToIndoorScene'), null, { timeout: 60000 });
  // The welcome panel, on the first start only, fades in after Home shows.
  const ack = await page.waitForFunction(() => veskApp.find('AckCloseBtn'), null, { timeout: 4000 }).catch(() => null);
  if (ack) {
    await tapBox(page, await ack.jsonValue());
    await page.waitForFunction(() => !veskApp.find('AckCloseBtn'), null, { timeout: 5000 });
  }
  return page;
}

async function tapBox(page, box) {
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function waitFor(page, name, seconds = 15) {
  const handle = await page.waitForFunction((n) => veskApp.find(n), name, { timeout: seconds * 1000 });
  return handle.jsonValue();
}

async function press(page, name, seconds = 15) {
  await tapBox(page, await waitFor(page, name, seconds));
  await page.waitForTimeout(250);
}

// Types into a text field of the app: once its focus is there (the page's
// hidden field focused for the keyboard), waits for the text to be handed
// to it, and leaves it again (a tap on the title), so the next field's tap
// is seen as a new focus.
async function typeInto(page, name, text) {
  await tapBox(page, await waitFor(page, name));
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'vesk-text-input', null,
    { timeout: 5000 });
  await page.keyboard.type(text);
  await page.waitForFunction(() => Module.veskPendingKeys.length === 0, null, { timeout: 5000 });  // in the field
  await tapBox(page, await waitFor(page, 'Title'));
  await page.waitForFunction(() => !document.activeElement || document.activeElement.id !== 'vesk-text-input', null,
    { timeout: 5000 });
}

// The first console line after `from` that matches, waiting for it.
async function line(pattern, from = 0, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const found = lines.slice(from).find((l) => pattern.test(l));
    if (found) return found;
    const broken = lines.slice(from).find((l) => l.startsWith('pageerror'));
    assert.ok(!broken, broken);
    assert.ok(Date.now() < deadline, `no line matching ${pattern}; the last lines:\n${lines.slice(-25).join('\n')}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The emulated phone at `position` (WebXR's space: right-handed, -Z ahead)
// looking at `target`.
async function lookFrom(page, position, target) {
  const dx = target[0] - position[0], dy = target[1] - position[1], dz = target[2] - position[2];
  const yaw = Math.atan2(-dx, -dz);
  const pitch = Math.atan2(dy, Math.hypot(dx, dz));
  const qy = [0, Math.sin(yaw / 2), 0, Math.cos(yaw / 2)];
  const qx = [Math.sin(pitch / 2), 0, 0, Math.cos(pitch / 2)];
  const q = [ // qy * qx
    qy[3] * qx[0] + qy[0] * qx[3] + qy[1] * qx[2] - qy[2] * qx[1],
    qy[3] * qx[1] - qy[0] * qx[2] + qy[1] * qx[3] + qy[2] * qx[0],
    qy[3] * qx[2] + qy[0] * qx[1] - qy[1] * qx[0] + qy[2] * qx[3],
    qy[3] * qx[3] - qy[0] * qx[0] - qy[1] * qx[1] - qy[2] * qx[2],
  ];
  // North is the session's -Z (the app's +Z): the heading is the turn from it, clockwise.
  const heading = (((-yaw * 180) / Math.PI) % 360 + 360) % 360;
  await page.evaluate(({ p, r, h }) => {
    xrDevice.position.set(p[0], p[1], p[2]);
    xrDevice.quaternion.set(r[0], r[1], r[2], r[3]);
    window.veskTestHeading = h;
    veskTestCompass();
  }, { p: position, r: q, h: heading });
  await page.waitForTimeout(60);
}

async function enterAR(page) {
  const from = lines.length;
  await page.waitForSelector('#vesk-enter-ar', { state: 'visible', timeout: 15000 });
  await page.tap('#vesk-enter-ar');
  await line(/\[xr\] session started/, from);
  await page.waitForFunction(() => Module.veskXR.state === 4 && Module.veskXR.pose, null, { timeout: 10000 });
}

async function shot(page, name) {
  const file = path.join(OUT, name);
  await page.screenshot({ path: file });
  return file;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}
const figures = {};
async function keepTimings(page, scene) {
  const t = await page.evaluate(() => ({ app: Module.veskXR.timings.app.slice(), whole: Module.veskXR.timings.whole.slice() }));
  figures[scene] = {
    frames: t.app.length,
    app_p50_ms: percentile(t.app, 50), app_p99_ms: percentile(t.app, 99),
    whole_p50_ms: percentile(t.whole, 50), whole_p99_ms: percentile(t.whole, 99),
  };
}

// The pixels of an 8-bit RGBA PNG without interlacing (as the app writes them).
function decodePng(buf) {
  let pos = 8, width = 0, height = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); }
    if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 4, out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 4 ? out[y * stride + x - 4] : 0, b = y ? out[(y - 1) * stride + x] : 0;
      const c = x >= 4 && y ? out[(y - 1) * stride + x - 4] : 0;
      const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
      const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      out[y * stride + x] = (line[x] + predict) & 255;
    }
  }
  return { width, height, rgba: out };
}
function meanLight(image, fromRow, toRow) {
  let sum = 0, n = 0;
  for (let y = fromRow; y < toRow; y++) {
    for (let x = 0; x < image.width; x += 4) {
      const i = (y * image.width + x) * 4;
      sum += (image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2]) / 3;
      n++;
    }
  }
  return sum / n;
}

function storyOnServer() {
  return JSON.parse(execFileSync('python3', [path.join(REPO, 'tests/e2e/indoor_story.py'), 'show', STORY],
    { env: { ...process.env, VESK_STORY_SERVER_URL: BASE }, encoding: 'utf8' }));
}

before(async () => {
  writeCameraFile(cameraFile);
  browser = await chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
           `--use-file-for-fake-video-capture=${cameraFile}`],
  });
  context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    geolocation: { latitude: LAT, longitude: LON, accuracy: 2 }, permissions: ['geolocation', 'camera'],
  });
  await context.addInitScript({ content: runtimeScript() });
});

after(async () => {
  fs.writeFileSync(path.join(OUT, 'xr-console.log'), lines.join('\n') + '\n');
  if (Object.keys(figures).length) {
    const text = JSON.stringify(figures, null, 2);
    console.log(`xr e2e: frame times (ms) ${text}`);
    if (process.env.VESK_XR_FIGURES) fs.writeFileSync(process.env.VESK_XR_FIGURES, text + '\n');
  }
  await browser?.close();
});

let hosted = null;  // {id, at}
let hotspotAt = null;

test('indoor: Enter AR, the floor found and tapped, the anchor hosted and saved with the story', async () => {
  const page = await openPage();
  // The curator signs in (Settings), then opens the indoor scene.
  await press(page, 'SwitchToSettings');
  await typeInto(page, 'curatorIdentifier', CURATOR);
  await typeInto(page, 'curatorPassword', CURATOR_PASSWORD);
  let from = lines.length;
  await press(page, 'curatorSignIn');
  await line(/signed in|Signed in/i, from, 15);
  await press(page, 'SwitchToHome');
  await press(page, 'SwitchToIndoorScene');
  await shot(page, 'xr-indoor-before.png');
  await enterAR(page);
  // Facing the far wall from the table's side, low (under the table's top,
  // whose plane's extension would take the ray first), looking down at the
  // floor 1 m before the wall.
  const floorPoint = [0, 0.05, 1.0];
  await lookFrom(page, [0, 0.6, 0.2], floorPoint);
  await press(page, 'PlaneToggle', 20);
  await page.waitForFunction(() => Module.veskXR.planeData.length > 0, null, { timeout: 10000 });
  await page.waitForTimeout(500);
  await shot(page, 'xr-indoor-planes.png');
  from = lines.length;
  await page.touchscreen.tap(195, 422);  // the middle of the screen: the floor
  const created = await line(/\[anchor\] local created #\d+ at .* on plane #\d+/, from, 10);
  await line(/\[object\] created AnchorMarker at/, from, 10);
  // Half around the anchor, 0.8 m out, 1.2 m up, looking at it, and back.
  // (Every 15 degrees: the quality ring's bars.)
  const there = Array.from({ length: 13 }, (_, i) => -90 + 15 * i);
  for (const degrees of [...there, ...there.reverse()]) {
    const a = (degrees * Math.PI) / 180;
    await lookFrom(page, [Math.sin(a) * 0.8, 0.6, 1.0 - Math.cos(a) * 0.8], floorPoint);
    await page.waitForTimeout(40);
  }
  await lookFrom(page, [0, 0.6, 0.2], floorPoint);
  from = lines.length;
  await press(page, 'HostButton', 10);
  const hostedLine = await line(/Cloud anchor hosted on the story server: \S+/, from, 40);
  hosted = { id: hostedLine.match(/story server: (\S+)/)[1], at: created };
  await shot(page, 'xr-indoor-hosted.png');
  await press(page, 'OkButton', 10);  // the move tool's place as it is
  await press(page, 'KGSettingButton');
  await press(page, 'PlaceToggle');
  await press(page, 'NodeToggle');
  from = lines.length;
  await press(page, 'SaveKGButton');
  await line(/\[object\] created HotspotObject0 at/, from, 20);
  await page.waitForTimeout(800);
  await shot(page, 'xr-indoor-saved.png');
  await keepTimings(page, 'Indoor');
  const story = storyOnServer();
  assert.equal(story.anchor_id, hosted.id, `the story holds ${story.anchor_id}, hosted ${hosted.id}; ${created}`);
  await page.close();
});

test('a new page: the hosted anchor resolved and the story\'s hotspot at it', async () => {
  assert.ok(hosted, 'nothing was hosted');
  const page = await openPage();
  await press(page, 'SwitchToIndoorScene');
  const from = lines.length;
  await enterAR(page);
  await lookFrom(page, [0, 0.6, 0.2], [0, 0.05, 1.0]);
  await line(new RegExp(`Cloud anchor resolved from the story server: ${hosted.id}`), from, 40);
  hotspotAt = await line(/\[object\] created HotspotObject0 at/, from, 20);
  // The resolved anchor: a local anchor of the session where the record lands on the Earth.
  const resolved = await line(/\[anchor\] local created #\d+ at/, from, 1);
  await page.waitForTimeout(1500);
  await shot(page, 'xr-visitor-hotspot.png');
  const at = (text) => text.match(/at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\)/).slice(1).map(Number);
  const a = at(resolved), b = at(hosted.at);
  figures.anchor_round_trip_m = Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  assert.ok(figures.anchor_round_trip_m < 0.5, `resolved ${resolved}, hosted ${hosted.at}`);
  await keepTimings(page, 'Indoor (visitor)');
  await page.close();
});

test('capture, without plane detection: a surface from the hit tests tapped, twenty pictures uploaded upright', async () => {
  const phone = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    geolocation: { latitude: LAT, longitude: LON, accuracy: 2 }, permissions: ['geolocation', 'camera'],
  });
  await phone.addInitScript({ content: runtimeScript(ALL_FEATURES.filter((f) => f !== 'plane-detection')) });
  const page = await openPage(phone);
  await press(page, 'SwitchToRecordingScene');
  await enterAR(page);
  await page.waitForFunction(() => Module.veskXR.video && Module.veskXR.video.videoWidth > 0, null, { timeout: 10000 });
  await lookFrom(page, [0, 0.6, 0.2], [0, 0.05, 1.0]);
  await page.waitForTimeout(1200);  // the floor grown from the hits
  let from = lines.length;
  await page.touchscreen.tap(195, 422);
  const placed = await line(/\[anchor\] local created #\d+ at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\)/, from, 10);
  // On a surface the hit tests met (the room's scan has a seat on the way
  // to the floor): within a few centimetres of one of this frame's hits
  // (WebXR's space: z the other way).
  const at = placed.match(/at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\)/).slice(1).map(Number);
  const hits = await page.evaluate(() => Module.veskXR.hits.slice());
  let nearest = Infinity;
  for (let i = 0; i + 6 <= hits.length; i += 6) {
    nearest = Math.min(nearest, Math.hypot(hits[i] - at[0], hits[i + 1] - at[1], -hits[i + 2] - at[2]));
  }
  assert.ok(nearest < 0.1, `${placed}: ${nearest} m from the nearest hit`);
  const uploadsBefore = fs.existsSync(path.join(CAPTURE_DIR, 'uploads')) ? fs.readdirSync(path.join(CAPTURE_DIR, 'uploads')) : [];
  await press(page, 'StartRecording');
  await page.waitForFunction(() => veskApp.find('RecordingStatus') !== null, null, { timeout: 5000 }).catch(() => {});
  // Twenty pictures a second apart.
  await page.waitForTimeout(20500);
  await shot(page, 'xr-capture-recording.png');
  from = lines.length;
  await press(page, 'SendDataToServer');
  await line(/Files uploaded successfully|Error uploading/, from, 30);
  await shot(page, 'xr-capture-sent.png');
  await keepTimings(page, 'Record');
  const uploads = fs.readdirSync(path.join(CAPTURE_DIR, 'uploads')).filter((n) => !uploadsBefore.includes(n) && !n.startsWith('.'));
  assert.equal(uploads.length, 1, `uploads: ${uploads}; ${lines.filter((l) => /upload|iteration/i.test(l)).join('\n')}`);
  const dir = path.join(CAPTURE_DIR, 'uploads', uploads[0]);
  const pictures = fs.readdirSync(dir).filter((n) => n.endsWith('.png')).sort();
  assert.equal(pictures.length, 20, pictures.join(' '));
  for (const name of [pictures[0], pictures[19]]) {
    const image = decodePng(fs.readFileSync(path.join(dir, name)));
    const top = meanLight(image, 0, image.height / 4), bottom = meanLight(image, (3 * image.height) / 4, image.height);
    assert.ok(top > bottom + 100, `${name} (${image.width} x ${image.height}) is not upright: top ${top}, bottom ${bottom}`);
  }
  await phone.close();
});

// The page's geolocation, with an altitude (playwright's has none).
async function setFix(cdp, accuracy, altitudeAccuracy) {
  await cdp.send('Emulation.setGeolocationOverride', {
    latitude: OUTDOOR_FIX[0], longitude: OUTDOOR_FIX[1], altitude: OUTDOOR_FIX[2], accuracy, altitudeAccuracy,
  });
}

async function placeOf(page, name, seconds = 20) {
  const handle = await page.waitForFunction((n) => veskApp.place(n), name, { timeout: seconds * 1000 });
  return handle.jsonValue();
}

// A story's hotspot once its geospatial anchor has its pose: a new anchor
// stands at the session's origin until the AR frame after it was made.
async function storyPlaceOf(page, name, seconds = 20) {
  const handle = await page.waitForFunction((n) => {
    const p = veskApp.place(n);
    return p && p.position.some((v) => v !== 0) ? p : null;
  }, name, { timeout: seconds * 1000 });
  return handle.jsonValue();
}

async function readout(page, pattern, seconds = 15) {
  const handle = await page.waitForFunction((p) => {
    const r = veskApp.place('InfoText');
    return r && new RegExp(p).test(r.text) ? r.text : null;
  }, pattern.source, { timeout: seconds * 1000 });
  return handle.jsonValue();
}

// A phone outdoors: its compass the absolute orientation events, its location set by the test.
async function outdoorContext() {
  const outdoor = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    permissions: ['geolocation', 'camera'],
  });
  await outdoor.addInitScript({ content: runtimeScript(ALL_FEATURES, 'absolute') });
  return outdoor;
}

async function signIn(page) {
  await press(page, 'SwitchToSettings');
  await typeInto(page, 'curatorIdentifier', CURATOR);
  await typeInto(page, 'curatorPassword', CURATOR_PASSWORD);
  const from = lines.length;
  await press(page, 'curatorSignIn');
  await line(/signed in|Signed in/i, from, 15);
  await press(page, 'SwitchToHome');
}

test('outdoor: a poor fix asks for buildings; a good one gives its accuracies and places the story by its coordinates', async () => {
  const outdoor = await outdoorContext();
  try {
    let cdp;
    const page = await openPage(outdoor, async (p) => {
      cdp = await outdoor.newCDPSession(p);
      await setFix(cdp, 60, 90);
    });
    await press(page, 'SwitchToOutdoorScene');
    await enterAR(page);
    // Standing, the phone 10 degrees east of north (WebXR's -Z), a little up.
    const heading = (10 * Math.PI) / 180;
    await lookFrom(page, [0, 1.5, 0], [Math.sin(heading) * 3, 2.6, -Math.cos(heading) * 3]);
    await readout(page, /Point your camera at buildings/);
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => veskApp.place('HotspotObject0')), null, 'a story placed on a 60 m fix');
    await shot(page, 'xr-outdoor-poor-fix.png');

    const fixed = Date.now();
    await setFix(cdp, 3, 2);
    const text = await readout(page, /Horizontal Accuracy/);
    const seconds = (Date.now() - fixed) / 1000 + 0.5;
    const m = text.match(/^Horizontal Accuracy: ([\d.]+)m\nVertical Accuracy: ([\d.]+)m\nOrientation Yaw Accuracy: ([\d.]+)\u00b0$/);
    assert.ok(m, JSON.stringify(text));
    // The fix's own figures, grown by the tracking's drift since (5 cm a
    // second); the absolute orientation's 15 degrees.
    const [horizontal, vertical, yaw] = m.slice(1).map(Number);
    assert.ok(horizontal >= 3 && horizontal <= 3 + 0.05 * seconds, text);
    assert.ok(vertical >= 2 && vertical <= 2.01 + 0.05 * seconds, text);
    assert.equal(yaw, 15, text);

    // The story: about 3 m north of the fix and 1.5 m above it (exactly
    // where its 32-bit coordinates are; the app's +X is east here, +Z
    // north), about 10 degrees left of the view's middle.
    const hotspot = await storyPlaceOf(page, 'HotspotObject0');
    const camera = await page.evaluate(() => veskApp.place('@camera'));
    const d = hotspot.position.map((v, i) => v - camera.position[i]);
    const want = enu(OUTDOOR_FIX, OUTDOOR_PLACE);
    const off = Math.hypot(...d.map((v, i) => v - want[i]));
    assert.ok(off < 0.05, `the story at ${hotspot.position}, the camera at ${camera.position}, ${want} from it: ${off} m out`);
    const bearing = (Math.atan2(d[0], d[2]) - Math.atan2(camera.forward[0], camera.forward[2])) * 180 / Math.PI;
    const wantBearing = (Math.atan2(want[0], want[2]) * 180) / Math.PI - 10;
    assert.ok(Math.abs(bearing - wantBearing) < 1, `the story ${bearing} degrees from the view's middle, not ${wantBearing}`);
    await page.waitForTimeout(4500);  // its model, brought to it by the first drift check
    await shot(page, 'xr-outdoor-story.png');
    await keepTimings(page, 'Outdoor');
  } finally {
    await outdoor.close();
  }
});

function outdoorStoryOnServer() {
  return JSON.parse(execFileSync('python3', [path.join(REPO, 'tests/e2e/outdoor_story.py'), 'show', OUTDOOR_STORY],
    { env: { ...process.env, VESK_STORY_SERVER_URL: BASE }, encoding: 'utf8' }));
}

test('outdoor, as the curator: a new place tapped on the ground, hosted and saved; a new page shows the story there', async () => {
  const outdoor = await outdoorContext();
  try {
    // Both sessions start with the phone where it looks at the floor (the
    // fix is taken at the first tracked frame): their spaces coincide.
    const view = [[0, 0.6, 0.2], [0, 0.05, 1.0]];
    const setup = async (p) => setFix(await outdoor.newCDPSession(p), 3, 2);
    let page = await openPage(outdoor, setup);
    await signIn(page);
    await press(page, 'SwitchToOutdoorScene');
    await lookFrom(page, ...view);
    await enterAR(page);
    await storyPlaceOf(page, 'HotspotObject0');  // the story at the place it has
    await press(page, 'PlaneToggle', 20);
    await page.waitForFunction(() => Module.veskXR.planeData.length > 0, null, { timeout: 10000 });
    await page.waitForTimeout(500);
    const from = lines.length;
    await page.touchscreen.tap(195, 422);  // the floor
    const tool = await placeOf(page, 'MoveTool', 10);
    await page.waitForTimeout(300);
    await shot(page, 'xr-outdoor-move-tool.png');
    await press(page, 'HostButton', 10);
    const id = (await line(/Geospatial anchor Lat\S+/, from, 10)).match(/Geospatial anchor (\S+)/)[1];
    await press(page, 'KGSettingButton');
    await press(page, 'StoryToggle');
    await press(page, 'NodeToggle');
    await press(page, 'SaveKGButton');
    const deadline = Date.now() + 15000;
    for (let story = outdoorStoryOnServer(); story.anchor_id !== id; story = outdoorStoryOnServer()) {
      assert.ok(Date.now() < deadline, `the story holds ${story.anchor_id}, hosted ${id}`);
      await new Promise((r) => setTimeout(r, 300));
    }
    await shot(page, 'xr-outdoor-saved.png');
    await keepTimings(page, 'Outdoor (curator)');
    await page.close();

    // A visitor's later session: the story at its new place (32-bit
    // coordinates: within a fifth of a metre of it, and the fix's rounding).
    page = await openPage(outdoor, setup);
    await press(page, 'SwitchToOutdoorScene');
    await lookFrom(page, ...view);
    await enterAR(page);
    const hotspot = await storyPlaceOf(page, 'HotspotObject0');
    const off = Math.hypot(...hotspot.position.map((v, i) => v - tool.position[i]));
    assert.ok(off < 0.35, `the story at ${hotspot.position}, placed at ${tool.position}: ${off} m out`);
    figures.outdoor_round_trip_m = off;
    await page.waitForTimeout(4500);
    await shot(page, 'xr-outdoor-visitor.png');
    await page.close();
  } finally {
    await outdoor.close();
  }
});

test('a browser without immersive-ar: no Enter AR, the scene says so', async () => {
  const plain = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  try {
    const page = await openPage(plain);
    const from = lines.length;
    await press(page, 'SwitchToIndoorScene');
    await line(/\[snackbar\] .*error state Unsupported/, from, 15);
    assert.ok(!(await page.isVisible('#vesk-enter-ar')), 'Enter AR shows without a runtime');
    await shot(page, 'xr-unsupported.png');
  } finally {
    await plain.close();
  }
});
