'use strict';

// Two changes to the upload plugin.
//
// Picture conversions (the validity check, the optimisation, the thumbnail
// and the responsive formats each decode the whole picture) run at most
// VESK_IMAGE_CONVERSIONS (default 2) at a time across all requests; the
// others wait. With the pixel limit of the upload guard this bounds the
// memory pictures can cost.
//
// The content API's upload (`POST /api/upload`, the app's picture upload)
// stores new files only: replacing or renaming a file (`?id=`) and attaching
// an upload to an entry (`ref`, `refId`, `field`, `path`) are the admin
// panel's work, and would let the shared app account change any story's
// pictures. Callers other than curators upload pictures only.

const { errors } = require('@strapi/utils');
const { Semaphore } = require('../../../lib/semaphore');
const { uploadSettings } = require('../../../lib/upload-policy');
const { callerRole, isCurator } = require('../../../lib/roles');

const CONVERSIONS = ['isFaultyImage', 'optimize', 'getDimensions', 'generateThumbnail', 'generateResponsiveFormats'];
const ATTACHING = ['ref', 'refId', 'field', 'path'];

const fileList = (files) => Object.values(files || {}).flatMap((entry) => (Array.isArray(entry) ? entry : [entry]));

function limitConversions(plugin) {
  const factory = plugin.services['image-manipulation'];
  if (typeof factory !== 'function') throw new Error('the upload plugin has no image-manipulation service');
  const semaphore = new Semaphore(uploadSettings().conversions);
  plugin.services['image-manipulation'] = (...args) => {
    const service = factory(...args);
    for (const name of CONVERSIONS) {
      const original = service[name];
      if (typeof original !== 'function') throw new Error(`image-manipulation has no ${name}`);
      service[name] = (...callArgs) => semaphore.run(() => original(...callArgs));
    }
    return service;
  };
}

function newFilesOnly(plugin) {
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
}

module.exports = (plugin) => {
  limitConversions(plugin);
  newFilesOnly(plugin);
  return plugin;
};
