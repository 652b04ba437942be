'use strict';

// The login user of the app: created from the deployment settings, and put
// back in shape (password, confirmed, not blocked, authenticated role) when
// the settings or the stored account drifted. The password is never logged.

const USER_UID = 'plugin::users-permissions.user';

async function ensureCurator(strapi, { username, password, email }) {
  if (!username || !password) {
    throw new Error('the story login needs a username and a password (deployment config)');
  }
  const userService = strapi.plugin('users-permissions').service('user');
  const role = await strapi
    .query('plugin::users-permissions.role')
    .findOne({ where: { type: 'authenticated' } });
  if (!role) throw new Error('users-permissions has no authenticated role');

  const existing = await strapi
    .query(USER_UID)
    .findOne({ where: { username }, populate: ['role'] });

  if (!existing) {
    const user = await strapi.entityService.create(USER_UID, {
      data: {
        username,
        email: email || `${username.toLowerCase()}@vesk.local`,
        password,
        provider: 'local',
        confirmed: true,
        blocked: false,
        role: role.id,
      },
    });
    strapi.log.info(`[vesk] created login user "${username}" (id ${user.id})`);
    return user;
  }

  const changes = {};
  if (!existing.password || !(await userService.validatePassword(password, existing.password))) {
    changes.password = password;
  }
  if (existing.confirmed !== true) changes.confirmed = true;
  if (existing.blocked === true) changes.blocked = false;
  if (existing.provider !== 'local') changes.provider = 'local';
  if (!existing.role || existing.role.id !== role.id) changes.role = role.id;
  if (email && existing.email !== email) changes.email = email;

  if (Object.keys(changes).length > 0) {
    await strapi.entityService.update(USER_UID, existing.id, { data: changes });
    // Field names only, never values.
    strapi.log.info(`[vesk] updated login user "${username}": ${Object.keys(changes).join(', ')}`);
  }
  return existing;
}

module.exports = { ensureCurator };
