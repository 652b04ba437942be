'use strict';

// Deployment settings shared by the Strapi config, the bootstrap and the
// shell scripts. The JSON file (VESK_CONFIG, default config/deployment.json at
// the repository root) gives the server URL, the app's login and the admin
// panel's first accounts; each value can be overridden by its own environment
// variable (VESK_ + the key upper-cased).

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
    username: env.VESK_STORY_USERNAME || json.story_username || 'curator',
    password: env.VESK_STORY_PASSWORD || json.story_password || '',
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

// `node lib/deployment.js host|port|url|username` prints one value for the
// shell scripts (never the password).
if (require.main === module) {
  const key = process.argv[2];
  const cfg = load();
  if (!['host', 'port', 'url', 'username', 'file'].includes(key)) {
    process.stderr.write('usage: deployment.js host|port|url|username|file\n');
    process.exit(2);
  }
  process.stdout.write(String(cfg[key]) + '\n');
}
