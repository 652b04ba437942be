'use strict';

// Signing keys and salts. Taken from the environment when set (APP_KEYS,
// ADMIN_JWT_SECRET, JWT_SECRET, API_TOKEN_SALT, TRANSFER_TOKEN_SALT);
// otherwise generated once and kept in data/secrets.json so tokens stay valid
// across restarts.

const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const { SERVER_DIR } = require('./deployment');

const FILE = path.join(process.env.VESK_DATA_DIR || path.join(SERVER_DIR, 'data'), 'secrets.json');
const random = () => crypto.randomBytes(24).toString('base64');

let cached;
function load() {
  if (cached) return cached;
  let stored = {};
  try {
    stored = JSON.parse(fs.readFileSync(FILE, 'utf8'));
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
  }
  const wanted = {
    appKeys: () => [random(), random()],
    adminJwtSecret: random,
    jwtSecret: random,
    apiTokenSalt: random,
    transferTokenSalt: random,
  };
  let changed = false;
  for (const [key, make] of Object.entries(wanted)) {
    if (stored[key] === undefined) {
      stored[key] = make();
      changed = true;
    }
  }
  if (changed) {
    fs.mkdirSync(path.dirname(FILE), { recursive: true });
    fs.writeFileSync(FILE, JSON.stringify(stored, null, 2) + '\n', { mode: 0o600 });
  }
  const env = process.env;
  cached = {
    appKeys: env.APP_KEYS ? env.APP_KEYS.split(',') : stored.appKeys,
    adminJwtSecret: env.ADMIN_JWT_SECRET || stored.adminJwtSecret,
    jwtSecret: env.JWT_SECRET || stored.jwtSecret,
    apiTokenSalt: env.API_TOKEN_SALT || stored.apiTokenSalt,
    transferTokenSalt: env.TRANSFER_TOKEN_SALT || stored.transferTokenSalt,
  };
  return cached;
}

module.exports = { load };
