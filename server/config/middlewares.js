'use strict';

const { uploadSizeLimit } = require('../lib/upload-limit');

module.exports = [
  'strapi::logger',
  'strapi::errors',
  'strapi::security',
  'strapi::cors',
  'strapi::poweredBy',
  'global::legacy-query',
  'strapi::query',
  // The body parser stops reading an upload at the size limit (413).
  'global::upload-limit',
  { name: 'strapi::body', config: { formidable: { maxFileSize: uploadSizeLimit() } } },
  'global::upload-guard',
  'strapi::session',
  'strapi::favicon',
  // The web app at /app/ (its files and config.json); media headers for it.
  'global::web-app',
  'strapi::public',
];
