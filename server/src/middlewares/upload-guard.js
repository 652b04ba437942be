'use strict';

// Every upload (the admin's media library, the app's /api/upload, replacing
// a file) passes here after the body is parsed and before the upload plugin
// stores anything: a file that is neither a JPEG or PNG picture nor a video
// is refused with 400 and a message naming it; an accepted file's type is
// the one read from its bytes. (ctx.badRequest sets the answer without
// throwing, so the body parser still removes its temporary files.)

const { detectFile, judgeMedia } = require('../../lib/media-kind');

const fileList = (files) => Object.values(files || {}).flatMap((entry) => (Array.isArray(entry) ? entry : [entry]));

module.exports =
  (config, { strapi }) =>
  async (ctx, next) => {
    const files = fileList(ctx.request.files);
    for (const file of files) {
      let detected;
      try {
        detected = await detectFile(file.path);
      } catch (err) {
        strapi.log.warn(`[vesk] could not read an uploaded file: ${err.message}`);
      }
      const verdict = judgeMedia(file.name, detected);
      if (!verdict.ok) {
        ctx.badRequest(verdict.message);
        return;
      }
      file.type = verdict.mime;
    }
    await next();
  };
