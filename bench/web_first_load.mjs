// The web app's first load in Debian's Chromium on a phone's screen, on
// loopback, against VESK_WEB_BASE (run through bench/web_first_load.sh):
// each run in a fresh browser context (no HTTP cache, no service worker yet).
// Measured: the bytes that crossed the network until the page's "ready"
// signal and its service worker had kept the app (bodies as served, i.e.
// compressed, plus headers; the service worker's own requests included), and
// the time from navigation to "ready". Baseline of the time: a bare page from
// the same server (the app's icon). With the real app (VESK_WEB_REAL=1), the
// home screen's frames too: the intervals of animation frames over 3 s,
// p99 against the median; the app's own frame times per scene; and the
// story list answer read in the page against the same read natively
// (VESK_STORY_ANSWER, VESK_NATIVE_READ_MS: bench/web_first_load.sh). Prints rows: figure<TAB>ours<TAB>baseline<TAB>ratio<TAB>goal.
import path from 'node:path';
import fs from 'node:fs';
import { createRequire } from 'node:module';

const REPO = path.resolve(import.meta.dirname, '..');
const require = createRequire(path.join(REPO, 'tests', 'e2e', 'web', 'package.json'));
const { chromium } = require('playwright-core');
const BASE = process.env.VESK_WEB_BASE.replace(/\/+$/, '');
const REAL = process.env.VESK_WEB_REAL === '1';
const RUNS = Number(process.env.VESK_BENCH_RUNS || 5);
const BUDGET = 6 * 1024 * 1024;
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const quantile = (v, q) => {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};

function chromiumPath() {
  if (process.env.VESK_CHROMIUM) return process.env.VESK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    if (fs.existsSync(path.join(dir, 'chromium'))) return path.join(dir, 'chromium');
  }
  throw new Error('no chromium on PATH');
}

// The app's own frame times (input, its frame, the drawing calls; the
// browser's compositing not included), per scene of a short tour by the
// names of its elements (veskApp.find), 2 s each after the scene has settled.
const SCENES = [
  ['Home', null, null],
  ['Story list (the test server\'s stories)', 'SwitchToStoryScene', 'homeButton'],
  ['Map', 'SwitchToMapScene', 'SwitchToHome'],
  ['Immersive (the square)', 'SwitchToImmersiveScene', 'SwitchToHomeScene'],
  ['Indoor AR (the simulated world)', 'SwitchToIndoorScene', 'BackButton'],
];
const sceneRows = [];
async function tapName(page, name) {
  await page.waitForFunction((n) => window.veskApp?.find(n), name, { timeout: 30000, polling: 100 });
  const box = await page.evaluate((n) => window.veskApp.find(n), name);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}
const appFrames = (page) =>
  page.evaluate(() => {
    const out = _malloc(8 * 1200);
    const n = Module._vesk_web_frame_times(out, 1200);
    const times = Array.prototype.slice.call(HEAPF64.subarray(out >> 3, (out >> 3) + n));
    _free(out);
    return times;
  });
async function sceneFrames(page) {
  if (await page.evaluate(() => Boolean(window.veskApp?.find('AckCloseBtn')))) await tapName(page, 'AckCloseBtn');
  for (const [label, open, back] of SCENES) {
    if (open) await tapName(page, open);
    await page.waitForTimeout(1500);  // the scene's fade and first answers
    await appFrames(page);
    await page.waitForTimeout(2000);
    const times = await appFrames(page);
    if (times.length) sceneRows.push([label, times]);
    if (back) {
      await tapName(page, back);
      await page.waitForFunction(() => window.veskApp?.find('SwitchToStoryScene'), null, { timeout: 30000 });
    }
  }
}

