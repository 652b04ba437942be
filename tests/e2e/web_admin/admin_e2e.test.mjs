// The story server's admin panel in a real browser (Debian's Chromium,
// headless, driven by playwright-core), against a story server of this test's
// own: a curator signs in, writes a story with a cover picture and a video and
// publishes it; then the app (vesk-headless) lists that story and its detail
// panel plays the video. Around it, the panel's refusals: a wrong password and
// its rate limit, uploads that are neither pictures nor videos, a file over
// the size limit, a story without a title or with coordinates out of range,
// the curator's reach, and accounts that a restart never resets.
//
// Screenshots of the list and edit views go to VESK_E2E_OUT (default: a
// temporary folder, printed).

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';
import { REPO, StoryServer } from './story_server.mjs';
import { pngPicture, polyglots, videoWith, writeMedia } from './media.mjs';
import http from 'node:http';

const run = promisify(execFile);
const OUT = process.env.VESK_E2E_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'vesk-admin-shots-'));
fs.mkdirSync(OUT, { recursive: true });

// The accounts as the server reads them (config/deployment.json, or VESK_CONFIG, with overrides).
const deployment = createRequire(import.meta.url)(path.join(REPO, 'server', 'lib', 'deployment.js')).load();
const CURATOR = deployment.curator;
const ADMIN = deployment.admin;
const APP_LOGIN = { identifier: deployment.username, password: deployment.password };
// The app's curator sign-in, where the deployment has one apart from the shared account.
const deploymentFile = JSON.parse(fs.readFileSync(deployment.file, 'utf8'));
const APP_CURATOR = deploymentFile.app_curator_username
  ? { identifier: deploymentFile.app_curator_username, password: deploymentFile.app_curator_password }
  : null;
const UPLOAD_LIMIT = 2 * 1024 * 1024;

const STORY = {
  title: 'The Lighthouse Keeper',
  tag: 'place',
  paragraphs: ['Lit since 1543 & kept by one family.', 'Climb the 365 steps at dawn.'],
  latitude: '44.3931',
  longitude: '8.9761',
  altitude: '12',
  link: 'https://example.org/lighthouse',
};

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

async function json(reply) {
  const text = await reply.text();
  try {
    return JSON.parse(text);
  } catch {
    return { unparsed: text };
  }
}

