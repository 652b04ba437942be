'use strict';

// Content-API permissions of the two users-permissions roles.
//
// The app always logs in before it reads or writes, so the authenticated role
// gets everything it needs. `user.find`/`findOne` let a story keep its `user`
// relation on create and show it under `populate=*` (the user's private fields
// stay hidden, see src/extensions/users-permissions).
//
// Anonymous clients get nothing unless VESK_PUBLIC_READ=true, which opens the
// story list and single stories read-only (unpublished drafts included, as the
// app filters those itself), with the authors' names.

const AUTHENTICATED = [
  'api::story.story.find',
  'api::story.story.findOne',
  'api::story.story.create',
  'api::story.story.update',
  'plugin::upload.content-api.upload',
  'plugin::upload.content-api.find',
  'plugin::upload.content-api.findOne',
  'plugin::users-permissions.user.me',
  'plugin::users-permissions.user.find',
  'plugin::users-permissions.user.findOne',
];

const PUBLIC_READ = [
  'api::story.story.find',
  'api::story.story.findOne',
  'plugin::users-permissions.user.find',
  'plugin::users-permissions.user.findOne',
];

const PERMISSION_UID = 'plugin::users-permissions.permission';

// Makes the role's story/upload/user permissions exactly `wanted` (other
// permissions of the role, e.g. the auth endpoints of the public role, are
// left alone).
async function syncRole(strapi, type, wanted) {
  const role = await strapi.query('plugin::users-permissions.role').findOne({ where: { type } });
  if (!role) throw new Error(`users-permissions has no ${type} role`);

  const query = strapi.query(PERMISSION_UID);
  const current = await query.findMany({ where: { role: role.id } });
  const have = new Set(current.map((p) => p.action));
  const managed = (action) =>
    action.startsWith('api::story.') ||
    action.startsWith('plugin::upload.content-api.') ||
    action.startsWith('plugin::users-permissions.user.');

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
    strapi.log.info(
      `[vesk] ${type} role: granted ${added.length}, revoked ${removed.length} permission(s)`
    );
  }
}

async function syncPermissions(strapi, { publicRead = false } = {}) {
  await syncRole(strapi, 'authenticated', AUTHENTICATED);
  await syncRole(strapi, 'public', publicRead ? PUBLIC_READ : []);
}

module.exports = { syncPermissions, AUTHENTICATED, PUBLIC_READ };
