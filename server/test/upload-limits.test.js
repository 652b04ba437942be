'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { uploadSettings, uploadPolicy, MB } = require('../lib/upload-policy');
const { prepareTempDir, sweepTempDir, MARKER } = require('../lib/temp-dir');
const { Semaphore } = require('../lib/semaphore');
const { withoutInlineScripts, servedPath } = require('../src/middlewares/headers');

test('the shared account gets the small quota and one file a request; curators more; the admin panel no quota', () => {
  const settings = uploadSettings({});
  const policy = (account) => uploadPolicy(account, { sharedUsername: 'visitor', settings });
  assert.deepEqual(policy({ kind: 'app', username: 'visitor' }), { quota: 200 * MB, files: 1 });
  assert.deepEqual(policy({ kind: 'app', username: 'curator' }), { quota: 4096 * MB, files: 5 });
  assert.deepEqual(policy({ kind: 'admin' }), { quota: 0, files: 20 });
  assert.deepEqual(policy({ kind: 'api-token' }), { quota: 0, files: 20 });

  const tuned = uploadSettings({ VESK_UPLOAD_QUOTA_SHARED_MB: '5', VESK_UPLOAD_QUOTA_MB: '0', VESK_UPLOAD_FILES: '2' });
  assert.deepEqual(uploadPolicy({ kind: 'app', username: 'v' }, { sharedUsername: 'v', settings: tuned }), {
    quota: 5 * MB,
    files: 1,
  });
  assert.deepEqual(uploadPolicy({ kind: 'app', username: 'c' }, { sharedUsername: 'v', settings: tuned }), {
    quota: 0,
    files: 2,
  });
  for (const [name, value] of [
    ['VESK_UPLOAD_QUOTA_MB', '-1'],
    ['VESK_UPLOAD_FILES', '0'],
    ['VESK_UPLOAD_MAX_PIXELS', '1e9x'],
    ['VESK_IMAGE_CONVERSIONS', '1.5'],
  ]) {
    assert.throws(() => uploadSettings({ [name]: value }), new RegExp(`${name} must be a whole number`));
  }
});

test("the start-up sweep empties the server's own temporary folder and never another", (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'temp-dir-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const own = prepareTempDir(path.join(root, 'run', 'tmp', 'server'));
  fs.writeFileSync(path.join(own, 'upload_3f2a'), 'x');
  fs.mkdirSync(path.join(own, 'strapi-upload-ab12'));
  fs.writeFileSync(path.join(own, 'strapi-upload-ab12', 'a.png'), 'x');
  assert.deepEqual(sweepTempDir(own).sort(), ['strapi-upload-ab12', 'upload_3f2a']);
  assert.deepEqual(fs.readdirSync(own), [MARKER]);

  // A folder the server did not make (say TMPDIR pointed at /tmp): untouched.
  const other = path.join(root, 'shared');
  fs.mkdirSync(other);
  fs.writeFileSync(path.join(other, 'upload_someone-elses'), 'x');
  assert.equal(sweepTempDir(other), null);
  assert.deepEqual(fs.readdirSync(other), ['upload_someone-elses']);
  assert.deepEqual(sweepTempDir(path.join(root, 'missing')), []);
});

test('the semaphore lets N in at once, in order, and frees a slot when one fails', async () => {
  const semaphore = new Semaphore(2);
  let inside = 0;
  let most = 0;
  const order = [];
  const gates = [];
  const job = (n) =>
    semaphore.run(async () => {
      inside += 1;
      most = Math.max(most, inside);
      order.push(n);
      await new Promise((resolve) => gates.push(resolve));
      inside -= 1;
      if (n === 1) throw new Error('conversion failed');
      return n;
    });
  const runs = [1, 2, 3, 4, 5].map(job);
  const settle = Promise.allSettled(runs);
  while (order.length < 5) {
    await new Promise((resolve) => setImmediate(resolve));
    assert.ok(inside <= 2);
    gates.shift()?.();
  }
  while (gates.length) gates.shift()();
  const outcome = await settle;
  assert.equal(most, 2);
  assert.deepEqual(order, [1, 2, 3, 4, 5]);
  assert.equal(outcome[0].status, 'rejected');
  assert.deepEqual(
    outcome.slice(1).map((o) => o.value),
    [2, 3, 4, 5]
  );
});

test("the admin panel's policy loses 'unsafe-inline' scripts and keeps the rest", () => {
  assert.equal(
    withoutInlineScripts("default-src 'self';script-src 'self' 'unsafe-inline';style-src 'self' 'unsafe-inline'"),
    "default-src 'self';script-src 'self';style-src 'self' 'unsafe-inline'"
  );
  assert.equal(withoutInlineScripts("script-src-attr 'none'"), "script-src-attr 'none'");
  assert.equal(withoutInlineScripts("script-src 'self' 'self' 'unsafe-inline';img-src 'self'"), "script-src 'self';img-src 'self'");
});

test('paths are judged as the static servers will read them', () => {
  const cases = [
    ['/uploads/a_1.png', '/uploads/a_1.png'],
    ['//uploads/a_1.html', '/uploads/a_1.html'],
    ['/admin/../uploads/a_1.html', '/uploads/a_1.html'],
    ['/%75ploads/a_1.html', '/uploads/a_1.html'],
    ['/uploads%5Ca_1.html', '/uploads/a_1.html'],
    ['/uploads/%2e%2e/robots.txt', '/robots.txt'],
    ['/%E0%A4%A', '/%E0%A4%A'],
  ];
  for (const [raw, served] of cases) assert.equal(servedPath(raw), served, raw);
});
