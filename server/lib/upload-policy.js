'use strict';

// How much each account may upload. The app's shared account (the
// deployment's `story_username`) ships its password with every app, so it
// is anyone's: it gets a small quota of stored bytes and one file per
// request. Every other app account (curators) gets a larger quota and a few
// files per request; admin panel users and API tokens are trusted with the
// media library (no quota, a larger count for bulk uploads). The quota counts
// the bytes of the account's uploads that are still stored: a file an admin
// deletes no longer counts.
//
// Settings (environment, whole numbers; 0 means no quota):
//   VESK_UPLOAD_QUOTA_SHARED_MB  the shared account's quota (default 200)
//   VESK_UPLOAD_QUOTA_MB         every other app account's quota (default 4096)
//   VESK_UPLOAD_FILES_SHARED     files per request, shared account (default 1)
//   VESK_UPLOAD_FILES            files per request, other app accounts (default 5)
//   VESK_UPLOAD_FILES_ADMIN      files per request, admin panel and API tokens (default 20)
//   VESK_UPLOAD_MAX_PIXELS       largest picture in pixels (default 50000000)
//   VESK_IMAGE_CONVERSIONS       pictures converted at once (default 2)

const MB = 1024 * 1024;

function whole(env, name, fallback, { min = 0 } = {}) {
  const raw = env[name];
  if (raw === undefined || raw === '') return fallback;
  const value = Number(raw);
  if (!Number.isSafeInteger(value) || value < min) {
    throw new Error(`${name} must be a whole number${min ? ` of at least ${min}` : ''}, not "${raw}"`);
  }
  return value;
}

function uploadSettings(env = process.env) {
  return {
    sharedQuota: whole(env, 'VESK_UPLOAD_QUOTA_SHARED_MB', 200) * MB,
    quota: whole(env, 'VESK_UPLOAD_QUOTA_MB', 4096) * MB,
    sharedFiles: whole(env, 'VESK_UPLOAD_FILES_SHARED', 1, { min: 1 }),
    files: whole(env, 'VESK_UPLOAD_FILES', 5, { min: 1 }),
    adminFiles: whole(env, 'VESK_UPLOAD_FILES_ADMIN', 20, { min: 1 }),
    maxPixels: whole(env, 'VESK_UPLOAD_MAX_PIXELS', 50_000_000, { min: 1 }),
    conversions: whole(env, 'VESK_IMAGE_CONVERSIONS', 2, { min: 1 }),
  };
}

// account: { kind: 'app', username } | { kind: 'admin' } | { kind: 'api-token' }.
// Returns { quota (bytes, 0 = none), files }.
function uploadPolicy(account, { sharedUsername, settings }) {
  if (account.kind === 'app') {
    if (account.username === sharedUsername) return { quota: settings.sharedQuota, files: settings.sharedFiles };
    return { quota: settings.quota, files: settings.files };
  }
  return { quota: 0, files: settings.adminFiles };
}

const megabytes = (bytes) => `${Math.round((bytes / MB) * 10) / 10} MB`;

module.exports = { uploadSettings, uploadPolicy, megabytes, MB };
