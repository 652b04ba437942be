'use strict';

// The story answers' cache as a request meets it: which caller gets which
// entry, what a write does, and what the pipeline still decides.

const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('zlib');
const { ResponseCache, cacheBudget, isWrite } = require('../lib/response-cache');
const { Generation } = require('../src/cache/generation');
const { state } = require('../src/cache');
const responseCache = require('../src/middlewares/response-cache');

// Accounts of the fake login plugin: token "t-<id>" names account <id>.
const ACCOUNTS = {
  1: { id: 1, blocked: false, confirmed: true, role: { type: 'curator' } },
  2: { id: 2, blocked: false, confirmed: true, role: { type: 'visitor' } },
  3: { id: 3, blocked: true, confirmed: true, role: { type: 'visitor' } },
};

function fakeStrapi() {
  return {
    config: { get: () => 'sqlite' },
    log: { warn() {}, error() {}, info() {} },
    plugin: () => ({
      service: () => ({
        getToken(ctx) {
          const [, token] = ctx.request.header.authorization.split(' ');
          const m = /^t-([0-9]+)$/.exec(token);
          return m ? Promise.resolve({ id: Number(m[1]) }) : Promise.reject(new Error('Invalid token.'));
        },
      }),
    }),
    store: () => ({ get: async () => ({ email_confirmation: false }) }),
    db: { query: () => ({ findOne: async ({ where }) => ACCOUNTS[where.id] || null }) },
  };
}

// The rest of the pipeline: authenticates as the login plugin would, counts
// its runs, and answers what `answer` says for the caller's role.
function pipeline(answer) {
  const p = async (ctx) => {
    p.runs += 1;
    await new Promise((resolve) => setImmediate(resolve));
    const header = ctx.request.header.authorization;
    const account = header && ACCOUNTS[/t-([0-9]+)/.exec(header)?.[1]];
    if (header && (!account || account.blocked)) {
      ctx.status = 401;
      ctx.body = { error: 'Invalid credentials' };
      return;
    }
    if (account) ctx.state.user = account;
    const role = account ? account.role.type : 'public';
    const [status, body] = answer(role, ctx);
    ctx.status = status;
    ctx.body = body;
  };
  p.runs = 0;
  return p;
}

function request(method, url, { token, gzip = false } = {}) {
  const headers = {};
  if (token) headers.authorization = `Bearer ${token}`;
  const ctx = {
    method,
    originalUrl: url,
    path: url.split('?')[0],
    request: { header: headers },
    state: {},
    status: 404,
    body: undefined,
    headers: {},
    set(name, value) {
      this.headers[name.toLowerCase()] = value;
    },
    vary() {},
    acceptsEncodings: () => (gzip ? 'gzip' : 'identity'),
  };
  Object.defineProperty(ctx, 'type', { set(v) { ctx.headers['content-type'] = v; }, get() { return ctx.headers['content-type']; } });
  return ctx;
}

const text = (ctx) => {
  const raw = ctx.headers['content-encoding'] === 'gzip' ? zlib.gunzipSync(ctx.body) : ctx.body;
  return Buffer.isBuffer(raw) ? JSON.parse(raw.toString()) : raw;
};

function setUp(answer) {
  const strapi = fakeStrapi();
  state.generation = new Generation(strapi);
  state.cache = new ResponseCache(1 << 20);
  const next = pipeline(answer);
  const middleware = responseCache({}, { strapi });
  const run = async (method, url, options) => {
    const ctx = request(method, url, options);
    await middleware(ctx, () => next(ctx));
    return ctx;
  };
  return { run, next };
}

const LIST = '/api/stories?populate=*&pagination[limit]=50';
// Curators see the draft, everyone else only the published story; the
// public role may read nothing.
const byRole = (drafts) => (role) =>
  role === 'public' ? [403, { error: 'Forbidden' }] : [200, { data: role === 'curator' ? drafts : drafts.slice(0, 1) }];

