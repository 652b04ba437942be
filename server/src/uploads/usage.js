'use strict';

// The bytes each account has stored through uploads: a list of (file id,
// bytes) per account in the core store, pruned of files that were deleted
// since. Uploads in progress in this process count too (reserved before the
// upload is stored, released after), so parallel requests cannot each slip
// under the quota. Updates are made one at a time within a process.

const FILE_UID = 'plugin::upload.file';

class UploadUsage {
  constructor(strapi) {
    this.strapi = strapi;
    this.store = strapi.store({ type: 'plugin', name: 'vesk', key: 'upload-usage' });
    this.pending = new Map();
    this.queue = Promise.resolve();
  }

  serial(fn) {
    const run = this.queue.then(fn, fn);
    this.queue = run.catch(() => {});
    return run;
  }

  async liveEntries(all, key) {
    const entries = Array.isArray(all[key]) ? all[key] : [];
    if (entries.length === 0) return [];
    const found = await this.strapi.db
      .query(FILE_UID)
      .findMany({ where: { id: { $in: entries.map((e) => e[0]) } }, select: ['id'] });
    const alive = new Set(found.map((f) => f.id));
    return entries.filter((e) => alive.has(e[0]));
  }

  // Bytes stored plus bytes in flight for the account.
  async used(key) {
    const all = (await this.store.get()) || {};
    const stored = (await this.liveEntries(all, key)).reduce((sum, e) => sum + e[1], 0);
    return stored + (this.pending.get(key) || 0);
  }

  // Reserves `bytes` when they fit under `quota`: { ok, used }.
  reserve(key, bytes, quota) {
    return this.serial(async () => {
      const used = await this.used(key);
      if (quota && used + bytes > quota) return { ok: false, used };
      this.pending.set(key, (this.pending.get(key) || 0) + bytes);
      return { ok: true, used };
    });
  }

  release(key, bytes) {
    const left = (this.pending.get(key) || 0) - bytes;
    if (left > 0) this.pending.set(key, left);
    else this.pending.delete(key);
  }

  // Adds stored files: [[id, bytes], ...] (a replaced file's id keeps its new size only).
  record(key, files) {
    return this.serial(async () => {
      const all = (await this.store.get()) || {};
      const ids = new Set(files.map((f) => f[0]));
      all[key] = [...(await this.liveEntries(all, key)).filter((e) => !ids.has(e[0])), ...files];
      await this.store.set({ value: all });
    });
  }
}

module.exports = { UploadUsage };
