'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { rewriteQueryString } = require('../src/middlewares/legacy-query');
const legacyQuery = require('../src/middlewares/legacy-query');

test('legacy sort/limit/start parameters become Strapi 4 ones', () => {
  const cases = [
    // [input, expected]
    ['populate=*&_sort=id:desc&pagination[limit]=50', 'populate=*&sort=id:desc&pagination[limit]=50'],
    [
      'populate=*&_sort=id:desc&_limit=50&filters[tag][$eq]=place',
      'populate=*&sort=id:desc&pagination[limit]=50&filters[tag][$eq]=place',
    ],
    ['_limit=5&_start=10', 'pagination[limit]=5&pagination[start]=10'],
    // percent-encoded keys and values pass through untouched
    ['_sort=id%3Adesc&filters%5Btag%5D%5B%24eq%5D=a%20b', 'sort=id%3Adesc&filters%5Btag%5D%5B%24eq%5D=a%20b'],
    // the Strapi 4 form wins over the legacy one
    ['sort[0]=title:asc&_sort=id:desc', 'sort[0]=title:asc'],
    ['pagination%5Blimit%5D=7&_limit=50', 'pagination%5Blimit%5D=7'],
    // page-based pagination: the legacy limit becomes the page size
    ['pagination[page]=2&_limit=10', 'pagination[page]=2&pagination[pageSize]=10'],
    ['pagination[page]=2&pagination[pageSize]=5&_limit=10&_start=3', 'pagination[page]=2&pagination[pageSize]=5'],
    // nothing legacy: unchanged
    ['sort[0]=id:desc&pagination[limit]=10', 'sort[0]=id:desc&pagination[limit]=10'],
    ['filters[title][$eq]=_sort=x', 'filters[title][$eq]=_sort=x'],
    ['', ''],
  ];
  for (const [input, expected] of cases) {
    assert.equal(rewriteQueryString(input), expected, input);
  }
});

test('the middleware rewrites story routes only', async () => {
  const cases = [
    ['/api/stories', '_sort=id:desc', 'sort=id:desc'],
    ['/api/stories/3', '_limit=2', 'pagination[limit]=2'],
    ['/api/storiesx', '_limit=2', '_limit=2'],
    ['/api/upload/files', '_limit=2', '_limit=2'],
  ];
  const middleware = legacyQuery();
  for (const [path, querystring, expected] of cases) {
    const ctx = { path, querystring };
    let called = false;
    await middleware(ctx, async () => {
      called = true;
    });
    assert.ok(called);
    assert.equal(ctx.querystring, expected, `${path}?${querystring}`);
  }
});
