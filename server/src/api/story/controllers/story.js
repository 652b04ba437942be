'use strict';

// The content API (the app's reading) serves story texts as the app should
// show them (lib/story-text.js); the stored text stays as the admin panel's
// editor wrote it, so the editor reads back exactly what it saved. A create
// sent again after its answer was lost gets the story it already made
// (lib/repeated-create.js), with the answer a create gives.

const { factories } = require('@strapi/strapi');
const { normalizeStoryText } = require('../../../../lib/story-text');
const { coverIds, isRepeatOf, REPEAT_WINDOW_MS } = require('../../../../lib/repeated-create');

const STORY_UID = 'api::story.story';

function forApp(response) {
  const entries = response && response.data;
  for (const entry of Array.isArray(entries) ? entries : entries ? [entries] : []) {
    if (entry.attributes && typeof entry.attributes.content === 'string') {
      entry.attributes.content = normalizeStoryText(entry.attributes.content);
    }
  }
  return response;
}

module.exports = factories.createCoreController(STORY_UID, ({ strapi }) => ({
  async find(ctx) {
    return forApp(await super.find(ctx));
  },
  async findOne(ctx) {
    return forApp(await super.findOne(ctx));
  },
  async create(ctx) {
    const data = ctx.request.body && ctx.request.body.data;
    const ids = coverIds(data);
    if (ids.length > 0) {
      const candidates = await strapi.entityService.findMany(STORY_UID, {
        filters: {
          createdAt: { $gte: new Date(Date.now() - REPEAT_WINDOW_MS).toISOString() },
          cover_image: { id: { $in: ids } },
        },
        populate: ['cover_image'],
        sort: { id: 'desc' },
      });
      const repeat = candidates.find((story) => isRepeatOf(data, story));
      if (repeat) {
        strapi.log.info(`[vesk] create repeated for story ${repeat.id}; answered with it`);
        const story = await strapi.service(STORY_UID).findOne(repeat.id, ctx.query);
        return this.transformResponse(await this.sanitizeOutput(story, ctx));
      }
    }
    return super.create(ctx);
  },
}));
