'use strict';

const { factories } = require('@strapi/strapi');
const { coverIds, isRepeatOf, REPEAT_WINDOW_MS } = require('../../../../lib/repeated-create');

const STORY_UID = 'api::story.story';

module.exports = factories.createCoreController(STORY_UID, ({ strapi }) => ({
  // A create sent again after its answer was lost gets the story it already
  // made (lib/repeated-create.js), with the answer a create gives.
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
