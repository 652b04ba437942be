'use strict';

// The server sends no mail (no mail provider is configured), so the
// password-reset and confirmation requests do nothing: every address gets
// the answer a known one would, at once, and no mail is tried. Nobody can
// tell from the answer which addresses have accounts.

const SAME_ANSWER = {
  'POST /api/auth/forgot-password': (ctx) => {
    ctx.status = 200;
    ctx.body = { ok: true };
  },
  'POST /api/auth/send-email-confirmation': (ctx) => {
    const email = ctx.request.body && typeof ctx.request.body.email === 'string' ? ctx.request.body.email : '';
    ctx.status = 200;
    ctx.body = { email, sent: true };
  },
  'POST /admin/forgot-password': (ctx) => {
    ctx.status = 204;
  },
};

module.exports = () => async (ctx, next) => {
  const answer = SAME_ANSWER[`${ctx.method} ${ctx.path}`];
  if (!answer) return next();
  answer(ctx);
  return undefined;
};
