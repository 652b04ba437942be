'use strict';

// The app's accounts of the login plugin: the shared visitor account and the
// curator account, made from the deployment settings and put back in shape
// on every start (password, confirmed, not blocked, local provider, role)
// when the settings or the stored account drifted. A server from before the
// two roles had one shared account, "curator", in the authenticated role: it
// keeps its stories and becomes the curator account. Passwords are never
// logged.

const USER_UID = 'plugin::users-permissions.user';

async function ensureAccount(strapi, { username, password, email, roleId, what }) {
  if (!username || !password) {
    throw new Error(`the ${what} needs a username and a password (deployment config)`);
  }
  const userService = strapi.plugin('users-permissions').service('user');
  const existing = await strapi.query(USER_UID).findOne({ where: { username }, populate: ['role'] });

  if (!existing) {
    const user = await strapi.entityService.create(USER_UID, {
      data: {
        username,
        email: email || `${username.toLowerCase()}@vesk.local`,
        password,
        provider: 'local',
        confirmed: true,
        blocked: false,
        role: roleId,
      },
    });
    strapi.log.info(`[vesk] created the ${what} "${username}" (id ${user.id})`);
    return user;
  }

  const changes = {};
  if (!existing.password || !(await userService.validatePassword(password, existing.password))) {
    changes.password = password;
  }
  if (existing.confirmed !== true) changes.confirmed = true;
  if (existing.blocked === true) changes.blocked = false;
  if (existing.provider !== 'local') changes.provider = 'local';
  if (!existing.role || existing.role.id !== roleId) changes.role = roleId;
  if (email && existing.email !== email) changes.email = email;

  if (Object.keys(changes).length > 0) {
    await strapi.entityService.update(USER_UID, existing.id, { data: changes });
    // Field names only, never values.
    strapi.log.info(`[vesk] updated the ${what} "${username}": ${Object.keys(changes).join(', ')}`);
  }
  return existing;
}

// The curator account first, so that on a fresh database it is user 1, the
// author the app names in its creates and the seed stories' author.
async function ensureAppAccounts(strapi, { visitor, curator, roles }) {
  if (visitor.username === curator.username) {
    throw new Error('story_username and app_curator_username must name two different accounts (deployment config)');
  }
  const curatorUser = await ensureAccount(strapi, { ...curator, roleId: roles.curator.id, what: 'curator account' });
  const visitorUser = await ensureAccount(strapi, { ...visitor, roleId: roles.visitor.id, what: 'visitor account' });
  return { visitor: visitorUser, curator: curatorUser };
}

module.exports = { ensureAppAccounts };