async function adminLogin(base, { email, password }) {
  const reply = await fetch(`${base}/admin/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  return { status: reply.status, body: await json(reply) };
}

async function appToken(base, login = APP_LOGIN) {
  const reply = await fetch(`${base}/api/auth/local`, {
    method: 'POST',
    body: new URLSearchParams(login),
  });
  const body = await json(reply);
  assert.equal(reply.status, 200, JSON.stringify(body));
  return body.jwt;
}

// A story as the app reads it (with its media and author).
// (Read by the app's curator, where there is one: the shared account is served no drafts.)
async function appStory(base, id) {
  const reply = await fetch(`${base}/api/stories/${id}?populate=*`, {
    headers: { Authorization: `Bearer ${await appToken(base, APP_CURATOR || APP_LOGIN)}` },
  });
  const body = await json(reply);
  assert.equal(reply.status, 200, JSON.stringify(body));
  return body.data.attributes;
}

async function upload(url, token, { name, type, bytes }) {
  const form = new FormData();
  form.append('files', new Blob([bytes], { type }), name);
  const reply = await fetch(url, { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form });
  return { status: reply.status, body: await json(reply) };
}

// A browser step that fails leaves a screenshot of where it stood.
function inBrowser(name, fn) {
  return async () => {
    try {
      await fn();
    } catch (err) {
      const shot = path.join(OUT, `failed-${name}.png`);
      await page?.screenshot({ path: shot, fullPage: true }).catch(() => {});
      err.message += ` (screenshot: ${shot})`;
      throw err;
    }
  };
}

let page;

// The page as a curator sees it, with the "Saved" notices gone, in a window
// tall enough for the whole view.
async function screenshot(name, height) {
  const notices = page.getByText('Success:');
  while ((await notices.count()) > 0) await page.waitForTimeout(200);
  const size = page.viewportSize();
  await page.setViewportSize({ width: size.width, height });
  await page.screenshot({ path: path.join(OUT, name) });
  await page.setViewportSize(size);
}

describe('the admin panel', () => {
  const server = new StoryServer({
    VESK_UPLOAD_SIZE_LIMIT: String(UPLOAD_LIMIT),
    VESK_LOGIN_RATE_MAX: '1000',
  });
  let browser;
  let media;
  let storyId;
  let curatorToken;

  before(async () => {
    await server.start();
    media = writeMedia(server.dir);
    browser = await chromium.launch({
      executablePath: findChromium(),
      // Chromium's sandbox does not run as root; everyone else keeps it.
      chromiumSandbox: process.getuid?.() !== 0,
      args: [
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    });
    page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    // The panel must work without the internet: nothing may leave the machine.
    page.on('request', (request) => {
      const url = request.url();
      if (!/^(http:\/\/127\.0\.0\.1:\d+\/|blob:|data:)/.test(url)) page.outsideRequests.push(url);
    });
    page.outsideRequests = [];
    // The panel runs under a policy without inline scripts: anything it blocks shows here.
    page.policyViolations = [];
    page.on('console', (message) => {
      if (/Content Security Policy/i.test(message.text())) page.policyViolations.push(message.text());
    });
    console.log(`# screenshots in ${OUT}`);
  });

  after(async () => {
    await browser?.close();
    if (process.env.VESK_E2E_KEEP_SERVER) console.log(`# server log: ${server.logFile}`);
    else await server.remove();
  });

  test(
    'is served at /admin; a wrong password is refused, the right one signs the curator in',
    inBrowser('login', async () => {
      await page.goto(`${server.url}/admin`);
      await page.getByLabel('Email').fill(CURATOR.email);
      await page.getByLabel('Password').fill('Not-the-password1');
      await page.getByRole('button', { name: 'Login' }).click();
      await page.getByText('Invalid credentials').waitFor();

      await page.getByLabel('Password').fill(CURATOR.password);
      await page.getByRole('button', { name: 'Login' }).click();
      await page.getByRole('link', { name: 'Content Manager' }).waitFor();
      curatorToken = JSON.parse(
        await page.evaluate(() => localStorage.getItem('jwtToken') || sessionStorage.getItem('jwtToken'))
      );
      assert.ok(curatorToken, 'the panel keeps a token after signing in');
    })
  );

  test(
    'the curator writes a story with a cover picture and a video and publishes it',
    inBrowser('story', async () => {
      await page.getByRole('link', { name: 'Content Manager' }).click();
      await page.getByRole('link', { name: 'Create new entry' }).first().click();
      await page.getByLabel('Title').fill(STORY.title);
      // The tag is one of the app's, from a list.
      await page.getByLabel('Tag').click();
      const tags = (await page.getByRole('option').allInnerTexts()).map((t) => t.trim()).filter((t) => t);
      assert.deepEqual(tags.filter((t) => !/choose/i.test(t)), ['place', 'buildings', 'nature', 'art', 'history']);
      await page.getByRole('option', { name: STORY.tag, exact: true }).click();

      // Coordinates are hinted in degrees, not as a length; the app's own
      // fields are read-only and say who sets them.
      await page.getByText('In degrees, from -90 (south) to 90 (north).').waitFor();
      assert.equal(await page.getByText(/characters/).count(), 0, 'no hint counts characters');
      assert.ok(await page.locator('input[name="anchor_id"]').isDisabled(), 'the anchor id is read-only');
      assert.equal(
        await page.getByText('set by the app when a curator places the story', { exact: false }).count(),
        2,
        'the anchor and the offset say who sets them'
      );
      // The editor offers what the app shows: no tables, no media library.
      await page.locator('.ck-editor__editable').waitFor();
      assert.equal(await page.locator('.ck-toolbar [data-cke-tooltip-text="Insert table"]').isVisible(), false);
      assert.equal(await page.locator('.ck-toolbar [data-cke-tooltip-text="Media Library"]').isVisible(), false);
      assert.ok(await page.locator('.ck-toolbar [data-cke-tooltip-text^="Bold"]').isVisible(), 'bold stays');

      // The text editor writes HTML: two paragraphs, typed as a curator would.
      await page.locator('.ck-editor__editable').click();
      await page.keyboard.type(STORY.paragraphs[0]);
      await page.keyboard.press('Enter');
      await page.keyboard.type(STORY.paragraphs[1]);

      // Pictures and videos come through the media library: upload, then pick.
      for (const file of [media.picture, media.video]) {
        await page.getByText('Click to add an asset').first().click();
        await page.getByRole('button', { name: 'Add more assets' }).click();
        await page.locator('input[type=file]').setInputFiles(file);
        await page.getByRole('button', { name: /Upload 1 asset/ }).click();
        await page.getByRole('button', { name: 'Finish' }).click();
        await page.getByText(path.basename(file)).first().waitFor();
      }

      await page.locator('input[name="link"]').fill(STORY.link);
      await page.getByLabel('Latitude (°)').fill(STORY.latitude);
      await page.getByLabel('Longitude (°)').fill(STORY.longitude);
      await page.getByLabel('Altitude (m)').fill(STORY.altitude);
      // Saved unpublished first, then published.
      const published = page.getByRole('checkbox', { name: 'Published' });
      await published.setChecked(false);
      await page.getByRole('button', { name: 'Save' }).click();
      await page.waitForURL(/api::story\.story\/\d+$/);
      storyId = Number(page.url().split('/').pop());
      assert.equal((await appStory(server.url, storyId)).isPublished, false);

      await published.setChecked(true);
      await page.getByRole('button', { name: 'Save' }).click();
      await page.getByText('Saved', { exact: false }).first().waitFor();
      // The editor reads back exactly what it saved: nothing is left to save.
      await page.getByRole('button', { name: 'Save', disabled: true }).waitFor();
      await page.getByText('curator', { exact: true }).first().waitFor(); // the author, from the app's login
      await screenshot('admin-edit.png', 1800);

      await page.getByRole('link', { name: 'Back' }).click();
      const row = page.getByRole('row', { name: new RegExp(STORY.title) });
      await row.waitFor();
      const cells = await row.getByRole('gridcell').allInnerTexts();
      for (const shown of [String(storyId), STORY.title, STORY.tag, 'true', STORY.latitude, STORY.longitude]) {
        assert.ok(
          cells.some((cell) => cell.trim() === shown),
          `the list row shows ${shown}: ${JSON.stringify(cells)}`
        );
      }
      await screenshot('admin-list.png', 600);
      assert.deepEqual(page.outsideRequests, [], 'the panel asked nothing outside the machine');
      assert.deepEqual(page.policyViolations, [], 'the panel needs nothing its policy blocks');

      // What the app will read: the shape it always had, paragraphs apart, a plain "&".
      const a = await appStory(server.url, storyId);
      assert.equal(a.content, STORY.paragraphs.map((p) => `<p>${p}</p>`).join('\n'));
      assert.equal(a.isPublished, true);
      assert.deepEqual([a.latitude, a.longitude, a.altitude], [44.3931, 8.9761, 12]);
      assert.equal(a.cover_image.data[0].attributes.mime, 'image/png');
      assert.match(a.cover_image.data[0].attributes.formats.thumbnail.url, /^\/uploads\//);
      assert.equal(a.video.data[0].attributes.mime, 'video/mp4');
      // A story the panel creates gets the app's curator account as its author.
      assert.equal(a.user.data.attributes.username, (APP_CURATOR || APP_LOGIN).identifier);
    })
  );

  test('the app lists the story, shows its paragraphs apart and plays its video', async () => {
    assert.ok(storyId, 'the story was created');
    const bin = process.env.VESK_HEADLESS_BIN || path.join(REPO, 'build', 'bin', 'vesk-headless');
    const script = path.join(server.dir, 'story.vesk');
    fs.writeFileSync(
      script,
      [
        'await AckCloseBtn 30',
        'press AckCloseBtn',
        'press SwitchToStoryScene',
        `await StoryItem_${storyId} 30`,
        `press StoryItem_${storyId}`,
        'await InfoTabTitle 10',
        'wait 1',
        'dump',
        'press InfoTabPlayButton',
        'wait 3',
        'quit',
        '',
      ].join('\n')
    );
    const appData = path.join(server.dir, 'app-data');
    const { stdout } = await run(bin, ['--data-dir', appData, '--script', script], {
      env: { ...process.env, VESK_STORY_SERVER_URL: server.url },
      timeout: 120_000,
      maxBuffer: 64 * 1024 * 1024,
    });
    fs.writeFileSync(path.join(OUT, 'vesk-headless.log'), stdout);
    const lines = stdout.split('\n');
    const has = (text) => lines.some((line) => line.includes(text));
    assert.ok(has(`StoryItemTitle: ${STORY.title}`), 'the list shows the story');
    assert.ok(has(`InfoTabTitle: <b>${STORY.title}</b>`), 'the detail panel shows it');
    // The panel's text keeps the paragraphs on lines of their own (a line break is written \n).
    assert.ok(has(`InfoTabContent: ${STORY.paragraphs.join('\\n')}`), 'paragraphs apart, "&" plain');
    const videoUrl = lines.find((line) => line.includes('[video] source '))?.split('[video] source ')[1];
    assert.match(videoUrl ?? '', new RegExp(`^${server.url}/uploads/.*\\.mp4$`));
    assert.ok(has('[video] prepared') && has('[video] playing'), 'the video plays');
  });

  test(
    'the edit view refuses an empty title and coordinates out of range',
    inBrowser('refusals', async () => {
      await page.goto(`${server.url}/admin/content-manager/collection-types/api::story.story/create`);
      await page.getByLabel('Latitude (°)').fill('95');
      await page.getByLabel('Longitude (°)').fill('-181');
      await page.getByRole('button', { name: 'Save' }).click();
      await page.getByText('This value is required.').waitFor();
      await page.getByText('The value is too high (max: 90).').waitFor();
      await page.getByText('The value is too low (min: -180).').waitFor();
    })
  );

  test("the content API refuses the same, and takes the app's own create body as before", async () => {
    const token = await appToken(server.url);
    const create = (data) =>
      fetch(`${server.url}/api/stories`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ data }),
      }).then(async (reply) => ({ status: reply.status, body: await json(reply) }));
    // The members and order the app writes (numbers as text).
    const appBody = (changes) => ({
      content: 'C',
      title: 'T',
      user: '1',
      anchor_id: '0',
      latitude: '0',
      longitude: '0',
      altitude: '0',
      tag: 'buildings',
      isPublished: true,
      object_transform: [{ x: 0, y: 0, z: 0 }],
      ...changes,
    });
    const refused = [
      [{ title: '' }, /title must be at least 1 characters/],
      [{ title: undefined }, /title must be defined/],
      [{ latitude: '90.5' }, /latitude must be less than or equal to 90/],
      [{ latitude: '-91' }, /latitude must be greater than or equal to -90/],
      [{ longitude: '180.01' }, /longitude must be less than or equal to 180/],
      [{ longitude: '-200' }, /longitude must be greater than or equal to -180/],
    ];
    for (const [changes, message] of refused) {
      const { status, body } = await create(appBody(changes));
      assert.equal(status, 400, JSON.stringify(changes));
      assert.match(body.error.message, message);
    }
    for (const edge of [{ latitude: '90', longitude: '-180' }, { latitude: '-90', longitude: '180' }, {}]) {
      const { status, body } = await create(appBody(edge));
      assert.equal(status, 200, `${JSON.stringify(edge)}: ${JSON.stringify(body)}`);
    }
  });

  test('uploads: only JPEG or PNG pictures and videos, within the size limit', async () => {
    const token = await appToken(server.url);
    const before = server.uploadedFiles().length;
    const refused = [
      { name: 'cover-image.png', type: 'image/png', bytes: Buffer.from('not a picture at all\n') },
      {
        name: 'notes.pdf',
        type: 'application/pdf',
        bytes: Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n'),
      },
      {
        name: 'sign.svg',
        type: 'image/svg+xml',
        bytes: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>'),
      },
      {
        name: 'anim.gif',
        type: 'image/gif',
        bytes: Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64'),
      },
    ];
    for (const file of refused) {
      const { status, body } = await upload(`${server.url}/api/upload`, token, file);
      assert.equal(status, 400, file.name);
      assert.match(
        body.error.message,
        new RegExp(`Only JPEG or PNG pictures and videos can be uploaded; "${file.name.replace('.', '\\.')}"`)
      );
    }
    // The admin panel's own upload route is guarded the same way.
    const viaAdmin = await upload(`${server.url}/upload`, curatorToken, refused[0]);
    assert.equal(viaAdmin.status, 400);

    const tooBig = await upload(`${server.url}/api/upload`, token, {
      name: 'long-tour.mp4',
      type: 'video/mp4',
      bytes: Buffer.concat([fs.readFileSync(media.video), Buffer.alloc(UPLOAD_LIMIT)]),
    });
    assert.equal(tooBig.status, 413);
    assert.equal(tooBig.body.error.message, 'The file is larger than the upload limit of 2 MB.');
    assert.equal(server.uploadedFiles().length, before, 'nothing refused was stored');

    // A picture is judged by its bytes, whatever type the sender claims.
    const png = await upload(`${server.url}/api/upload`, token, {
      name: 'cover-image.png',
      type: 'application/octet-stream',
      bytes: pngPicture(64, 48),
    });
    assert.equal(png.status, 200, JSON.stringify(png.body));
    assert.equal(png.body[0].mime, 'image/png');
  });

  test(
    'polyglot uploads never run a script in the admin origin, whoever uploads them',
    inBrowser('polyglots', async () => {
      // The payload sets a global, changes the title and calls back to a listener of the test's own.
      const calls = [];
      const listener = http.createServer((req, res) => {
        calls.push(req.url);
        res.end();
      });
      await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
      const callback = `http://127.0.0.1:${listener.address().port}/owned`;
      const payload = `window.vesk_owned=1;document.title='owned';fetch('${callback}');new Image().src='${callback}'`;
      try {
        const visitorToken = await appToken(server.url);
        const uploaders = [
          ['the shared app account', `${server.url}/api/upload`, visitorToken],
          ['the admin panel curator', `${server.url}/upload`, curatorToken],
        ];
        if (APP_CURATOR) uploaders.push(['the app curator', `${server.url}/api/upload`, await appToken(server.url, APP_CURATOR)]);
        const stored = [];
        for (const [who, route, token] of uploaders) {
          for (const file of polyglots(payload)) {
            const bytes = file.video ? videoWith(media.video, file.bytes) : file.bytes;
            const { status, body } = await upload(route, token, { ...file, bytes });
            if (status === 400) continue; // refused: nothing to open
            // The shared account uploads pictures only: a video of its own is refused.
            if (status === 403 && file.video && token === visitorToken) continue;
            assert.equal(status, 200, `${who}, ${file.what}: ${JSON.stringify(body)}`);
            const url = body[0].url;
            assert.match(url, /^\/uploads\/[^/]+\.(png|jpg|mp4|webm)$/, `${who}, ${file.what}`);
            stored.push({ who, what: file.what, url });
          }
        }
        // The two that carry their payload inside a valid file are stored, by every uploader
        // (the shared account's only the picture).
        assert.equal(stored.length, uploaders.length * 2 - 1, JSON.stringify(stored));

        // A signed-in super admin opens each link, and a page of the admin panel loads each as a script.
        const context = await browser.newContext();
        try {
          const admin = await context.newPage();
          await admin.goto(`${server.url}/admin`);
          await admin.getByLabel('Email').fill(ADMIN.email);
          await admin.getByLabel('Password').fill(ADMIN.password);
          await admin.getByRole('button', { name: 'Login' }).click();
          await admin.getByRole('link', { name: 'Content Manager' }).waitFor();
          for (const { who, what, url } of stored) {
            const reply = await admin.goto(`${server.url}${url}`);
            assert.equal(reply.status(), 200);
            assert.equal(reply.headers()['x-content-type-options'], 'nosniff');
            assert.match(reply.headers()['content-security-policy'], /sandbox/);
            await admin.waitForTimeout(300);
            assert.equal(await admin.evaluate(() => window.vesk_owned), undefined, `${who}, ${what}: opened`);
            assert.notEqual(await admin.title(), 'owned', `${who}, ${what}: opened`);
          }
          await admin.goto(`${server.url}/admin`);
          await admin.getByRole('link', { name: 'Content Manager' }).waitFor();
          for (const { who, what, url } of stored) {
            const outcome = await admin.evaluate(
              (src) =>
                new Promise((resolve) => {
                  const script = document.createElement('script');
                  script.src = src;
                  script.onload = () => resolve('loaded');
                  script.onerror = () => resolve('refused');
                  document.head.append(script);
                }),
              url
            );
            assert.equal(outcome, 'refused', `${who}, ${what}: loaded as a script`);
            assert.equal(await admin.evaluate(() => window.vesk_owned), undefined, `${who}, ${what}: as a script`);
          }
        } finally {
          await context.close();
        }
        assert.deepEqual(calls, [], 'no payload called back');
      } finally {
        listener.close();
      }
    })
  );

  test('stored uploads are checked at start: a page is quarantined, a picture under a wrong name renamed', async () => {
    const uploads = path.join(server.dir, 'public', 'uploads');
    fs.writeFileSync(path.join(uploads, 'legacy_page.html'), Buffer.concat([pngPicture(8, 8), Buffer.from('<script>1</script>')]));
    fs.writeFileSync(path.join(uploads, 'legacy_picture.js'), pngPicture(8, 8));
    await server.stop();
    await server.start();
    const files = server.uploadedFiles();
    assert.ok(!files.includes('legacy_page.html') && !files.includes('legacy_picture.js'), files.join(' '));
    assert.ok(files.includes('legacy_picture.png'));
    assert.ok(fs.existsSync(path.join(server.dir, 'data', 'quarantine', 'legacy_page.html')));
    assert.equal((await fetch(`${server.url}/uploads/legacy_page.html`)).status, 404);
    assert.match(server.logTail(200), /upload legacy_page\.html has \d+ bytes of something else after its end: moved to/);
  });

  test('a wrong admin password is rate-limited as the panel does: five tries, then 429', async () => {
    const statuses = [];
    for (let i = 0; i < 7; i++) {
      statuses.push(
        (await adminLogin(server.url, { email: 'intruder@vesk.local', password: `Guess-number${i}` })).status
      );
    }
    assert.deepEqual(statuses, [400, 400, 400, 400, 400, 429, 429]);
  });

  test('the curator reaches stories and media, not the server settings', async () => {
    const asCurator = (method, route) =>
      fetch(`${server.url}${route}`, {
        method,
        headers: { Authorization: `Bearer ${curatorToken}`, 'Content-Type': 'application/json' },
        body: method === 'GET' ? undefined : '{}',
      });
    const allowed = ['/content-manager/collection-types/api::story.story', '/upload/files'];
    const forbidden = [
      ['GET', '/admin/users'],
      ['GET', '/admin/roles'],
      ['GET', '/admin/api-tokens'],
      ['GET', '/admin/webhooks'],
      ['GET', '/admin/transfer/tokens'],
      ['GET', '/upload/settings'],
      ['GET', '/users-permissions/roles'],
      ['GET', '/users-permissions/advanced'],
      ['GET', '/content-type-builder/content-types'],
      ['PUT', '/content-manager/content-types/api::story.story/configuration'],
      ['PUT', '/content-manager/collection-types/plugin::users-permissions.user/1'],
    ];
    for (const route of allowed) assert.equal((await asCurator('GET', route)).status, 200, route);
    for (const [method, route] of forbidden)
      assert.equal((await asCurator(method, route)).status, 403, `${method} ${route}`);
    // Of the app's login accounts the curator sees the user names, nothing else.
    const account = await json(
      await asCurator('GET', '/content-manager/collection-types/plugin::users-permissions.user/1')
    );
    const bookkeeping = ['id', 'createdAt', 'updatedAt', 'createdBy', 'updatedBy'];
    assert.deepEqual(
      Object.keys(account).filter((key) => !bookkeeping.includes(key)),
      ['username']
    );
  });

  test('a restart with other deployment passwords resets no account', async () => {
    await server.stop();
    await server.start({ VESK_ADMIN_PASSWORD: 'Changed-admin1', VESK_CURATOR_PASSWORD: 'Changed-curator1' });
    for (const account of [ADMIN, CURATOR]) {
      assert.equal((await adminLogin(server.url, account)).status, 200, `${account.email} keeps its password`);
    }
    assert.equal((await adminLogin(server.url, { ...CURATOR, password: 'Changed-curator1' })).status, 400);
    assert.equal((await appStory(server.url, storyId)).title, STORY.title);
  });
});
