'use strict';

// The app for a visitor's browser, at /app/ of this server: the files of the
// web build (VESK_WEB_APP_DIR, default build-web/app/ of the repository; a
// relative path is relative to the repository), and /app/config.json, the
// page's deployment settings made from this server's own. Every answer under
// /app/ is cross-origin isolated (the app's worker threads need it) with a
// content security policy that lets the wasm module compile and the page talk
// to this server and the deployment's services, and nothing inline. Files
// with a content hash in their name are cached for good; the page, its
// settings, the manifest and the service worker are revalidated (no-cache
// with an ETag). Story media under /uploads/ carry Cross-Origin-Resource-Policy
// so an isolated page may show them.

const crypto = require('crypto');
const path = require('path');
const deployment = require('../../lib/deployment');
const { StaticFiles, chooseEncoding, typeOf, isHashed } = require('./web-app/static-files');
const { loadAppSettings, serviceOrigins, appConfig } = require('./web-app/app-config');

const PREFIX = '/app';
const IMMUTABLE = 'public, max-age=31536000, immutable';
const REVALIDATE = 'no-cache';
const NOT_BUILT = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vesk: web app not built</title></head>
<body><h1>The web app is not built: run scripts/build-web.sh</h1>
<p>This story server serves the app from a folder that holds no built app yet.</p></body></html>
`;

function appDir(env = process.env) {
  const dir = env.VESK_WEB_APP_DIR || path.join('build-web', 'app');
  return path.resolve(deployment.REPO_DIR, dir);
}

function contentSecurityPolicy(origins) {
  const others = origins.length ? ` ${origins.join(' ')}` : '';
  return [
    "default-src 'self'",
    "script-src 'self' 'wasm-unsafe-eval'",
    "worker-src 'self' blob:",
    `connect-src 'self'${others}`,
    `img-src 'self' data: blob:${others}`,
    "media-src 'self' blob:",
    "style-src 'self'",
    "font-src 'self' data:",
    "manifest-src 'self'",
    "object-src 'none'",
    "base-uri 'self'",
    "form-action 'self'",
    "frame-ancestors 'self'",
  ].join('; ');
}

const noneMatch = (header, etag) =>
  Boolean(header) &&
  String(header)
    .split(',')
    .map((tag) => tag.trim().replace(/^W\//, ''))
    .some((tag) => tag === '*' || tag === etag);

module.exports = (config, { strapi }) => {
  const files = new StaticFiles(config.dir || appDir());
  let app;
  try {
    app = loadAppSettings();
  } catch (err) {
    strapi.log.error(`[vesk] web app: ${err.message}; /app/config.json answers 500`);
  }
  const policy = contentSecurityPolicy(app ? serviceOrigins(app.settings) : []);
  if (!files.built()) {
    strapi.log.info(`[vesk] web app: ${files.root} holds no built app; /app/ says so (run scripts/build-web.sh)`);
  }

  const isolate = (ctx) => {
    ctx.set('Cross-Origin-Opener-Policy', 'same-origin');
    ctx.set('Cross-Origin-Embedder-Policy', 'require-corp');
    ctx.set('Cross-Origin-Resource-Policy', 'same-origin');
    ctx.set('Content-Security-Policy', policy);
    ctx.set('X-Content-Type-Options', 'nosniff');
  };

  // Answers 304 when the client's copy is current, else the body.
  const answer = (ctx, { body, etag, type, cacheControl, encoding, vary }) => {
    ctx.set('Cache-Control', cacheControl);
    ctx.set('ETag', etag);
    if (vary) ctx.vary(vary);
    if (noneMatch(ctx.get('If-None-Match'), etag)) {
      ctx.status = 304;
      return;
    }
    ctx.status = 200;
    ctx.type = type;
    if (encoding) ctx.set('Content-Encoding', encoding);
    // Koa answers HEAD with the headers of this body and no body.
    ctx.body = body;
  };

  return async (ctx, next) => {
    if (ctx.path.startsWith('/uploads/')) {
      await next();
      if (!ctx.response.get('Cross-Origin-Resource-Policy')) ctx.set('Cross-Origin-Resource-Policy', 'same-origin');
      return;
    }
    if (ctx.path !== PREFIX && !ctx.path.startsWith(`${PREFIX}/`)) {
      await next();
      return;
    }
    isolate(ctx);
    if (ctx.method !== 'GET' && ctx.method !== 'HEAD') {
      ctx.set('Allow', 'GET, HEAD');
      ctx.status = 405;
      ctx.type = 'text/plain';
      ctx.body = 'Method Not Allowed\n';
      return;
    }
    if (ctx.path === PREFIX) {
      ctx.status = 301;
      ctx.redirect(`${PREFIX}/${ctx.querystring ? `?${ctx.querystring}` : ''}`);
      return;
    }
    const relative = ctx.path.slice(PREFIX.length + 1);

    if (relative === 'config.json') {
      if (!app) {
        ctx.status = 500;
        ctx.type = 'text/plain';
        ctx.body = 'The server cannot read its deployment settings.\n';
        return;
      }
      const body = Buffer.from(`${JSON.stringify(appConfig(ctx, app), null, 2)}\n`);
      const etag = `"${crypto.createHash('sha256').update(body).digest('base64url').slice(0, 32)}"`;
      answer(ctx, { body, etag, type: 'application/json; charset=utf-8', cacheControl: REVALIDATE, vary: 'Host' });
      return;
    }

    if (!files.built()) {
      ctx.status = 404;
      ctx.set('Cache-Control', REVALIDATE);
      ctx.type = 'text/html; charset=utf-8';
      ctx.body = NOT_BUILT;
      return;
    }
    const found = files.resolve(relative);
    if (!found) {
      ctx.status = 404;
      ctx.set('Cache-Control', REVALIDATE);
      ctx.type = 'text/plain; charset=utf-8';
      ctx.body = 'Not Found\n';
      return;
    }
    const { body, etag, encoding } = await files.read(found, chooseEncoding(ctx.get('Accept-Encoding')));
    answer(ctx, {
      body,
      etag,
      encoding,
      type: typeOf(found.name),
      cacheControl: isHashed(found.name) ? IMMUTABLE : REVALIDATE,
      vary: 'Accept-Encoding',
    });
  };
};

module.exports.appDir = appDir;
module.exports.contentSecurityPolicy = contentSecurityPolicy;
