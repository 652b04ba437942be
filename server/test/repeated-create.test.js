'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { coverIds, isRepeatOf } = require('../lib/repeated-create');

const stored = { title: 'T', content: 'C', tag: 'buildings', cover_image: [{ id: 7 }] };
const body = { title: 'T', content: 'C', tag: 'buildings', latitude: '0', cover_image: [{ id: '7' }] };

test('the cover ids of a create body, in the shapes clients send', () => {
  const cases = [
    [[{ id: '7' }], [7]],
    [[{ id: 9 }, { id: '3' }, { id: 9 }], [3, 9]],
    [7, [7]],
    ['7', [7]],
    [undefined, []],
    [null, []],
    [[], []],
    [[{ id: 'x' }], []],
    [[{ id: '7' }, {}], []],
    [[{ id: -1 }], []],
  ];
  for (const [cover, ids] of cases) assert.deepEqual(coverIds({ cover_image: cover }), ids, JSON.stringify(cover));
});

test('only the same picture with the same title, text and tag is the same submission', () => {
  assert.equal(isRepeatOf(body, stored), true);
  const differing = [
    { cover_image: [{ id: '8' }] },
    { cover_image: [{ id: '7' }, { id: '8' }] },
    { cover_image: [] },
    { title: 'T2' },
    { content: 'C2' },
    { tag: 'place' },
  ];
  for (const change of differing) assert.equal(isRepeatOf({ ...body, ...change }, stored), false, JSON.stringify(change));
  // Without a picture nothing identifies a submission: never a repeat.
  assert.equal(isRepeatOf({ ...body, cover_image: undefined }, { ...stored, cover_image: [] }), false);
});
