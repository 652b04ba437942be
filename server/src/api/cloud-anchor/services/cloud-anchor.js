'use strict';

const { factories } = require('@strapi/strapi');

const UID = 'api::cloud-anchor.cloud-anchor';

module.exports = factories.createCoreService(UID, ({ strapi }) => ({
  // Removes every record whose lifetime has passed; returns how many.
  async sweep(now = Date.now()) {
    const { count } = await strapi.db.query(UID).deleteMany({ where: { expires_at: { $lte: new Date(now) } } });
    if (count) strapi.log.info(`[vesk] removed ${count} expired cloud anchor(s)`);
    return count;
  },
}));
