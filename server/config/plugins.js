'use strict';

const secrets = require('../lib/secrets').load();
const { uploadSizeLimit } = require('../lib/upload-limit');

module.exports = ({ env }) => ({
  'users-permissions': {
    config: {
      jwtSecret: secrets.jwtSecret,
      jwt: { expiresIn: env('VESK_JWT_EXPIRES_IN', '30d') },
      // Login and registration are rate-limited per client address; the
      // app's shared account has a budget of its own (lib/login-limits.js).
      ratelimit: {
        enabled: env.bool('VESK_LOGIN_RATE_ENABLED', true),
        interval: env.int('VESK_LOGIN_RATE_WINDOW_MS', 60000),
        max: env.int('VESK_LOGIN_RATE_MAX', 5),
        appMax: env.int('VESK_APP_LOGIN_RATE_MAX', 300),
      },
    },
  },
  upload: {
    config: {
      sizeLimit: uploadSizeLimit(),
    },
  },
  // The HTML editor of story texts in the admin panel.
  ckeditor: { enabled: true },
});
