import { chromium } from 'playwright-core';
const url = process.argv[2];
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'] });
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
const page = await context.newPage();
page.on('console', (m) => { if (!m.text().startsWith('[')) console.log('console:', m.text()); });
await page.goto(url);
await page.waitForFunction(() => document.documentElement.dataset.veskReady, null, { timeout: 60000 });
await page.waitForTimeout(3000);
console.log(await page.evaluate(() => {
  const c = document.getElementById('canvas');
  const r = c.getBoundingClientRect();
  const el = document.elementFromPoint(195, 830);
  return JSON.stringify({ rect: [r.left, r.top, r.width, r.height], buf: [c.width, c.height], inner: [innerWidth, innerHeight], vv: [visualViewport.width, visualViewport.height], body: document.body.getBoundingClientRect().height, html: document.documentElement.clientHeight, el: el && (el.id || el.tagName), dpr: devicePixelRatio });
}));
await page.screenshot({ path: '/tmp/webapp_probe/shot.png' });
await browser.close();
