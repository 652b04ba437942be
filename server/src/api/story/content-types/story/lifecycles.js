'use strict';

// Every write of a story, from the app or the admin panel: the text is
// stored so the app shows its paragraphs apart (lib/story-text.js), and a
// story created without an author (the admin panel's stories) gets the app's
// login user, as the app's own stories have, so the app's list names one.

const deployment = require('../../../../../lib/deployment');
const { normalizeStoryText } = require('../../../../../lib/story-text');

const USER_UID = 'plugin::users-permissions.user';

function hasAuthor(user) {
  if (user === undefined || user === null || user === '') return false;
  if (typeof user === 'object' && !Array.isArray(user)) {
    const connect = user.connect || user.set || [];
    return Array.isArray(connect) ? connect.length > 0 : Boolean(connect);
  }
  return true;
}

function normalize(data) {
  if (data && typeof data.content === 'string') data.content = normalizeStoryText(data.content);
}

module.exports = {
  async beforeCreate(event) {
    const { data } = event.params;
    normalize(data);
    if (data && !hasAuthor(data.user)) {
      const { username } = deployment.load();
      const author = await strapi.query(USER_UID).findOne({ where: { username }, select: ['id'] });
      if (author) data.user = author.id;
    }
  },

  beforeUpdate(event) {
    normalize(event.params.data);
  },
};
