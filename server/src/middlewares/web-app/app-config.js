'use strict';

// What the web app's page learns from the server it came from
// (/app/config.json): the story server's address (the origin the page was
// loaded from), the app's shared public account, and the other services of
// the deployment (tiles, place search, capture). Only the keys the app reads
// are given; the admin panel's and the curator's accounts never are.

const fs = require('fs');
const deployment = require('../../../lib/deployment');

// The deployment keys the page gets, besides story_server_url.
const APP_KEYS = [
  'story_username',
  'story_password',
  'map_search_url',
  'map_tile_url',
  'map_tile_requests',
  'map_tile_cache_mb',
  'map_tile_attribution',
  'capture_server_url',
  'fixed_latitude',
  'fixed_longitude',
  'fixed_altitude',
  'fixed_heading',
];
// The keys that name other services the page talks to.
const SERVICE_KEYS = ['map_search_url', 'map_tile_url', 'capture_server_url'];

const envName = (key) => `VESK_${key.toUpperCase().replace(/[^A-Z0-9]/g, '_')}`;

// The deployment values the page may have: the file's, each overridden by its
// VESK_<KEY> variable. A file that cannot be read gives an error naming it
// (never its contents).
function loadAppSettings(env = process.env) {
  const base = deployment.load(env);
  let json = {};
  try {
    json = JSON.parse(fs.readFileSync(base.file, 'utf8'));
  } catch (err) {
    if (err.code !== 'ENOENT' || env.VESK_CONFIG) throw new Error(`cannot read deployment config ${base.file}: ${err.message}`);
  }
  if (!json || typeof json !== 'object' || Array.isArray(json)) json = {};
  const settings = { story_username: base.username, story_password: base.password };
  for (const key of APP_KEYS) {
    if (key in settings) continue;
    const fromEnv = env[envName(key)];
    const value = fromEnv !== undefined ? fromEnv : json[key];
    if (typeof value === 'string' || typeof value === 'number') settings[key] = String(value);
  }
  return { url: base.url, settings };
}

// The origin of a service URL or URL template ("http://h:1/{z}/{x}/{y}.png"),
// or null when it is not an http(s) address.
function serviceOrigin(value) {
  if (!value) return null;
  try {
    const url = new URL(String(value).replace(/\{[a-z]+\}/gi, '0'));
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.origin : null;
  } catch {
    return null;
  }
}

function serviceOrigins(settings) {
  return [...new Set(SERVICE_KEYS.map((key) => serviceOrigin(settings[key])).filter(Boolean))];
}

// A Host header worth repeating back: a name or address and an optional port.
const HOST = /^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(?::\d{1,5})?$/;

// The story server's address as the page reached it: the request's scheme
// (the proxy's X-Forwarded-Proto where the server trusts it) and its Host
// header (the proxy passes the client's on; an X-Forwarded-Host a client
// adds is not read); the configured URL when Host is missing or malformed.
function pageOrigin(ctx, fallbackUrl) {
  const host = ctx.get('Host');
  const protocol = ctx.protocol === 'https' ? 'https' : 'http';
  return host && HOST.test(host) ? `${protocol}://${host}` : fallbackUrl;
}

function appConfig(ctx, app) {
  return { story_server_url: pageOrigin(ctx, app.url), ...app.settings };
}

module.exports = { APP_KEYS, loadAppSettings, serviceOrigins, serviceOrigin, appConfig };
