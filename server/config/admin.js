'use strict';

const secrets = require('../lib/secrets').load();

module.exports = () => ({
  serveAdminPanel: true,
  auth: { secret: secrets.adminJwtSecret },
  apiToken: { salt: secrets.apiTokenSalt },
  transfer: { token: { salt: secrets.transferTokenSalt } },
  autoOpen: false,
  watchIgnoreFiles: ['**/data/**', '**/.tmp/**', '**/public/uploads/**'],
});
