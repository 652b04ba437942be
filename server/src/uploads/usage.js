'use strict';

// The bytes each account has stored through uploads, shared by every
// instance through the database (../limits/counters.js): one counter per
// account, and one row per stored file or upload in progress
// (vesk_upload_items), so that a deleted file gives its bytes back.
//
// An upload first reserves the bytes it brings, atomically against the
// quota, before anything converts or stores it; parallel uploads, on one
// instance or several, cannot each slip under the quota. A failed upload
// releases its reservation; a stored one settles it to the bytes stored (the
// file and the smaller sizes made from it). Reservations older than an hour
// (an instance that died mid-upload) are given back at start.

const counters = require('../limits/counters');

const FILE_UID = 'plugin::upload.file';
const ITEMS = 'vesk_upload_items';
const STALE_RESERVATION_MS = 60 * 60 * 1000;

const counterName = (key) => `upload:${key}`;

// The bytes a stored file takes: the file and its formats (sizes in KB).
function storedBytes(file) {
  const formats = Object.values((file && file.formats) || {});
  const kb = Number(file && file.size) || 0;
  return Math.round((kb + formats.reduce((sum, f) => sum + (Number(f && f.size) || 0), 0)) * 1024);
}

async function insertId(query) {
  const [row] = await query.returning('id');
  return typeof row === 'object' && row !== null ? row.id : row;
}

class UploadUsage {
  constructor(strapi) {
    this.strapi = strapi;
  }

  get knex() {
    return this.strapi.db.connection;
  }

  // At start: the tables, the bytes of an earlier record (the core store's
  // list), stale reservations and files deleted meanwhile.
  async prepare() {
    const { strapi } = this;
    await counters.ensureCounters(strapi);
    await counters.ensureTable(strapi, ITEMS, (t) => {
      t.increments('id');
      t.string('account', 100).notNullable().index();
      t.integer('file_id').nullable().index();
      t.bigInteger('bytes').notNullable();
      t.bigInteger('reserved_at').nullable();
    });
    await this.importEarlierRecord();
    await this.sweep();
  }

  async importEarlierRecord() {
    const store = this.strapi.store({ type: 'plugin', name: 'vesk', key: 'upload-usage' });
    const all = await store.get();
    if (!all || typeof all !== 'object') return;
    for (const [key, entries] of Object.entries(all)) {
      for (const [fileId, bytes] of Array.isArray(entries) ? entries : []) {
        if (Number.isSafeInteger(fileId) && Number.isSafeInteger(bytes)) await this.settle(null, key, [[fileId, bytes]]);
      }
    }
    await store.delete();
  }

  async sweep(now = Date.now()) {
    const knex = this.knex;
    const stale = await knex(ITEMS).whereNull('file_id').andWhere('reserved_at', '<', now - STALE_RESERVATION_MS);
    for (const row of stale) await this.release({ id: row.id });
    const stored = await knex(ITEMS).whereNotNull('file_id').distinct('file_id');
    const ids = stored.map((r) => r.file_id);
    const alive = new Set();
    for (let i = 0; i < ids.length; i += 500) {
      const found = await this.strapi.db
        .query(FILE_UID)
        .findMany({ where: { id: { $in: ids.slice(i, i + 500) } }, select: ['id'] });
      found.forEach((f) => alive.add(f.id));
    }
    const gone = ids.filter((id) => !alive.has(id));
    if (gone.length) await this.forget(gone);
    await counters.prune(knex, now);
  }

  async used(key) {
    return counters.value(this.knex, counterName(key));
  }

  // Reserves `bytes` for the account when they fit under `quota` (0: none).
  // Returns { ok, used, reservation }.
  async reserve(key, bytes, quota) {
    const reservation = await this.knex.transaction(async (trx) => {
      if (!(await counters.take(trx, counterName(key), bytes, quota || null))) return null;
      const id = await insertId(trx(ITEMS).insert({ account: key, bytes, reserved_at: Date.now() }));
      return { id, key, bytes };
    });
    if (!reservation) return { ok: false, used: await this.used(key) };
    return { ok: true, reservation };
  }

  // A failed upload: its reservation given back.
  async release(reservation) {
    await this.knex.transaction(async (trx) => {
      const row = await trx(ITEMS).where({ id: reservation.id }).whereNull('file_id').first();
      if (!row) return;
      if ((await trx(ITEMS).where({ id: row.id }).del()) === 1) {
        await counters.add(trx, counterName(row.account), -Number(row.bytes));
      }
    });
  }

  // A stored upload: the reservation (or nothing) replaced by the files
  // stored, [[file id, bytes], ...]; a file id already counted (a replaced
  // file) keeps its new size only.
  async settle(reservation, key, files) {
    await this.knex.transaction(async (trx) => {
      let delta = 0;
      if (reservation && (await trx(ITEMS).where({ id: reservation.id }).whereNull('file_id').del()) === 1) {
        delta -= reservation.bytes;
      }
      const ids = files.map((f) => f[0]);
      const earlier = ids.length ? await trx(ITEMS).whereIn('file_id', ids) : [];
      for (const row of earlier) {
        if ((await trx(ITEMS).where({ id: row.id }).del()) === 1) {
          await counters.add(trx, counterName(row.account), -Number(row.bytes));
        }
      }
      for (const [fileId, bytes] of files) {
        await trx(ITEMS).insert({ account: key, file_id: fileId, bytes });
        delta += bytes;
      }
      await counters.add(trx, counterName(key), delta);
    });
  }

  // Deleted files: their bytes given back to whoever uploaded them.
  async forget(fileIds) {
    if (!fileIds.length) return;
    await this.knex.transaction(async (trx) => {
      const rows = await trx(ITEMS).whereIn('file_id', fileIds);
      for (const row of rows) {
        if ((await trx(ITEMS).where({ id: row.id }).del()) === 1) {
          await counters.add(trx, counterName(row.account), -Number(row.bytes));
        }
      }
    });
  }
}

let shared = null;

// The server's one UploadUsage; files deleted through any path (the admin
// panel, the upload plugin) give their bytes back as they go.
function uploadUsage(strapi) {
  if (shared && shared.strapi === strapi) return shared;
  shared = new UploadUsage(strapi);
  const usage = shared;
  strapi.db.lifecycles.subscribe({
    models: [FILE_UID],
    async afterDelete(event) {
      const id = event.result && event.result.id;
      if (id) await usage.forget([id]).catch((err) => strapi.log.warn(`[vesk] upload usage: ${err.message}`));
    },
    async beforeDeleteMany(event) {
      const found = await strapi.db.query(FILE_UID).findMany({ where: event.params.where || {}, select: ['id'] });
      event.state.veskFileIds = found.map((f) => f.id);
    },
    async afterDeleteMany(event) {
      const ids = event.state.veskFileIds || [];
      await usage.forget(ids).catch((err) => strapi.log.warn(`[vesk] upload usage: ${err.message}`));
    },
  });
  return usage;
}

module.exports = { UploadUsage, uploadUsage, storedBytes, STALE_RESERVATION_MS };
