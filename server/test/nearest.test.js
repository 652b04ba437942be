'use strict';

// Which queries are the location query (answered nearest first) and which
// keep the database's own order.

const test = require('node:test');
const assert = require('node:assert/strict');
const { locationBox, middleOf } = require('../lib/nearest');

const box = { latitude: { $gte: '44.382', $lte: '44.400' }, longitude: { $gte: '8.967', $lte: '8.993' } };

test('the location query is recognised; anything else is left alone', () => {
  const cases = [
    // [query, expected start/limit or null]
    [{ filters: box, pagination: { limit: '50' }, populate: '*' }, { start: 0, limit: 50 }],
    [{ filters: box }, { start: 0, limit: undefined }],
    [{ filters: box, pagination: { start: '50', limit: '50' } }, { start: 50, limit: 50 }],
    [{ filters: box, pagination: { limit: '-1' } }, { start: 0, limit: -1 }],
    [{ filters: box, sort: 'id:desc' }, null], // an order of its own
    [{ filters: { ...box, tag: { $eq: 'place' } } }, null], // another filter
    [{ filters: { latitude: box.latitude } }, null],
    [{ filters: { ...box, latitude: { $gte: '44.38' } } }, null], // half a range
    [{ filters: { ...box, latitude: { $gte: 'north', $lte: '44.4' } } }, null],
    [{ filters: { ...box, latitude: { $gte: '', $lte: '44.4' } } }, null],
    [{ filters: { ...box, latitude: { $gte: ['1'], $lte: '44.4' } } }, null],
    [{ filters: { ...box, longitude: { $gte: '8.9', $lte: '9', $ne: '8.95' } } }, null],
    [{ filters: box, pagination: { page: '2', pageSize: '10' } }, null],
    [{ filters: box, pagination: { limit: '0' } }, null],
    [{ filters: box, pagination: { start: '-5' } }, null],
    [{}, null],
  ];
  for (const [query, want] of cases) {
    const got = locationBox(query);
    if (want === null) assert.equal(got, null, JSON.stringify(query));
    else assert.deepEqual({ start: got.start, limit: got.limit }, want, JSON.stringify(query));
  }
});

test("the box's middle and the east-west scale", () => {
  const m = middleOf(locationBox({ filters: box }));
  assert.ok(Math.abs(m.latitude - 44.391) < 1e-12 && Math.abs(m.longitude - 8.98) < 1e-12);
  assert.ok(Math.abs(m.lonScale - Math.cos((44.391 * Math.PI) / 180) ** 2) < 1e-12);
});
