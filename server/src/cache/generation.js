'use strict';

// The generation of the stored stories, files and accounts: a number that
// every write moves on, so that the kept answers made before it are never
// served again (lib/response-cache.js).
//
// One server on SQLite is the database's only user: the number lives in its
// memory. Instances sharing PostgreSQL share it through a one-row table,
// vesk_cache_generation: a write moves it on once it has committed, before
// its answer leaves, and a read uses a value read after the read arrived, so
// whichever instance it reaches it sees every write answered before it.

const TABLE = 'vesk_cache_generation';

class Generation {
  constructor(strapi) {
    this.strapi = strapi;
    this.shared = strapi.config.get('database.connection.client') === 'postgres';
    this.local = 0;
    this.reading = null;
    this.readingSince = 0n;
  }

  get db() {
    return this.strapi.db.connection;
  }

  // At start: the table where shared, and a new generation, since the start
  // itself may have changed records (the check of the stored uploads).
  async prepare() {
    if (this.shared) {
      await this.db.raw(`CREATE TABLE IF NOT EXISTS ${TABLE} (id integer PRIMARY KEY, generation bigint NOT NULL)`);
      // From a random start: a table made anew never repeats the numbers an
      // instance still running kept its answers under.
      const start = Math.floor(Math.random() * 2 ** 40);
      await this.db.raw(`INSERT INTO ${TABLE} (id, generation) VALUES (1, ?) ON CONFLICT (id) DO NOTHING`, [start]);
    }
    await this.bump();
  }

  async bump() {
    this.local += 1;
    if (this.shared) await this.db(TABLE).where({ id: 1 }).increment('generation', 1);
  }

  async read() {
    const row = await this.db(TABLE).where({ id: 1 }).first('generation');
    return row ? String(row.generation) : 'none';
  }

  // The generation for a read that arrived at `arrived` (process.hrtime.bigint()):
  // reads arriving together share one query started after they arrived.
  current(arrived) {
    if (!this.shared) return String(this.local);
    if (this.reading && this.readingSince >= arrived) return this.reading;
    const since = process.hrtime.bigint();
    const reading = this.read().finally(() => {
      if (this.reading === reading) this.reading = null;
    });
    this.reading = reading;
    this.readingSince = since;
    return reading;
  }
}

module.exports = { Generation, TABLE };
