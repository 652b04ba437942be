'use strict';

// The content API's upload (`POST /api/upload`, the app's picture upload)
// stores new files only: replacing or renaming a file (`?id=`) and attaching
// an upload to an entry (`ref`, `refId`, `field`, `path`) are the admin
// panel's work, and would let the shared app account change any story's
// pictures. Callers other than curators upload pictures only.

const { errors } = require('@strapi/utils');
const { callerRole, isCurator } = require('../../../lib/roles');

const ATTACHING = ['ref', 'refId', 'field', 'path'];

const fileList = (files) => Object.values(files || {}).flatMap((entry) => (Array.isArray(entry) ? entry : [entry]));

module.exports = (plugin) => {
  const controller = plugin.controllers['content-api'];
  if (!controller || typeof controller.upload !== 'function') {
    throw new Error('the upload plugin has no content-api upload controller');
  }
  const upload = controller.upload;
  controller.upload = async function guardedUpload(ctx) {
    if (ctx.query && ctx.query.id !== undefined) {
      throw new errors.ForbiddenError('Files are replaced and renamed in the admin panel.');
    }
    const body = ctx.request.body || {};
    if (ATTACHING.some((key) => body[key] !== undefined)) {
      throw new errors.ForbiddenError('Uploads are attached to a story by creating or updating the story.');
    }
    if (!isCurator(callerRole(ctx.state.user))) {
      const other = fileList(ctx.request.files).find((file) => !String(file.type || '').startsWith('image/'));
      if (other) throw new errors.ForbiddenError('This account may upload pictures only.');
    }
    return upload.call(this, ctx);
  };
  return plugin;
};
