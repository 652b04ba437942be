'use strict';

// The visitor account's stories for review, limited (lib/submission-limits.js):
// the pending ones overall (counted in the stories), and per client address
// and hour (a shared counter, ./counters.js, so every instance counts the same).

const crypto = require('crypto');
const counters = require('./counters');
const { submissionSettings, hourCounter, MESSAGES } = require('../../lib/submission-limits');

const STORY_UID = 'api::story.story';
// Read when the server loads: a setting that is not a number stops the start.
const SETTINGS = submissionSettings();

function addressHash(strapi, address) {
  const keys = strapi.config.get('server.app.keys') || [];
  return crypto
    .createHmac('sha256', String(keys[0] || 'vesk'))
    .update(String(address || ''))
    .digest('hex')
    .slice(0, 32);
}

// Takes one submission for `user` from `address`: { ok: true, giveBack() }
// or { ok: false, message, retryAfter }.
async function takeSubmission(strapi, user, address, settings = SETTINGS) {
  if (settings.pending) {
    const waiting = await strapi.db.query(STORY_UID).count({ where: { isPublished: false, user: { id: user.id } } });
    if (waiting >= settings.pending) return { ok: false, message: MESSAGES.pending, retryAfter: 3600 };
  }
  if (!settings.perHour) return { ok: true, giveBack: async () => {} };
  const knex = strapi.db.connection;
  const counter = hourCounter(addressHash(strapi, address));
  if (!(await counters.take(knex, counter.name, 1, settings.perHour, { expiresAt: counter.expiresAt }))) {
    return { ok: false, message: MESSAGES.address, retryAfter: counter.retryAfter };
  }
  return { ok: true, giveBack: () => counters.add(knex, counter.name, -1) };
}

module.exports = { takeSubmission };
