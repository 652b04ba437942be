'use strict';

const deployment = require('../lib/deployment').load();
const { uploadSizeLimit } = require('../lib/upload-limit');
const { serverTempDir, prepareTempDir } = require('../lib/temp-dir');

// Temporary files (the body parser's, the upload plugin's) stay in the
// server's own folder (lib/temp-dir.js).
const tempDir = prepareTempDir(serverTempDir());
process.env.TMPDIR = tempDir;

// Browsers may call the API from the server's own origin only (the admin
// panel, the app's web build under /app/); the app itself sends no Origin.
const origins = [...new Set([deployment.url, process.env.PUBLIC_URL].filter(Boolean).map((u) => new URL(u).origin))];
const https = origins.some((o) => o.startsWith('https:'));

module.exports = [
  // First: the client's address (a proxy's forwarding header only with its secret).
  'global::client-address',
  'strapi::logger',
  'strapi::errors',
  {
    name: 'strapi::security',
    config: {
      // Strict-Transport-Security only means something over HTTPS.
      hsts: https ? { maxAge: 31536000, includeSubDomains: true } : false,
    },
  },
  'global::headers',
  { name: 'strapi::cors', config: { origin: origins, methods: ['GET', 'POST', 'PUT', 'DELETE', 'HEAD', 'OPTIONS'] } },
  // JSON answers gzip-compressed for a client that accepts it (the web app's
  // files choose their own encoding: src/middlewares/response-cache.js).
  { name: 'strapi::compression', config: { br: false, threshold: 1024, filter: (type) => /json/i.test(type || '') } },
  // The app's story reads answered from the kept answers; every write moves them on.
  'global::response-cache',
  'global::legacy-query',
  'strapi::query',
  // Anonymous multipart bodies are refused before the body parser reads them.
  'global::upload-gate',
  // The body parser stops reading an upload at the size limit (413).
  'global::upload-limit',
  { name: 'strapi::body', config: { formidable: { maxFileSize: uploadSizeLimit(), uploadDir: tempDir } } },
  'global::upload-guard',
  // Password resets and confirmations answer alike for every address and send nothing.
  'global::no-mail',
  'strapi::session',
  'strapi::favicon',
  // The web app at /app/ (its files and config.json); media headers for it.
  'global::web-app',
  'strapi::public',
];
