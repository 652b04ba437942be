'use strict';

// Counters in the database that every instance shares: an account's upload
// bytes, a client address's submissions this hour. A counter is taken with
// one conditional UPDATE (`value = value + n WHERE value + n <= max`), which
// the database runs one at a time per row (PostgreSQL locks the row until
// the transaction ends; SQLite has one writer), so two instances can never
// both take the last room under a limit. A counter may expire (its row is
// removed by prune() after that time).
//
// The tables are the server's own, not a content type's: they are created
// at start when missing and named in Strapi's `persisted_tables`, so its
// schema sync leaves them alone.

const COUNTERS = 'vesk_counters';

async function keepTable(strapi, name) {
  const store = { type: 'core', key: 'persisted_tables' };
  const kept = (await strapi.store.get(store)) || [];
  if (kept.some((t) => (typeof t === 'string' ? t : t && t.name) === name)) return;
  await strapi.store.set({ ...store, value: [...kept, { name, dependsOn: [] }] });
}

// Creates a table when it is missing (another instance may be doing the same).
async function ensureTable(strapi, name, build) {
  const knex = strapi.db.connection;
  if (!(await knex.schema.hasTable(name))) {
    try {
      await knex.schema.createTable(name, build);
    } catch (err) {
      if (!(await knex.schema.hasTable(name))) throw err;
    }
  }
  await keepTable(strapi, name);
}

async function ensureCounters(strapi) {
  await ensureTable(strapi, COUNTERS, (t) => {
    t.string('name', 200).primary();
    t.bigInteger('value').notNullable().defaultTo(0);
    t.bigInteger('expires_at').nullable();
  });
}

const count = (result) => (typeof result === 'number' ? result : Array.isArray(result) ? result.length : 0);

// Adds `amount` to counter `name` when the sum stays at most `max` (no max:
// always). Returns true when it was added. `db` may be a transaction.
async function take(db, name, amount, max, { expiresAt = null } = {}) {
  await db(COUNTERS).insert({ name, value: 0, expires_at: expiresAt }).onConflict('name').ignore();
  const query = db(COUNTERS).where('name', name);
  if (max !== undefined && max !== null) query.andWhereRaw('value + ? <= ?', [amount, max]);
  return count(await query.increment('value', amount)) === 1;
}

// Adds `delta` (may be negative; the counter never goes below 0).
async function add(db, name, delta) {
  if (!delta) return;
  await db(COUNTERS).insert({ name, value: 0 }).onConflict('name').ignore();
  await db(COUNTERS)
    .where('name', name)
    .update({ value: db.raw('CASE WHEN value + ? < 0 THEN 0 ELSE value + ? END', [delta, delta]) });
}

async function value(db, name) {
  const row = await db(COUNTERS).where('name', name).first('value');
  return row ? Number(row.value) : 0;
}

async function prune(db, now = Date.now()) {
  await db(COUNTERS).whereNotNull('expires_at').andWhere('expires_at', '<', now).del();
}

module.exports = { ensureCounters, ensureTable, take, add, value, prune, COUNTERS };
