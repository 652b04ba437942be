'use strict';

// Response headers the security middleware does not set as wanted:
//
// - /uploads/: served only with the type of the stored file's extension
//   (the upload guard picks the extension from the file's bytes): pictures
//   and videos inline, anything else not served (404). Never sniffed, and
//   under a policy that allows nothing but showing the picture or playing
//   the video, in a sandbox (no script, no form, no same-origin access even
//   if a browser were made to render one as a page).
// - the admin panel: its pages need no inline script, so the script policy
//   the security middleware widens for /admin is put back to 'self'.

const path = require('path');
const { servedType } = require('../../lib/media-kind');

const UPLOADS_POLICY = "default-src 'none'; img-src 'self'; media-src 'self'; sandbox";

function withoutInlineScripts(policy) {
  return policy
    .split(';')
    .map((directive) => {
      const [name, ...sources] = directive.trim().split(/\s+/);
      if (!/^script-src(-elem|-attr)?$/.test(name)) return directive;
      return [name, ...new Set(sources.filter((source) => source !== "'unsafe-inline'"))].join(' ');
    })
    .join(';');
}

// The path as the static file servers will read it (decoded, "." and ".."
// and doubled slashes resolved), so "//uploads/x" or "/a/../uploads/x" are
// judged as "/uploads/x" is.
function servedPath(rawPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(rawPath);
  } catch {
    return rawPath;
  }
  return path.posix.normalize(decoded.replace(/\\/g, '/')).replace(/^\/+/, '/');
}

module.exports = () => async (ctx, next) => {
  const served = servedPath(ctx.path);
  if (/^\/uploads\//i.test(served) && (ctx.method === 'GET' || ctx.method === 'HEAD')) {
    const type = servedType(served);
    ctx.set('X-Content-Type-Options', 'nosniff');
    ctx.set('Content-Security-Policy', UPLOADS_POLICY);
    ctx.set('Cross-Origin-Resource-Policy', 'same-origin');
    if (!type) {
      ctx.status = 404;
      ctx.body = 'Not Found';
      ctx.type = 'text/plain';
      return;
    }
    await next();
    ctx.set('X-Content-Type-Options', 'nosniff');
    ctx.set('Content-Security-Policy', UPLOADS_POLICY);
    if (ctx.status === 200 || ctx.status === 206 || ctx.status === 304) {
      ctx.set('Content-Type', type);
      ctx.set('Content-Disposition', 'inline');
    }
    return;
  }
  const policy = ctx.response.get('Content-Security-Policy');
  if (policy) ctx.set('Content-Security-Policy', withoutInlineScripts(policy));
  await next();
  ctx.remove('X-Powered-By');
};

module.exports.withoutInlineScripts = withoutInlineScripts;
module.exports.servedPath = servedPath;