test('each role gets the answer made for its own role, once per generation', async () => {
  const { run, next } = setUp(byRole([{ id: 1, title: 'published' }, { id: 2, title: 'draft' }]));
  const cases = [
    // [token, expected ids, pipeline runs so far]
    ['t-1', [1, 2], 1], // curator: made
    ['t-1', [1, 2], 1], // curator: kept
    ['t-2', [1], 2], // visitor: never the curator's entry
    ['t-2', [1], 2],
    [undefined, 403, 3], // no token: the public role, refused by the pipeline
    [undefined, 403, 4], // a refusal is never kept
    ['t-3', 401, 5], // a blocked account: the pipeline decides
    ['made-up', 401, 6], // a token that does not verify: the pipeline decides
    ['t-9', 401, 7], // a token of an account that is gone
  ];
  for (const [token, want, runs] of cases) {
    const ctx = await run('GET', LIST, { token });
    if (typeof want === 'number') assert.equal(ctx.status, want, `${token}`);
    else assert.deepEqual(text(ctx).data.map((s) => s.id), want, `${token}`);
    assert.equal(next.runs, runs, `${token}: pipeline runs`);
  }
});

test('a write moves the generation on: the next read is made afresh', async () => {
  let title = 'before';
  const { run, next } = setUp((role) => [200, { data: [{ id: 1, title }] }]);
  assert.equal(text(await run('GET', '/api/stories/1', { token: 't-2' })).data[0].title, 'before');
  title = 'after';
  assert.equal(text(await run('GET', '/api/stories/1', { token: 't-2' })).data[0].title, 'before');
  await run('PUT', '/api/stories/1', { token: 't-1' });
  assert.equal(text(await run('GET', '/api/stories/1', { token: 't-2' })).data[0].title, 'after');
  // A login is not a write.
  title = 'later';
  await run('POST', '/api/auth/local');
  assert.equal(text(await run('GET', '/api/stories/1', { token: 't-2' })).data[0].title, 'after');
  assert.equal(next.runs, 4);
});

test('reads arriving together run the pipeline once; answers gzip-compressed when accepted', async () => {
  const stories = Array.from({ length: 50 }, (_, i) => ({ id: i + 1, title: `Story ${i + 1}`, text: 'x'.repeat(100) }));
  const { run, next } = setUp(() => [200, { data: stories }]);
  const answers = await Promise.all(Array.from({ length: 10 }, (_, i) => run('GET', LIST, { token: 't-2', gzip: i % 2 === 0 })));
  assert.equal(next.runs, 1);
  for (const [i, ctx] of answers.entries()) {
    assert.equal(ctx.headers['content-encoding'], i % 2 === 0 ? 'gzip' : undefined);
    assert.deepEqual(text(ctx).data, stories);
  }
  // Other paths and methods are not kept.
  await run('GET', '/api/stories/abc', { token: 't-2' });
  await run('GET', '/api/stories/abc', { token: 't-2' });
  assert.equal(next.runs, 3);
});

test('what counts as a write, and the budget setting', () => {
  const writes = [
    ['POST', '/api/stories', true],
    ['PUT', '/content-manager/collection-types/api::story.story/1', true],
    ['POST', '/api/upload', true],
    ['POST', '/api/auth/local', false],
    ['GET', '/api/stories', false],
    ['OPTIONS', '/api/stories', false],
  ];
  for (const [method, path, want] of writes) assert.equal(isWrite(method, path), want, `${method} ${path}`);
  assert.equal(cacheBudget(undefined), 64 << 20);
  assert.equal(cacheBudget('0'), 0);
  assert.equal(cacheBudget('off'), 0);
  assert.equal(cacheBudget('8'), 8 << 20);
  assert.throws(() => cacheBudget('lots'), /VESK_RESPONSE_CACHE_MB/);
});

test('entries past the budget go least recently used first', () => {
  const cache = new ResponseCache(1000);
  cache.at(1);
  for (const k of ['a', 'b', 'c']) cache.put(k, { bytes: 240 });
  cache.get('a');
  cache.put('d', { bytes: 240 });
  cache.put('e', { bytes: 240 });
  assert.deepEqual([...cache.entries.keys()], ['c', 'a', 'd', 'e']);
  cache.put('huge', { bytes: 600 }); // more than a quarter of the budget: not kept
  assert.equal(cache.get('huge'), undefined);
  cache.at(2);
  assert.equal(cache.entries.size, 0);
});
