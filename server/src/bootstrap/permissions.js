'use strict';

// The login plugin's roles and their content-API permissions, put back to
// exactly lib/roles.js on every start: the visitor role of the shared app
// account, the curator role of the curators' app accounts (both made when
// missing), the authenticated role of any other account, and the public role
// of clients without a token.

const { VISITOR, CURATOR, rolePermissions } = require('../../lib/roles');

const ROLE_UID = 'plugin::users-permissions.role';
const PERMISSION_UID = 'plugin::users-permissions.permission';

const managed = (action) =>
  action.startsWith('api::story.') ||
  action.startsWith('api::cloud-anchor.') ||
  action.startsWith('plugin::upload.content-api.') ||
  action.startsWith('plugin::users-permissions.user.');

// The role of `type`, made with `name` and `description` when missing.
async function ensureRole(strapi, { type, name, description }) {
  const query = strapi.query(ROLE_UID);
  const role = await query.findOne({ where: { type } });
  if (role) {
    if (name && (role.name !== name || role.description !== description)) {
      await query.update({ where: { id: role.id }, data: { name, description } });
    }
    return role;
  }
  if (!name) throw new Error(`users-permissions has no ${type} role`);
  const made = await query.create({ data: { type, name, description } });
  strapi.log.info(`[vesk] created the "${name}" role`);
  return made;
}

// Makes the role's story/upload/user permissions exactly `wanted` (other
// permissions of the role, e.g. the auth endpoints of the public role, are
// left alone).
async function syncRole(strapi, role, wanted) {
  const query = strapi.query(PERMISSION_UID);
  const current = await query.findMany({ where: { role: role.id } });
  const have = new Set(current.map((p) => p.action));

  const added = [];
  for (const action of wanted) {
    if (!have.has(action)) {
      await query.create({ data: { action, role: role.id } });
      added.push(action);
    }
  }
  const removed = current.filter((p) => managed(p.action) && !wanted.includes(p.action));
  for (const p of removed) await query.delete({ where: { id: p.id } });

  if (added.length || removed.length) {
    strapi.log.info(`[vesk] ${role.type} role: granted ${added.length}, revoked ${removed.length} permission(s)`);
  }
}

// Returns the roles by type ({ visitor, curator, authenticated, public }).
async function syncPermissions(strapi, { publicRead = false, visitorSubmissions = false } = {}) {
  const roles = {
    visitor: await ensureRole(strapi, VISITOR),
    curator: await ensureRole(strapi, CURATOR),
    authenticated: await ensureRole(strapi, { type: 'authenticated' }),
    public: await ensureRole(strapi, { type: 'public' }),
  };
  const wanted = rolePermissions({ publicRead, visitorSubmissions });
  for (const [type, role] of Object.entries(roles)) await syncRole(strapi, role, wanted[type]);
  return roles;
}

module.exports = { syncPermissions };
