'use strict';

// The largest file the media library takes, in bytes (VESK_UPLOAD_SIZE_LIMIT,
// default 200 MiB: a few minutes of phone video). The body parser and the
// upload plugin both use it.

const DEFAULT_LIMIT = 200 * 1024 * 1024;

function uploadSizeLimit(env = process.env) {
  const raw = env.VESK_UPLOAD_SIZE_LIMIT;
  if (raw === undefined || raw === '') return DEFAULT_LIMIT;
  const value = Number(raw);
  if (!Number.isSafeInteger(value) || value <= 0) {
    throw new Error(`VESK_UPLOAD_SIZE_LIMIT must be a whole number of bytes, not "${raw}"`);
  }
  return value;
}

module.exports = { uploadSizeLimit, DEFAULT_LIMIT };
