'use strict';

// A story created without an author (the admin panel's stories) gets the
// app's curator account, so the app's list names one.

const deployment = require('../../../../../lib/deployment');

const USER_UID = 'plugin::users-permissions.user';

function hasAuthor(user) {
  if (user === undefined || user === null || user === '') return false;
  if (typeof user === 'object' && !Array.isArray(user)) {
    const connect = user.connect || user.set || [];
    return Array.isArray(connect) ? connect.length > 0 : Boolean(connect);
  }
  return true;
}

module.exports = {
  async beforeCreate(event) {
    const { data } = event.params;
    if (data && !hasAuthor(data.user)) {
      const { username } = deployment.load().appCurator;
      const author = await strapi.query(USER_UID).findOne({ where: { username }, select: ['id'] });
      if (author) data.user = author.id;
    }
  },
};
