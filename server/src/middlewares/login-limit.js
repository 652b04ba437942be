'use strict';

// The login endpoint's rate limit (see lib/login-limits.js for the numbers
// and the reasoning). Replaces the users-permissions limiter on
// POST /api/auth/local only; registration and password resets keep it.

const { errors } = require('@strapi/utils');
const deployment = require('../../lib/deployment');
const { createLoginLimits } = require('../../lib/login-limits');

module.exports = (config, { strapi }) => {
  const settings = strapi.config.get('plugin.users-permissions.ratelimit') || {};
  const limits = createLoginLimits({
    appUsername: deployment.load().username,
    max: settings.max,
    appMax: settings.appMax,
    windowMs: settings.interval,
  });

  return async (ctx, next) => {
    if (settings.enabled === false) return next();
    const body = ctx.request.body || {};
    const identifier = typeof body.identifier === 'string' ? body.identifier : '';
    const verdict = limits.attempt(identifier, ctx.request.ip);
    if (!verdict.allowed) {
      ctx.set('Retry-After', String(Math.ceil(verdict.retryAfterMs / 1000)));
      throw new errors.RateLimitError();
    }
    await next();
    if (ctx.status === 200) verdict.succeeded();
  };
};
