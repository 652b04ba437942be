'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const anchors = require('../lib/cloud-anchors');
const { rolePermissions } = require('../lib/roles');

const good = () => ({
  ttlDays: 7,
  host: {
    latitude: 44.39123,
    longitude: 8.980497,
    altitude: 19.5,
    eunRotation: [0, 0.3826834, 0, 0.9238795],
    horizontalAccuracy: 3.2,
    verticalAccuracy: 4,
    headingAccuracy: 12,
  },
  anchor: { position: [0.4, -1.2, 2.5], rotation: [0, 0, 0, 1] },
});

test('a host request becomes a record of its known members only, each checked', () => {
  const sent = good();
  sent.host.extra = 'dropped';
  sent.owner = 1;
  const record = anchors.hostRecord(sent);
  assert.deepEqual(Object.keys(record).sort(), ['anchor', 'host', 'ttlDays']);
  assert.equal(record.host.extra, undefined);
  assert.deepEqual(record.anchor.position, [0.4, -1.2, 2.5]);

  const bad = [
    ['no data', null, /data must be an object/],
    ['a lifetime of 0 days', { ttlDays: 0 }, /ttlDays/],
    ['a lifetime over a year', { ttlDays: 366 }, /ttlDays/],
    ['half a day', { ttlDays: 1.5 }, /ttlDays/],
    ['a latitude off the Earth', { host: { ...good().host, latitude: 91 } }, /latitude must lie between/],
    ['a longitude as text', { host: { ...good().host, longitude: '8.9' } }, /longitude must be a number/],
    ['an infinite altitude', { host: { ...good().host, altitude: Infinity } }, /altitude must be a number/],
    ['a negative accuracy', { host: { ...good().host, horizontalAccuracy: -1 } }, /horizontalAccuracy/],
    ['a rotation that is no rotation', { host: { ...good().host, eunRotation: [0, 0, 0, 2] } }, /eunRotation/],
    ['three numbers for a rotation', { anchor: { position: [0, 0, 0], rotation: [0, 0, 1] } }, /rotation must be 4/],
    ['an anchor a kilometre and more away', { anchor: { position: [0, 0, 1001], rotation: [0, 0, 0, 1] } }, /position\[2\]/],
    ['no anchor', { anchor: undefined }, /data.anchor must be an object/],
  ];
  for (const [name, change, message] of bad) {
    const data = change === null ? null : { ...good(), ...change };
    assert.throws(() => anchors.hostRecord(data), message, name);
  }
});

test('records expire after their lifetime and identifiers are random and well-formed', () => {
  const now = Date.UTC(2027, 0, 1);
  const at = anchors.expiresAt(2, now);
  assert.equal(at.getTime() - now, 2 * anchors.DAY_MS);
  assert.equal(anchors.isExpired({ expires_at: at.toISOString() }, now + 2 * anchors.DAY_MS - 1), false);
  assert.equal(anchors.isExpired({ expires_at: at.toISOString() }, now + 2 * anchors.DAY_MS), true);
  assert.equal(anchors.isExpired(null, now), true);

  const ids = new Set(Array.from({ length: 100 }, anchors.newAnchorId));
  assert.equal(ids.size, 100);
  for (const id of ids) assert.ok(anchors.isAnchorId(id), id);
  for (const bad of ['', '1', 'x'.repeat(23), "abc'; DROP TABLE--xxxxx", '../../../../etc/passwd', 42]) {
    assert.equal(anchors.isAnchorId(bad), false, String(bad));
  }
});

test('curators host and resolve anchors; the shared account only resolves; nobody else either', () => {
  for (const perms of [rolePermissions(), rolePermissions({ visitorSubmissions: true, publicRead: true })]) {
    const anchorActions = (role) => perms[role].filter((a) => a.startsWith('api::cloud-anchor.')).sort();
    assert.deepEqual(anchorActions('curator'), ['api::cloud-anchor.cloud-anchor.host', 'api::cloud-anchor.cloud-anchor.resolve']);
    assert.deepEqual(anchorActions('visitor'), ['api::cloud-anchor.cloud-anchor.resolve']);
    assert.deepEqual(anchorActions('authenticated'), []);
    assert.deepEqual(anchorActions('public'), []);
  }
});
