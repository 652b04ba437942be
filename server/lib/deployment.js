'use strict';

// Deployment settings shared by the Strapi config, the bootstrap and the
// shell scripts. The JSON file (VESK_CONFIG, default config/deployment.json at
// the repository root) gives the server URL, the app's two accounts (the
// shared visitor account whose password ships with the app, and the curator
// account a curator signs in with), whether visitors may send stories for
// review, and the admin panel's first accounts; each value can be overridden
// by its own environment variable (VESK_ + the key upper-cased).

const fs = require('fs');
const path = require('path');

const SERVER_DIR = path.resolve(__dirname, '..');
const REPO_DIR = path.resolve(SERVER_DIR, '..');
const DEFAULT_CONFIG = path.join(REPO_DIR, 'config', 'deployment.json');

// A missing default file means built-in defaults; a missing file that was
// asked for by VESK_CONFIG is an error.
function readConfigFile(file, required) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (err) {
    if (err.code === 'ENOENT' && !required) return {};
    throw new Error(`cannot read deployment config ${file}: ${err.message}`);
  }
}

// "true"/"false" (or a JSON boolean); anything else is an error, so a typo
// never opens or closes a door silently.
function flag(value, fallback) {
  if (value === undefined || value === null || value === '') return fallback;
  if (value === true || value === false) return value;
  if (/^(1|true|yes|on)$/i.test(String(value))) return true;
  if (/^(0|false|no|off)$/i.test(String(value))) return false;
  throw new Error(`visitor_submissions must be "true" or "false", not ${JSON.stringify(String(value)).slice(0, 40)}`);
}

function load(env = process.env) {
  const file = env.VESK_CONFIG ? path.resolve(env.VESK_CONFIG) : DEFAULT_CONFIG;
  const json = readConfigFile(file, Boolean(env.VESK_CONFIG));
  const url = env.VESK_STORY_SERVER_URL || json.story_server_url || 'http://127.0.0.1:60000';
  const parsed = new URL(url);
  const port = Number(parsed.port || (parsed.protocol === 'https:' ? 443 : 80));
  return {
    file,
    url: url.replace(/\/+$/, ''),
    host: parsed.hostname,
    port,
    // The shared visitor account (public: its password ships with the app).
    username: env.VESK_STORY_USERNAME || json.story_username || 'visitor',
    password: env.VESK_STORY_PASSWORD || json.story_password || '',
    // The app's curator account.
    appCurator: {
      username: env.VESK_APP_CURATOR_USERNAME || json.app_curator_username || 'curator',
      password: env.VESK_APP_CURATOR_PASSWORD || json.app_curator_password || '',
    },
    // Whether the visitor account may send stories, stored unpublished for review.
    visitorSubmissions: flag(env.VESK_VISITOR_SUBMISSIONS ?? json.visitor_submissions, false),
    admin: {
      email: env.VESK_ADMIN_EMAIL || json.admin_email || '',
      password: env.VESK_ADMIN_PASSWORD || json.admin_password || '',
    },
    curator: {
      email: env.VESK_CURATOR_EMAIL || json.curator_email || '',
      password: env.VESK_CURATOR_PASSWORD || json.curator_password || '',
    },
  };
}

module.exports = { load, SERVER_DIR, REPO_DIR };

// `node lib/deployment.js host|port|url|username|curator` prints one value
// for the shell scripts (never a password).
if (require.main === module) {
  const key = process.argv[2];
  const cfg = load();
  const values = { ...cfg, curator: cfg.appCurator.username };
  if (!['host', 'port', 'url', 'username', 'curator', 'file'].includes(key)) {
    process.stderr.write('usage: deployment.js host|port|url|username|curator|file\n');
    process.exit(2);
  }
  process.stdout.write(String(values[key]) + '\n');
}
