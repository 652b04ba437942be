'use strict';

// Sets the request's client address (ctx.request.ip, which the login limits
// and Strapi's own limiters key on) from lib/proxy-trust.js, and drops the
// proxy's secret header so nothing further on sees or logs it. Koa itself
// trusts no forwarding header (config/server.js: proxy off).

// ctx.state.veskProxied says whether the request came through that proxy.

const { loadSecret, clientAddress, sameSecret, SECRET_HEADER } = require('../../lib/proxy-trust');

module.exports = () => {
  const secret = loadSecret();
  return async (ctx, next) => {
    const headers = ctx.request.headers;
    ctx.state.veskProxied = sameSecret(headers[SECRET_HEADER], secret);
    ctx.request.ip = clientAddress(headers, ctx.req.socket && ctx.req.socket.remoteAddress, secret);
    delete headers[SECRET_HEADER];
    await next();
  };
};
