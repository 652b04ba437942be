'use strict';

// The location query: stories inside a latitude/longitude box, as the app asks
// for the stories around a position (both ranges, nothing else, no order).
// Its answer is ordered by distance from the middle of the box, nearest
// first (ties by id), so a page of it holds the nearest stories, whatever
// the database.

const RANGE_KEYS = ['$gte', '$lte'];

function range(filter) {
  if (!filter || typeof filter !== 'object' || Array.isArray(filter)) return null;
  const keys = Object.keys(filter).sort();
  if (keys.length !== 2 || keys[0] !== RANGE_KEYS[0] || keys[1] !== RANGE_KEYS[1]) return null;
  const low = Number(filter.$gte);
  const high = Number(filter.$lte);
  if (typeof filter.$gte === 'object' || typeof filter.$lte === 'object') return null;
  if (String(filter.$gte).trim() === '' || String(filter.$lte).trim() === '') return null;
  return Number.isFinite(low) && Number.isFinite(high) ? { low, high } : null;
}

const whole = (value) => (/^-?[0-9]{1,9}$/.test(String(value)) ? Number(value) : NaN);

// The box of a query that is the location query, or null. `query` is the
// parsed query string (filters, sort, pagination, populate, …).
function locationBox(query) {
  if (!query || query.sort !== undefined) return null;
  const filters = query.filters;
  if (!filters || typeof filters !== 'object' || Array.isArray(filters)) return null;
  const keys = Object.keys(filters).sort();
  if (keys.length !== 2 || keys[0] !== 'latitude' || keys[1] !== 'longitude') return null;
  const latitude = range(filters.latitude);
  const longitude = range(filters.longitude);
  if (!latitude || !longitude) return null;
  const pagination = query.pagination === undefined ? {} : query.pagination;
  if (!pagination || typeof pagination !== 'object' || Array.isArray(pagination)) return null;
  const extra = Object.keys(pagination).filter((k) => k !== 'start' && k !== 'limit');
  if (extra.length > 0) return null;
  const start = pagination.start === undefined ? 0 : whole(pagination.start);
  const limit = pagination.limit === undefined ? undefined : whole(pagination.limit);
  if (!(start >= 0) || (limit !== undefined && !(limit >= 1 || limit === -1))) return null;
  return { latitude, longitude, start, limit };
}

// The squared distance's terms for the box's middle: latitude and longitude
// degrees, the latter shortened by the cosine of the middle's latitude.
function middleOf(box) {
  const latitude = (box.latitude.low + box.latitude.high) / 2;
  const longitude = (box.longitude.low + box.longitude.high) / 2;
  const c = Math.cos((latitude * Math.PI) / 180);
  return { latitude, longitude, lonScale: c * c };
}

module.exports = { locationBox, middleOf };
