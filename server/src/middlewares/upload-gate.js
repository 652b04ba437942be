'use strict';

// Ahead of the body parser: a multipart request (the only kind that carries
// files) is read only when its bearer token names an account. Anonymous ones
// are answered 403 (no token) or 401 (a token that is not valid) at once and
// their connection is closed, so the server never reads or stores a body
// nobody can send; any other body announced longer than the body parser
// takes is answered 413 the same way. A request whose announced length would not fit in the
// account's upload quota is answered 413 before it is read, too. The account
// and its limits are passed on to the upload guard (ctx.state.veskUpload).
//
// Behind the scaled set-up's nginx, the proxy asks first, with the upload's
// headers and without its body, at /_vesk/upload-auth (answered only to the
// proxy): 204 when the token names an account and the announced length
// (X-Vesk-Upload-Length) fits in its quota, else 401 or 403 (a 403 marked
// "quota" when it does not fit), which nginx answers itself, as 401, 403 or
// 413, before it reads the body.

const deployment = require('../../lib/deployment');
const { uploadPolicy, uploadSettings, megabytes } = require('../../lib/upload-policy');
const { identify, accountKey } = require('../uploads/accounts');
const { uploadUsage } = require('../uploads/usage');

const OTHER_BODY_LIMIT = 1024 * 1024;
const ERROR_NAMES = { 401: 'UnauthorizedError', 403: 'ForbiddenError', 413: 'PayloadTooLargeError' };

// Closing the connection is what stops a direct client's body; behind the
// proxy (which has read the body already) it would only turn the answer into
// the proxy's 502, so there the rest is read and dropped instead.
function answerEarly(ctx, status, message, proxied) {
  if (!proxied) ctx.set('Connection', 'close');
  ctx.status = status;
  ctx.body = { data: null, error: { status, name: ERROR_NAMES[status], message, details: {} } };
}

module.exports = (config, { strapi }) => {
  const settings = uploadSettings();
  const sharedUsername = deployment.load().username;

  // The message when `announced` bytes would not fit in the account's quota, else null.
  async function quotaRefusal(strapiInstance, account, announced) {
    const policy = uploadPolicy(account, { sharedUsername, settings });
    if (!policy.quota || announced <= 0) return null;
    const used = await uploadUsage(strapiInstance).used(accountKey(account));
    // A multipart body is a little larger than its files: allow for the framing.
    return used + announced > policy.quota + 64 * 1024 ? quotaMessage(policy.quota, used) : null;
  }

  return async (ctx, next) => {
    const proxied = Boolean(ctx.state.veskProxied);
    if (proxied && ctx.path === '/_vesk/upload-auth') {
      const { token, account } = await identify(strapi, ctx);
      if (!account) {
        ctx.status = token ? 401 : 403;
        return undefined;
      }
      // The proxy can pass on only 401 and 403: a body that would not fit
      // in the quota is a 403 marked "quota", which it answers as our 413.
      const refusal = await quotaRefusal(strapi, account, Number(ctx.get('x-vesk-upload-length')) || 0);
      if (refusal) {
        ctx.set('X-Vesk-Refusal', 'quota');
        ctx.set('X-Vesk-Refusal-Message', refusal);
        ctx.status = 403;
        return undefined;
      }
      ctx.status = 204;
      return undefined;
    }
    if (!ctx.is('multipart')) {
      // Any other body is read whole by the body parser, which takes at most
      // 1 MB (JSON; forms and texts less): a longer one is refused unread.
      if (Number(ctx.get('content-length')) > OTHER_BODY_LIMIT) {
        answerEarly(ctx, 413, 'The request body is larger than 1 MB.', proxied);
        return undefined;
      }
      return next();
    }
    const { token, account } = await identify(strapi, ctx);
    if (!account) {
      answerEarly(ctx, token ? 401 : 403, token ? 'Missing or invalid credentials' : 'Forbidden', proxied);
      return undefined;
    }
    const refusal = await quotaRefusal(strapi, account, Number(ctx.get('content-length')) || 0);
    if (refusal) {
      answerEarly(ctx, 413, refusal, proxied);
      return undefined;
    }
    const policy = uploadPolicy(account, { sharedUsername, settings });
    const key = accountKey(account);
    ctx.state.veskUpload = { account, key, policy, usage: uploadUsage(strapi), settings };
    return next();
  };
};

function quotaMessage(quota, used) {
  return `This account's upload quota of ${megabytes(quota)} is used up (${megabytes(used)} stored).`;
}

module.exports.quotaMessage = quotaMessage;
