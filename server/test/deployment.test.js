'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { load } = require('../lib/deployment');

test('deployment settings: file values, environment overrides', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk-deploy-'));
  const file = path.join(dir, 'deployment.json');
  fs.writeFileSync(
    file,
    JSON.stringify({
      story_server_url: 'http://127.0.0.1:61234/',
      story_username: 'ann',
      story_password: 'pw1',
      admin_email: 'a@x.org',
      admin_password: 'Apw1',
      curator_email: 'c@x.org',
      curator_password: 'Cpw1',
    })
  );
  const cases = [
    [{}, { url: 'http://127.0.0.1:61234', host: '127.0.0.1', port: 61234, username: 'ann', password: 'pw1' }],
    [
      { VESK_STORY_SERVER_URL: 'http://localhost:8080', VESK_STORY_USERNAME: 'bob', VESK_STORY_PASSWORD: 'pw2' },
      { url: 'http://localhost:8080', host: 'localhost', port: 8080, username: 'bob', password: 'pw2' },
    ],
    [{ VESK_STORY_SERVER_URL: 'http://127.0.0.1' }, { port: 80 }],
  ];
  for (const [env, expected] of cases) {
    const got = load({ VESK_CONFIG: file, ...env });
    for (const [key, value] of Object.entries(expected)) assert.equal(got[key], value, `${key} with ${JSON.stringify(env)}`);
  }
  // The admin panel's first accounts, the same way.
  assert.deepEqual(load({ VESK_CONFIG: file }).admin, { email: 'a@x.org', password: 'Apw1' });
  assert.deepEqual(load({ VESK_CONFIG: file, VESK_ADMIN_PASSWORD: 'Apw2', VESK_CURATOR_EMAIL: 'd@x.org' }).curator, {
    email: 'd@x.org',
    password: 'Cpw1',
  });
  assert.deepEqual(load({ VESK_CONFIG: file, VESK_ADMIN_PASSWORD: 'Apw2' }).admin, {
    email: 'a@x.org',
    password: 'Apw2',
  });
  // The app's curator account and visitor submissions, the same way; a
  // submissions value that is not a yes or a no stops the start.
  assert.deepEqual(load({ VESK_CONFIG: file }).appCurator, { username: 'curator', password: '' });
  assert.equal(load({ VESK_CONFIG: file }).visitorSubmissions, false);
  assert.deepEqual(load({ VESK_CONFIG: file, VESK_APP_CURATOR_USERNAME: 'cur', VESK_APP_CURATOR_PASSWORD: 'c' }).appCurator, {
    username: 'cur',
    password: 'c',
  });
  assert.equal(load({ VESK_CONFIG: file, VESK_VISITOR_SUBMISSIONS: 'true' }).visitorSubmissions, true);
  assert.equal(load({ VESK_CONFIG: file, VESK_VISITOR_SUBMISSIONS: 'false' }).visitorSubmissions, false);
  assert.throws(() => load({ VESK_CONFIG: file, VESK_VISITOR_SUBMISSIONS: 'sometimes' }), /visitor_submissions/);
  assert.throws(() => load({ VESK_CONFIG: path.join(dir, 'missing.json') }), /cannot read deployment config/);
  fs.rmSync(dir, { recursive: true });
});
