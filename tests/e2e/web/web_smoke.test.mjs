// The web build in a phone-sized headless Chromium: the page loads, the app
// reaches its Home scene, and the canvas shows a picture (not one flat
// colour). The page's folder (build-web/app/, or VESK_WEB_APP) is served by
// a static file server on a free loopback port; the app's own story server
// is not needed for this much. Screenshots go to VESK_E2E_OUT.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const appDir = process.env.VESK_WEB_APP || path.join(root, 'build-web/app');
const outDir = process.env.VESK_E2E_OUT || fs.mkdtempSync('/tmp/vesk-web-e2e-');

function findChromium() {
  if (process.env.VESK_CHROMIUM) return process.env.VESK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh installs it; VESK_CHROMIUM names another)');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on('error', reject);
  });
}

async function waitForServer(url, deadline) {
  while (Date.now() < deadline) {
    try {
      if ((await fetch(url)).ok) return;
    } catch {}
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no answer from ${url}`);
}

// The canvas's pixels, read in the page: how many distinct colours a grid of
// samples holds (one flat colour is a blank frame).
async function canvasColours(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const ctx = copy.getContext('2d');
    ctx.drawImage(canvas, 0, 0);
    const { data } = ctx.getImageData(0, 0, copy.width, copy.height);
    const colours = new Set();
    for (let y = 0; y < copy.height; y += 7) {
      for (let x = 0; x < copy.width; x += 7) {
        const i = (y * copy.width + x) * 4;
        colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      }
    }
    return colours.size;
  });
}

let server;
let browser;
let page;
let baseUrl;
const lines = [];

before(async () => {
  assert.ok(fs.existsSync(path.join(appDir, 'vesk.wasm')), `no web build in ${appDir} (scripts/build-web.sh)`);
  const port = await freePort();
  server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', appDir], {
    stdio: 'ignore',
  });
  baseUrl = `http://127.0.0.1:${port}/`;
  await waitForServer(baseUrl, Date.now() + 30000);  // python3 may start slowly (a version manager's shim)
  browser = await chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  page = await context.newPage();
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));
});

after(async () => {
  fs.writeFileSync(path.join(outDir, 'web-console.log'), lines.join('\n') + '\n');
  await browser?.close();
  server?.kill();
});

test('the page reaches the Home scene and draws it', async () => {
  const started = Date.now();
  await page.goto(baseUrl);
  const deadline = Date.now() + 60000;
  while (!lines.some((l) => l.includes('[scene] Home'))) {
    const error = lines.find((l) => l.startsWith('pageerror') || l.includes('could not start'));
    assert.ok(!error, `the page failed: ${error}`);
    assert.ok(Date.now() < deadline, `no Home scene within 60 s; the console:\n${lines.slice(-30).join('\n')}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  const toHome = Date.now() - started;
  await page.waitForTimeout(1500);  // the scene's fade and its first pictures
  const shot = path.join(outDir, 'web-home.png');
  await page.screenshot({ path: shot });
  const colours = await canvasColours(page);
  console.log(`web e2e: Home after ${toHome} ms; ${colours} colours on the canvas; screenshot ${shot}`);
  assert.ok(colours > 8, `the canvas looks blank (${colours} colours)`);
});
