'use strict';

// The admin panel's "Curator" role, put back to exactly these permissions on
// every start:
//
// - stories: create, read, update and delete in the content manager. The
//   app has no way to delete a story, so the panel is where curators remove
//   one. The author field (`user`, an app login account) is read-only for
//   them: a story they create gets the app's login user (see the story's
//   lifecycles).
// - app login accounts: read, the user name only, so the author field can
//   name the author; e-mails and the rest stay hidden.
// - media library: open it, upload, edit (crop, rename, replace, delete),
//   download and copy links — what cover pictures and videos need.
//
// Nothing else: no users, roles, API or transfer tokens, webhooks, the
// content-type builder, the media library's or the login plugin's settings,
// or the list and edit view layouts (those come from the repository).

const STORY = 'api::story.story';
const APP_USER = 'plugin::users-permissions.user';
const ROLE = {
  code: 'vesk-curator',
  name: 'Curator',
  description: 'Curators write, publish and correct stories and their pictures and videos.',
};

function curatorPermissions(strapi) {
  const bookkeeping = ['createdAt', 'updatedAt', 'createdBy', 'updatedBy'];
  const fields = Object.keys(strapi.contentType(STORY).attributes).filter((name) => !bookkeeping.includes(name));
  const editable = fields.filter((name) => name !== 'user');
  const storyAction = (action, subjectFields) => ({
    action: `plugin::content-manager.explorer.${action}`,
    subject: STORY,
    properties: subjectFields ? { fields: subjectFields } : {},
    conditions: [],
  });
  const plain = (action) => ({ action, subject: null, properties: {}, conditions: [] });
  return [
    storyAction('create', editable),
    storyAction('read', fields),
    storyAction('update', editable),
    storyAction('delete'),
    {
      action: 'plugin::content-manager.explorer.read',
      subject: APP_USER,
      properties: { fields: ['username'] },
      conditions: [],
    },
    plain('plugin::upload.read'),
    plain('plugin::upload.assets.create'),
    plain('plugin::upload.assets.update'),
    plain('plugin::upload.assets.download'),
    plain('plugin::upload.assets.copy-link'),
  ];
}

async function syncCuratorRole(strapi) {
  const roles = strapi.admin.services.role;
  let role = await roles.findOne({ code: ROLE.code });
  if (!role) {
    role = await roles.create(ROLE);
    strapi.log.info(`[vesk] created the admin role "${ROLE.name}"`);
  }
  await roles.assignPermissions(role.id, curatorPermissions(strapi));
  return role;
}

module.exports = { syncCuratorRole, curatorPermissions, ROLE };
