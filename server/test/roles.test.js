'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { rolePermissions, callerRole, readsDrafts, publishedOnly, idempotencyKey, storedKey } = require('../lib/roles');
const { clientAddress } = require('../lib/proxy-trust');

test('each role gets what it must do and nothing that writes more', () => {
  const closed = rolePermissions({ visitorSubmissions: false });
  const open = rolePermissions({ visitorSubmissions: true, publicRead: true });
  const writes = (list) => list.filter((a) => /\.(create|update|delete|destroy)$/.test(a));
  assert.deepEqual(writes(closed.visitor), []);
  assert.deepEqual(writes(open.visitor), ['api::story.story.create']);
  assert.deepEqual(writes(open.curator), ['api::story.story.create', 'api::story.story.update']);
  for (const perms of [closed, open]) {
    for (const [role, list] of Object.entries(perms)) {
      assert.ok(!list.some((a) => /upload\.content-api\.(find|findOne|destroy)$/.test(a)), `${role} lists or deletes files`);
      assert.ok(!list.includes('api::story.story.delete'), `${role} deletes`);
    }
  }
  assert.deepEqual(closed.public, []);
  assert.deepEqual(writes(open.public), []);
  assert.deepEqual(closed.authenticated, ['plugin::users-permissions.user.me']);
});

test('only curators read drafts; everyone else gets published-only filters', () => {
  assert.equal(readsDrafts(callerRole({ role: { type: 'curator' } })), true);
  for (const user of [null, undefined, {}, { role: { type: 'visitor' } }, { role: { type: 'authenticated' } }]) {
    assert.equal(readsDrafts(callerRole(user)), false, JSON.stringify(user));
  }
  const published = { isPublished: { $eq: true } };
  assert.deepEqual(publishedOnly(undefined), published);
  assert.deepEqual(publishedOnly({}), published);
  // The caller's own filters, an $or of theirs too, stay inside the $and.
  const theirs = { $or: [{ isPublished: false }, { id: { $gt: 0 } }] };
  assert.deepEqual(publishedOnly(theirs), { $and: [theirs, published] });
});

test('idempotency keys: visible ASCII, bounded, kept apart per account', () => {
  assert.equal(idempotencyKey(undefined), undefined);
  assert.equal(idempotencyKey('0f8e-42'), '0f8e-42');
  assert.equal(idempotencyKey(['a', 'b']), 'a');
  for (const bad of ['', 'with space', 'x'.repeat(129), 'tab\there', 'é']) {
    assert.ok(idempotencyKey(bad).error, JSON.stringify(bad));
  }
  assert.notEqual(storedKey(1, 'k'), storedKey(2, 'k'));
});

test("a forwarded address counts only with the proxy's secret", () => {
  const secret = 's'.repeat(48);
  const forwarded = { 'x-forwarded-for': '203.0.113.9', 'x-vesk-proxy-secret': secret };
  const cases = [
    [forwarded, secret, '203.0.113.9'],
    [{ ...forwarded, 'x-forwarded-for': '198.51.100.1, 203.0.113.9' }, secret, '203.0.113.9'],
    [{ ...forwarded, 'x-vesk-proxy-secret': 'wrong' }, secret, '127.0.0.1'],
    [{ 'x-forwarded-for': '203.0.113.9' }, secret, '127.0.0.1'],
    // A single server has no secret: no header is believed, not even an empty secret.
    [{ ...forwarded, 'x-vesk-proxy-secret': '' }, '', '127.0.0.1'],
    [forwarded, '', '127.0.0.1'],
  ];
  for (const [headers, key, want] of cases) {
    assert.equal(clientAddress(headers, '127.0.0.1', key), want, JSON.stringify([headers, key]));
  }
});
