'use strict';

// The content API of stories (the app's requests).
//
// Reading: the content API serves story texts as the app should show them
// (lib/story-text.js); the stored text stays as the admin panel's editor
// wrote it, so the editor reads back exactly what it saved. Only curators
// read unpublished stories: for everyone else every list is filtered to the
// published ones and a draft's id answers 404 (lib/roles.js).
//
// Writing: a story's author is the account that creates it, and a visitor's
// story is stored unpublished, for review. A create runs in one transaction
// with its author and pictures, so no list ever shows a story without them.
// A create that carries an Idempotency-Key header stores the key with the
// story (per account); the same key from the same account again, as after an
// answer lost on the way back, answers the story the first one made. A
// visitor's story for review is limited per client address and hour, and
// by the number waiting for review (429).
//
// The location query (a latitude and a longitude range, nothing else, no
// order: lib/nearest.js) is answered nearest first: the database orders the
// stories of the box by their distance from its middle and gives the page's
// ids, then those stories are read as any list is.

const { factories } = require('@strapi/strapi');
const { errors } = require('@strapi/utils');
const { takeSubmission } = require('../../../limits/submissions');
const { normalizeStoryText } = require('../../../../lib/story-text');
const { callerRole, readsDrafts, publishedOnly, idempotencyKey, storedKey, CURATOR } = require('../../../../lib/roles');
const { locationBox, middleOf } = require('../../../../lib/nearest');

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

// A file's `related` (every entry that uses it, drafts too) is not served to
// those who may not read drafts, whatever `populate` asked for.
function withoutRelated(node) {
  if (Array.isArray(node)) {
    node.forEach(withoutRelated);
  } else if (node && typeof node === 'object') {
    if ('mime' in node && 'related' in node) delete node.related;
    Object.values(node).forEach(withoutRelated);
  }
  return node;
}

const isId = (value) => /^[1-9][0-9]{0,15}$/.test(String(value));

async function storyWithKey(strapi, key) {
  return strapi.db.query(STORY_UID).findOne({ where: { idempotency_key: key }, select: ['id'] });
}

// The page of the box's story ids, nearest to its middle first, and how many
// the box holds.
async function nearestIds(strapi, box, drafts) {
  const meta = strapi.db.metadata.get(STORY_UID);
  const column = (name) => meta.attributes[name].columnName || name;
  const [lat, lon, published] = ['latitude', 'longitude', 'isPublished'].map(column);
  const rest = strapi.config.get('api.rest') || {};
  let limit = box.limit === undefined ? rest.defaultLimit || 25 : box.limit;
  if (rest.maxLimit && (limit === -1 || limit > rest.maxLimit)) limit = rest.maxLimit;
  const middle = middleOf(box);
  const inBox = (qb) => {
    qb.whereBetween(lat, [box.latitude.low, box.latitude.high]).whereBetween(lon, [box.longitude.low, box.longitude.high]);
    if (!drafts) qb.where(published, true);
  };
  const db = strapi.db.connection;
  const page = db(meta.tableName)
    .select('id')
    .modify(inBox)
    .orderByRaw('(?? - ?) * (?? - ?) + (?? - ?) * (?? - ?) * ? asc, ?? asc', [
      lat, middle.latitude, lat, middle.latitude, lon, middle.longitude, lon, middle.longitude, middle.lonScale, 'id',
    ])
    .offset(box.start);
  if (limit !== -1) page.limit(limit);
  const [rows, [{ total }]] = await Promise.all([page, db(meta.tableName).modify(inBox).count({ total: '*' })]);
  return { ids: rows.map((row) => Number(row.id)), start: box.start, limit, total: Number(total) };
}

