'use strict';

// The app's story reads answered from the kept answers (lib/response-cache.js),
// and every write moving the generation on (src/cache/generation.js).
//
// An entry is kept only from an answer the whole pipeline made (the login
// plugin's authentication, the role's permissions, the controller's draft
// filter): a 200 to a GET of /api/stories or /api/stories/ID, under the role
// of the caller it was made for. A later read is served from it when its
// caller has that role: no token at all is the public role; a token is
// verified here as the login plugin does (signature, expiry), its account
// read (per generation) and must be neither blocked nor, where e-mails must
// be confirmed, unconfirmed. Any other token, or any doubt, and the request
// takes the whole pipeline. So the shared visitor account, curators and
// anonymous callers never share an entry, and a draft a curator was served
// stays a curator's.
//
// JSON answers go out gzip-compressed to a client that accepts it (the kept
// ones compressed once, when kept; the others by the compression middleware).

const { isCachedRead, isWrite, makeEntry } = require('../../lib/response-cache');
const { callerRole } = require('../../lib/roles');
const { state } = require('../cache');

const USER_UID = 'plugin::users-permissions.user';

// The role type of the caller as the login plugin will find it, or null when
// only the pipeline can tell.
async function roleOf(strapi, ctx, accounts) {
  const header = ctx.request.header.authorization;
  if (header === undefined) return 'public';
  let token;
  try {
    token = await strapi.plugin('users-permissions').service('jwt').getToken(ctx);
  } catch {
    return null;
  }
  if (!token || token.id === undefined || token.id === null) return null;
  const id = String(token.id);
  if (!accounts.roles.has(id)) {
    if (accounts.confirmation === undefined) {
      const advanced = await strapi.store({ type: 'plugin', name: 'users-permissions' }).get({ key: 'advanced' });
      accounts.confirmation = Boolean(advanced && advanced.email_confirmation);
    }
    const user = await strapi.db
      .query(USER_UID)
      .findOne({ where: { id: token.id }, select: ['id', 'blocked', 'confirmed'], populate: { role: { select: ['type'] } } });
    const usable = user && !user.blocked && !(accounts.confirmation && !user.confirmed) && user.role;
    accounts.roles.set(id, usable ? callerRole(user) : null);
  }
  return accounts.roles.get(id);
}

function send(ctx, entry) {
  ctx.status = 200;
  ctx.vary('Accept-Encoding');
  ctx.type = 'application/json; charset=utf-8';
  if (entry.gzip && ctx.acceptsEncodings('gzip', 'identity') === 'gzip') {
    ctx.set('Content-Encoding', 'gzip');
    ctx.body = entry.gzip;
  } else {
    ctx.body = entry.json;
  }
}

module.exports = (config, { strapi }) => {
  // The accounts' roles as read under the current generation.
  let accounts = { generation: null, roles: new Map(), confirmation: undefined };

  return async (ctx, next) => {
    // The web app's files choose their own encoding.
    if (ctx.path.startsWith('/app/')) ctx.compress = false;
    const { cache, generation } = state;
    if (!cache || !generation) return next();

    if (isWrite(ctx.method, ctx.path)) {
      try {
        await next();
      } finally {
        await generation.bump().catch((err) => strapi.log.error(`[vesk] the story answers' generation was not moved on: ${err.message}`));
      }
      return;
    }
    if (!cache.enabled || !isCachedRead(ctx.method, ctx.path)) return next();

    let g;
    let role;
    try {
      g = await generation.current(process.hrtime.bigint());
      cache.at(g);
      if (accounts.generation !== g) accounts = { generation: g, roles: new Map(), confirmation: undefined };
      role = await roleOf(strapi, ctx, accounts);
    } catch (err) {
      // The generation or the account could not be read: the pipeline decides.
      strapi.log.warn(`[vesk] story answer cache skipped: ${err.message}`);
      return next();
    }
    if (role === null) return next();

    const key = `${role} ${ctx.originalUrl}`;
    let entry = cache.get(key);
    if (!entry && cache.inFlight(key)) entry = await cache.inFlight(key);
    if (entry) return send(ctx, entry);

    let made;
    cache.making(key, new Promise((resolve) => (made = resolve)));
    try {
      await next();
      const body = ctx.body;
      const cacheable = ctx.status === 200 && callerRole(ctx.state.user) === role && body && typeof body === 'object' &&
        !Buffer.isBuffer(body) && typeof body.pipe !== 'function';
      if (!cacheable) return;
      entry = await makeEntry(body);
      if (cache.generation === g) cache.put(key, entry);
      send(ctx, entry);
    } finally {
      made(entry || null);
    }
  };
};
