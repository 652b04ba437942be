'use strict';

// The content API (the app's reading) serves story texts as the app should
// show them (lib/story-text.js); the stored text stays as the admin panel's
// editor wrote it, so the editor reads back exactly what it saved.

const { factories } = require('@strapi/strapi');
const { normalizeStoryText } = require('../../../../lib/story-text');

function forApp(response) {
  const entries = response && response.data;
  for (const entry of Array.isArray(entries) ? entries : entries ? [entries] : []) {
    if (entry.attributes && typeof entry.attributes.content === 'string') {
      entry.attributes.content = normalizeStoryText(entry.attributes.content);
    }
  }
  return response;
}

module.exports = factories.createCoreController('api::story.story', () => ({
  async find(ctx) {
    return forApp(await super.find(ctx));
  },
  async findOne(ctx) {
    return forApp(await super.findOne(ctx));
  },
}));
