'use strict';

// Who sends a request, read from its bearer token before anything else of
// the request is: an app account (users-permissions), an admin panel user,
// or an API token. Returns null for no token, or one that is not valid or
// whose account is blocked.

const USER_UID = 'plugin::users-permissions.user';

function bearer(ctx) {
  const match = /^Bearer\s+(\S+)\s*$/i.exec(ctx.get('authorization') || '');
  return match ? match[1] : null;
}

async function appAccount(strapi, token) {
  let payload;
  try {
    payload = await strapi.plugin('users-permissions').service('jwt').verify(token);
  } catch {
    return undefined; // not an app token
  }
  if (!payload || !payload.id) return null;
  const user = await strapi.db
    .query(USER_UID)
    .findOne({ where: { id: payload.id }, select: ['id', 'username', 'blocked'] });
  return user && !user.blocked ? { kind: 'app', id: user.id, username: user.username } : null;
}

async function adminAccount(strapi, token) {
  const tokens = strapi.admin && strapi.admin.services && strapi.admin.services.token;
  const decoded = tokens ? tokens.decodeJwtToken(token) : { isValid: false };
  if (!decoded.isValid) return undefined;
  const user = await strapi.db
    .query('admin::user')
    .findOne({ where: { id: decoded.payload.id }, select: ['id', 'isActive', 'blocked'] });
  return user && user.isActive && !user.blocked ? { kind: 'admin', id: user.id } : null;
}

async function apiToken(strapi, token) {
  const service = strapi.admin && strapi.admin.services && strapi.admin.services['api-token'];
  if (!service) return undefined;
  const found = await service.getBy({ accessKey: service.hash(token) });
  if (!found) return undefined;
  if (found.expiresAt && new Date(found.expiresAt) <= new Date()) return null;
  return { kind: 'api-token', id: found.id };
}

// { token: boolean, account: object | null }
async function identify(strapi, ctx) {
  const token = bearer(ctx);
  if (!token) return { token: false, account: null };
  for (const find of [appAccount, adminAccount, apiToken]) {
    const account = await find(strapi, token);
    if (account !== undefined) return { token: true, account };
  }
  return { token: true, account: null };
}

const accountKey = (account) => `${account.kind}:${account.id}`;

module.exports = { identify, accountKey };