module.exports = factories.createCoreController(STORY_UID, ({ strapi }) => ({
  async find(ctx) {
    const drafts = readsDrafts(callerRole(ctx.state.user));
    const box = locationBox(ctx.query);
    let nearest;
    if (box) {
      nearest = await nearestIds(strapi, box, drafts);
      ctx.query = { ...ctx.query, filters: { id: { $in: nearest.ids } }, pagination: { start: 0, limit: Math.max(nearest.ids.length, 1) } };
    }
    if (!drafts) ctx.query = { ...ctx.query, filters: publishedOnly(ctx.query.filters) };
    const response = forApp(await super.find(ctx));
    if (nearest) {
      const place = new Map(nearest.ids.map((id, i) => [id, i]));
      response.data.sort((a, b) => place.get(a.id) - place.get(b.id));
      response.meta = { ...response.meta, pagination: { start: nearest.start, limit: nearest.limit, total: nearest.total } };
    }
    return drafts ? response : withoutRelated(response);
  },

  async findOne(ctx) {
    const { id } = ctx.params;
    if (!isId(id)) return ctx.notFound();
    if (readsDrafts(callerRole(ctx.state.user))) return forApp(await super.findOne(ctx));

    await this.validateQuery(ctx);
    const { filters, pagination, sort, start, limit, ...query } = await this.sanitizeQuery(ctx);
    const [story] = await strapi.entityService.findMany(STORY_UID, {
      ...query,
      filters: { id: Number(id), isPublished: true },
      limit: 1,
    });
    if (!story) return ctx.notFound();
    return withoutRelated(forApp(this.transformResponse(await this.sanitizeOutput(story, ctx))));
  },

  async create(ctx) {
    const user = ctx.state.user;
    if (!user) return ctx.forbidden();
    if (ctx.is('multipart')) return ctx.badRequest('Upload the pictures first, then create the story naming them.');
    const key = idempotencyKey(ctx.request.headers['idempotency-key']);
    if (key && key.error) return ctx.badRequest(key.error);
    const stored = key ? storedKey(user.id, key) : undefined;

    await this.validateQuery(ctx);
    const query = await this.sanitizeQuery(ctx);
    const answerWith = async (id) => {
      strapi.log.info(`[vesk] create sent again for story ${id} (same idempotency key); answered with it`);
      const story = await strapi.service(STORY_UID).findOne(id, query);
      return this.transformResponse(await this.sanitizeOutput(story, ctx));
    };
    if (stored) {
      const earlier = await storyWithKey(strapi, stored);
      if (earlier) return answerWith(earlier.id);
    }

    const body = ctx.request.body;
    if (!body || typeof body.data !== 'object' || body.data === null || Array.isArray(body.data)) {
      return ctx.badRequest('Missing "data" payload in the request body');
    }
    const data = await this.sanitizeInput(body.data, ctx);
    data.user = user.id;
    const submission = callerRole(user) !== CURATOR.type;
    if (submission) data.isPublished = false;
    if (stored) data.idempotency_key = stored;

    // A story for review counts against the submission limits (src/limits/submissions.js).
    const taken = submission ? await takeSubmission(strapi, user, ctx.request.ip) : null;
    if (taken && !taken.ok) {
      ctx.set('Retry-After', String(taken.retryAfter));
      strapi.log.warn(`[vesk] story for review refused: ${taken.message}`);
      throw new errors.RateLimitError(taken.message);
    }

    let story;
    try {
      story = await strapi.db.transaction(() => strapi.service(STORY_UID).create({ ...query, data }));
    } catch (err) {
      if (taken) await taken.giveBack().catch(() => {});
      // Two creates with one key at once: the other one stored the story.
      const earlier = stored && (await storyWithKey(strapi, stored).catch(() => null));
      if (earlier) return answerWith(earlier.id);
      throw err;
    }
    return this.transformResponse(await this.sanitizeOutput(story, ctx));
  },

  async update(ctx) {
    if (!isId(ctx.params.id)) return ctx.notFound();
    // The row and its relations together, as a create.
    return strapi.db.transaction(() => super.update(ctx));
  },
}));