// The 50-story answer of bench_story_list_read, read in the page by the
// app's own reader (the web build's vesk_web_read_story_list), timed as the
// native program times it: median of 15 batches of 20 reads.
const ANSWER = process.env.VESK_STORY_ANSWER ? fs.readFileSync(process.env.VESK_STORY_ANSWER, 'utf8') : '';
const NATIVE_READ_MS = Number(process.env.VESK_NATIVE_READ_MS || 0);
let storyRead = null;
const readInPage = (page) =>
  page.evaluate((text) => {
    const n = lengthBytesUTF8(text);
    const at = _malloc(n + 1);
    stringToUTF8(text, at, n + 1);
    const batches = [];
    let read = 0;
    for (let b = 0; b < 15; b++) {
      const start = performance.now();
      for (let i = 0; i < 20; i++) read = Module._vesk_web_read_story_list(at, n);
      batches.push((performance.now() - start) / 20);
    }
    _free(at);
    batches.sort((a, c) => a - c);
    return { ms: batches[7], read };
  }, ANSWER);

const browser = await chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'],
});
const bytes = [];
const readyMs = [];
const bareMs = [];
const frames = [];
try {
  for (let run = 0; run < RUNS; run++) {
    // The bare page first, in a context of its own.
    const bare = await browser.newContext(PHONE);
    const barePage = await bare.newPage();
    await barePage.goto(`${BASE}/app/icons/icon-192.png`, { waitUntil: 'load' });
    bareMs.push(await barePage.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd));
    await bare.close();

    const context = await browser.newContext({ ...PHONE, serviceWorkers: 'allow' });
    const done = [];
    context.on('requestfinished', (request) => {
      done.push(request.sizes().then((s) => s.responseBodySize + s.responseHeadersSize).catch(() => 0));
    });
    const page = await context.newPage();
    await page.goto(`${BASE}/app/`);
    await page.waitForFunction(() => document.documentElement.dataset.veskReady, null, { timeout: 120000 });
    readyMs.push(await page.evaluate(() => performance.getEntriesByName('vesk-ready')[0].startTime));
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
    await page.waitForFunction(async () => (await caches.keys()).some((k) => k.startsWith('vesk-app-')), null, { timeout: 60000 });
    if (REAL && run === 0) {
      frames.push(
        ...(await page.evaluate(
          () =>
            new Promise((resolve) => {
              const stamps = [];
              const step = (t) => {
                stamps.push(t);
                if (t - stamps[0] < 3000) requestAnimationFrame(step);
                else resolve(stamps.slice(1).map((s, i) => s - stamps[i]));
              };
              requestAnimationFrame(step);
            })
        ))
      );
      await sceneFrames(page);
      if (ANSWER) storyRead = await readInPage(page);
    }
    bytes.push((await Promise.all(done)).reduce((a, b) => a + b, 0));
    await context.close();
  }
} finally {
  await browser.close();
}

const mb = (n) => `${(n / 1024 / 1024).toFixed(2)} MB`;
const ms = (n) => `${n.toFixed(1)} ms`;
const label = REAL ? 'web app' : 'web app (stand-in page)';
const rows = [
  [`${label}: first load, bytes as served`, mb(median(bytes)), mb(BUDGET), (median(bytes) / BUDGET).toFixed(2), '<= 6 MB'],
  [`${label}: first load on loopback, time to ready vs a bare page`, ms(median(readyMs)), ms(median(bareMs)),
    (median(readyMs) / median(bareMs)).toFixed(2), '-'],
];
if (frames.length) {
  rows.push([`${label} home screen (browser): p99 frame vs median`, ms(quantile(frames, 0.99)), ms(median(frames)),
    (quantile(frames, 0.99) / median(frames)).toFixed(2), '-']);
}
for (const [scene, times] of sceneRows) {
  rows.push([`${label} ${scene} (browser, the app's frame): p99 vs median`, ms(quantile(times, 0.99)), ms(median(times)),
    (quantile(times, 0.99) / median(times)).toFixed(2), '-']);
}
if (storyRead && storyRead.read === 50 && NATIVE_READ_MS > 0) {
  rows.push([`${label}: 50-story list answer read by the app's reader, browser vs native`, ms(storyRead.ms), ms(NATIVE_READ_MS),
    (storyRead.ms / NATIVE_READ_MS).toFixed(2), '-']);
} else if (ANSWER) {
  console.error(`web bench: the story list answer was not read in the page (${JSON.stringify(storyRead)})`);
}
for (const row of rows) console.log(row.join('\t'));
