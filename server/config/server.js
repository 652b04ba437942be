'use strict';

const deployment = require('../lib/deployment').load();
const secrets = require('../lib/secrets').load();

module.exports = ({ env }) => ({
  // Only ever bound to the address of the configured URL (127.0.0.1 here).
  host: env('HOST', deployment.host),
  port: env.int('PORT', deployment.port),
  url: env('PUBLIC_URL', ''),
  app: { keys: secrets.appKeys },
  // Uploaded media live in <public>/uploads; a test instance has its own.
  dirs: { public: env('VESK_PUBLIC_DIR', './public') },
  proxy: env.bool('PROXY', false),
  // No admin UI build is shipped; the content API is all the app needs.
  serveAdminPanel: false,
  autoReload: false,
  logger: { updates: { enabled: false }, startup: { enabled: false } },
});
