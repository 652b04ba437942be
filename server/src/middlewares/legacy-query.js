'use strict';

// Older app builds page and sort stories with the Strapi 3 parameter names
// `_sort=id:desc`, `_limit=50` and `_start=0`. Strapi 4 ignores those silently
// (ascending ids, default page of 25), so they are rewritten here into
// `sort=`, `pagination[limit]=` and `pagination[start]=` before the query
// string is parsed. A parameter that the request also gives in its Strapi 4
// form wins; the legacy one is then dropped.

const LEGACY = {
  _sort: { to: 'sort', present: (keys) => keys.some((k) => k === 'sort' || k.startsWith('sort[')) },
  _limit: { to: 'pagination[limit]', present: (keys) => keys.includes('pagination[limit]') },
  _start: { to: 'pagination[start]', present: (keys) => keys.includes('pagination[start]') },
};

const decodeKey = (raw) => {
  try {
    return decodeURIComponent(raw.replace(/\+/g, ' '));
  } catch {
    return raw;
  }
};

// Returns the rewritten query string, or the input itself when nothing changes.
function rewriteQueryString(querystring) {
  if (!querystring || !/(^|&)_(sort|limit|start)=/.test(querystring)) return querystring;

  const parts = querystring.split('&').map((raw) => {
    const eq = raw.indexOf('=');
    const key = decodeKey(eq < 0 ? raw : raw.slice(0, eq));
    return { raw, key, value: eq < 0 ? '' : raw.slice(eq + 1) };
  });
  const keys = parts.map((p) => p.key);
  // Page-based pagination cannot be mixed with start/limit in Strapi 4.
  const pageBased = keys.some((k) => k === 'pagination[page]' || k === 'pagination[pageSize]');

  const out = [];
  for (const part of parts) {
    const legacy = LEGACY[part.key];
    if (!legacy) {
      out.push(part.raw);
      continue;
    }
    if (legacy.present(keys)) continue;
    let to = legacy.to;
    if (pageBased && part.key === '_limit') {
      if (keys.includes('pagination[pageSize]')) continue;
      to = 'pagination[pageSize]';
    } else if (pageBased && part.key === '_start') {
      continue;
    }
    out.push(`${to}=${part.value}`);
  }
  return out.join('&');
}

module.exports = (config = {}) => {
  const prefixes = config.paths || ['/api/stories'];
  return async (ctx, next) => {
    if (prefixes.some((p) => ctx.path === p || ctx.path.startsWith(`${p}/`))) {
      const rewritten = rewriteQueryString(ctx.querystring);
      if (rewritten !== ctx.querystring) ctx.querystring = rewritten;
    }
    await next();
  };
};

module.exports.rewriteQueryString = rewriteQueryString;
