'use strict';

// The content API of cloud anchors (lib/cloud-anchors.js): a curator hosts
// an anchor record and gets its identifier; the app's accounts resolve an
// identifier to the record. Expired records are refused like unknown ones
// (404) and removed: the one asked for at once, all of them on every host.

const { callerRole, isCurator } = require('../../../../lib/roles');
const anchors = require('../../../../lib/cloud-anchors');

const UID = 'api::cloud-anchor.cloud-anchor';

module.exports = ({ strapi }) => ({
  async host(ctx) {
    const user = ctx.state.user;
    if (!user || !isCurator(callerRole(user))) return ctx.forbidden('Only curators host anchors.');
    const body = ctx.request.body;
    let record;
    try {
      record = anchors.hostRecord(body && body.data);
    } catch (err) {
      return ctx.badRequest(err.message);
    }
    await strapi.service(UID).sweep();
    if ((await strapi.db.query(UID).count()) >= anchors.MAX_RECORDS) {
      ctx.status = 429;
      ctx.body = { data: null, error: { status: 429, name: 'TooManyAnchors', message: 'Too many live anchors; try again later.' } };
      return undefined;
    }
    const made = await strapi.db.query(UID).create({
      data: {
        anchor_id: anchors.newAnchorId(),
        host_pose: record.host,
        anchor_pose: record.anchor,
        ttl_days: record.ttlDays,
        expires_at: anchors.expiresAt(record.ttlDays),
        hosted_by: user.id,
      },
    });
    ctx.status = 201;
    return { data: { id: made.anchor_id, expiresAt: new Date(made.expires_at).toISOString() } };
  },

  async resolve(ctx) {
    const { id } = ctx.params;
    if (!anchors.isAnchorId(id)) return ctx.notFound('No such anchor.');
    const record = await strapi.db.query(UID).findOne({ where: { anchor_id: id } });
    if (!record) return ctx.notFound('No such anchor.');
    if (anchors.isExpired(record)) {
      await strapi.db.query(UID).delete({ where: { id: record.id } });
      return ctx.notFound('The anchor has expired.');
    }
    return { data: anchors.answer(record) };
  },
});
