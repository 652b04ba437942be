'use strict';

// The upload quota's accounting and the submission limits' counters on a
// real database (SQLite in memory, through the server's own knex). Skipped
// before the server's npm install.

const test = require('node:test');
const assert = require('node:assert/strict');
const { hourCounter, submissionSettings, HOUR_MS } = require('../lib/submission-limits');

let knexFactory;
try {
  knexFactory = require('knex');
  require('better-sqlite3');
} catch {
  knexFactory = null;
}
const skip = knexFactory ? false : 'the server is not installed (server/scripts/install.sh)';

// The parts of Strapi the accounting uses: the connection, the core store,
// the upload plugin's files, lifecycles.
function fakeStrapi(knex, files = new Set()) {
  const stores = new Map();
  const store = ({ type, name = '', key }) => ({
    get: async () => stores.get(`${type}:${name}:${key}`),
    set: async ({ value }) => stores.set(`${type}:${name}:${key}`, value),
    delete: async () => stores.delete(`${type}:${name}:${key}`),
  });
  store.get = async ({ type, key }) => stores.get(`${type}::${key}`);
  store.set = async ({ type, key, value }) => stores.set(`${type}::${key}`, value);
  return {
    files,
    stores,
    log: { warn() {} },
    store,
    db: {
      connection: knex,
      query: () => ({ findMany: async ({ where }) => where.id.$in.filter((id) => files.has(id)).map((id) => ({ id })) }),
      lifecycles: { subscribe() {} },
    },
  };
}

async function setUp(files) {
  const knex = knexFactory({ client: 'better-sqlite3', connection: { filename: ':memory:' }, useNullAsDefault: true });
  const strapi = fakeStrapi(knex, files);
  const { UploadUsage } = require('../src/uploads/usage');
  const usage = new UploadUsage(strapi);
  await usage.prepare();
  return { knex, strapi, usage };
}

test('reservations hold the quota exactly, also when many come at once', { skip }, async () => {
  const { knex, usage } = await setUp();
  try {
    // Twenty uploads of 15 bytes at once against 200: thirteen fit, exactly.
    const answers = await Promise.all(Array.from({ length: 20 }, () => usage.reserve('app:1', 15, 200)));
    assert.equal(answers.filter((a) => a.ok).length, 13);
    assert.equal(await usage.used('app:1'), 195);
    const refused = answers.find((a) => !a.ok);
    assert.equal(refused.used, 195);
    // Another account has its own; no quota means none.
    assert.equal((await usage.reserve('app:2', 200, 200)).ok, true);
    assert.equal((await usage.reserve('app:2', 1, 200)).ok, false);
    assert.equal((await usage.reserve('admin:1', 10 ** 12, 0)).ok, true);
  } finally {
    await knex.destroy();
  }
});

test('a failed upload gives its bytes back; a stored one counts what was stored until the file is deleted', { skip }, async () => {
  const files = new Set([7, 8]);
  const { knex, usage } = await setUp(files);
  try {
    const failed = await usage.reserve('app:1', 100, 150);
    await usage.release(failed.reservation);
    await usage.release(failed.reservation); // twice: given back once
    assert.equal(await usage.used('app:1'), 0);

    const stored = await usage.reserve('app:1', 100, 150);
    assert.equal((await usage.reserve('app:1', 60, 150)).ok, false, 'the reservation counts while it converts');
    await usage.settle(stored.reservation, 'app:1', [[7, 40]]); // smaller once converted
    assert.equal(await usage.used('app:1'), 40);
    const second = await usage.reserve('app:1', 100, 150);
    await usage.settle(second.reservation, 'app:1', [[8, 120]]); // larger with its formats
    assert.equal(await usage.used('app:1'), 160);
    await usage.settle(null, 'app:1', [[8, 30]]); // a replaced file: its new size only
    assert.equal(await usage.used('app:1'), 70);

    await usage.forget([7]);
    assert.equal(await usage.used('app:1'), 30);
    // A file deleted while no lifecycle saw it is found at the next start.
    files.delete(8);
    await usage.sweep();
    assert.equal(await usage.used('app:1'), 0);
  } finally {
    await knex.destroy();
  }
});

test('at start: stale reservations given back, the earlier record of stored files taken over', { skip }, async () => {
  const { knex, strapi, usage } = await setUp(new Set([3]));
  try {
    const old = await usage.reserve('app:1', 50, 0);
    await usage.reserve('app:1', 20, 0);
    // The first one's instance died over an hour ago.
    await knex('vesk_upload_items').where({ id: old.reservation.id }).update({ reserved_at: Date.now() - 61 * 60 * 1000 });
    await usage.sweep();
    const left = await knex('vesk_upload_items').whereNull('file_id');
    assert.equal(left.length, 1);
    assert.notEqual(left[0].id, old.reservation.id);
    assert.equal(await usage.used('app:1'), 20);

    // The former list in the core store: a live file is taken over, a deleted one is not.
    await strapi.store({ type: 'plugin', name: 'vesk', key: 'upload-usage' }).set({ value: { 'app:9': [[3, 11], [4, 5]] } });
    await usage.prepare();
    assert.equal(await usage.used('app:9'), 11);
    assert.equal(await strapi.store({ type: 'plugin', name: 'vesk', key: 'upload-usage' }).get(), undefined);
    // The tables are named for Strapi's schema sync to keep.
    const kept = strapi.stores.get('core::persisted_tables').map((t) => t.name);
    assert.deepEqual(kept.sort(), ['vesk_counters', 'vesk_upload_items']);
  } finally {
    await knex.destroy();
  }
});

test('submission counters: per clock hour, expiring, settings with defaults', { skip }, async () => {
  const counters = require('../src/limits/counters');
  const { knex } = await setUp();
  try {
    const now = 5 * HOUR_MS + 600_000;
    const c = hourCounter('abc', now);
    assert.equal(c.retryAfter, 3000);
    const taken = [];
    for (let i = 0; i < 4; i++) taken.push(await counters.take(knex, c.name, 1, 3, { expiresAt: c.expiresAt }));
    assert.deepEqual(taken, [true, true, true, false]);
    await counters.add(knex, c.name, -1); // a create that failed gives its count back
    assert.equal(await counters.take(knex, c.name, 1, 3), true);
    assert.notEqual(hourCounter('abc', now + HOUR_MS).name, c.name, 'the next hour counts anew');
    await counters.prune(knex, c.expiresAt + 1);
    assert.equal(await counters.value(knex, c.name), 0);
  } finally {
    await knex.destroy();
  }
  assert.deepEqual(submissionSettings({}), { perHour: 20, pending: 100 });
  assert.deepEqual(submissionSettings({ VESK_SUBMISSIONS_PER_HOUR: '0', VESK_SUBMISSIONS_PENDING: '5' }), {
    perHour: 0,
    pending: 5,
  });
  assert.throws(() => submissionSettings({ VESK_SUBMISSIONS_PENDING: '-1' }), /VESK_SUBMISSIONS_PENDING/);
});
