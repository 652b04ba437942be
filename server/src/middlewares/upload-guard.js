'use strict';

// Every upload (the admin's media library, the app's /api/upload, replacing
// a file) passes here after the body is parsed and before the upload plugin
// stores anything. Each file's whole structure is read (lib/media-kind.js):
// a file that is not a JPEG or PNG picture or an MP4 or WebM video, or has
// anything else inside or after it, is refused with 400 and a message
// naming it, and so is a picture above the pixel limit (read from its
// header, before anything decodes it). An accepted file is stored under
// the sender's name with the extension of the kind found, and with that
// kind's type, whatever the sender's name and type said. The account's
// files per request and quota (src/middlewares/upload-gate.js) are held
// here on the parsed files. The request's temporary files are removed
// whatever happens, a failed store (database down) included.

const fse = require('fs-extra');
const { sniffFile, judgeUpload } = require('../../lib/media-kind');
const { megabytes } = require('../../lib/upload-policy');
const { quotaMessage } = require('./upload-gate');
const { storedBytes } = require('../uploads/usage');

const fileList = (files) => Object.values(files || {}).flatMap((entry) => (Array.isArray(entry) ? entry : [entry]));

function refuse(ctx, status, message) {
  ctx.status = status;
  const name = status === 413 ? 'PayloadTooLargeError' : 'ValidationError';
  ctx.body = { data: null, error: { status, name, message, details: {} } };
}

async function check(ctx, strapi, files, gate) {
  if (files.length > gate.policy.files) {
    const most = gate.policy.files === 1 ? 'one file' : `${gate.policy.files} files`;
    refuse(ctx, 400, `This account may upload ${most} per request, not ${files.length}.`);
    return false;
  }
  for (const file of files) {
    let sniffed;
    try {
      sniffed = await sniffFile(file.path);
    } catch (err) {
      strapi.log.warn(`[vesk] could not read an uploaded file: ${err.message}`);
      sniffed = { ok: false, reason: 'could not be read' };
    }
    const verdict = judgeUpload(file.name, sniffed, { maxPixels: gate.settings.maxPixels });
    if (!verdict.ok) {
      refuse(ctx, verdict.status, verdict.message);
      return false;
    }
    file.name = verdict.name;
    file.type = verdict.mime;
  }
  return true;
}

module.exports =
  (config, { strapi }) =>
  async (ctx, next) => {
    const files = fileList(ctx.request.files);
    const gate = ctx.state.veskUpload;
    try {
      if (files.length === 0) return await next();
      if (!gate) {
        refuse(ctx, 403, 'Forbidden');
        return undefined;
      }
      if (!(await check(ctx, strapi, files, gate))) return undefined;

      // The bytes that came are reserved before anything converts or stores
      // them, then settled to what was stored, or given back.
      const bytes = files.reduce((sum, f) => sum + (f.size || 0), 0);
      const reserved = await gate.usage.reserve(gate.key, bytes, gate.policy.quota);
      if (!reserved.ok) {
        refuse(ctx, 413, quotaMessage(gate.policy.quota, reserved.used));
        strapi.log.warn(
          `[vesk] upload of ${megabytes(bytes)} refused: ${gate.key} is at its quota of ${megabytes(gate.policy.quota)}`
        );
        return undefined;
      }
      let settled = false;
      try {
        await next();
        const stored = Array.isArray(ctx.body) ? ctx.body : ctx.body && ctx.body.id ? [ctx.body] : [];
        if (ctx.status < 300 && stored.length) {
          await gate.usage.settle(
            reserved.reservation,
            gate.key,
            stored.map((f) => [f.id, storedBytes(f)])
          );
          settled = true;
        }
      } finally {
        if (!settled) await gate.usage.release(reserved.reservation);
      }
      return undefined;
    } finally {
      await Promise.all(files.map((file) => fse.remove(file.path).catch(() => {})));
    }
  };
