'use strict';

const path = require('path');
const deployment = require('../lib/deployment').load();
const secrets = require('../lib/secrets').load();

module.exports = ({ env }) => ({
  // Only ever bound to the address of the configured URL (127.0.0.1 here).
  host: env('HOST', deployment.host),
  port: env.int('PORT', deployment.port),
  url: env('PUBLIC_URL', ''),
  app: { keys: secrets.appKeys },
  // No forwarding header is trusted here: src/middlewares/client-address.js
  // takes the scaled set-up's proxy at its word only with the set-up's secret.
  proxy: false,
  // Media files live under <public>/uploads; a test server points this at its own folder.
  dirs: { public: env('VESK_PUBLIC_DIR', path.join(__dirname, '..', 'public')) },
  autoReload: false,
  logger: { updates: { enabled: false }, startup: { enabled: false } },
});
