'use strict';

// Cloud anchors kept on the story server, for devices whose AR framework has
// no cloud-anchor service of its own (the app in a phone's browser).
//
// An anchor record is what a hosting device knew when it hosted: its own
// camera's pose on the Earth (latitude, longitude, altitude, East-Up-North
// rotation and the accuracies of all of it) and the anchor's pose in that
// camera's frame. A device that resolves it puts the anchor where that pose
// lands on the Earth, through its own geospatial pose. A record is kept for
// the lifetime given when hosting (1 to 365 days) and refused, then removed,
// once that has passed.
//
// The record's identifier is random (128 bits): knowing one is what lets a
// device resolve it, as with the platforms' own services.

const crypto = require('crypto');

const DAY_MS = 24 * 60 * 60 * 1000;
const MAX_TTL_DAYS = 365;
// Live records at most; a host beyond it is refused until some expire.
const MAX_RECORDS = 20000;
const ID_PATTERN = /^[A-Za-z0-9_-]{22}$/;

const newAnchorId = () => crypto.randomBytes(16).toString('base64url');
const isAnchorId = (value) => typeof value === 'string' && ID_PATTERN.test(value);

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

function number(where, value, min, max) {
  if (!finite(value)) throw new Error(`${where} must be a number`);
  if (value < min || value > max) throw new Error(`${where} must lie between ${min} and ${max}`);
  return value;
}

function vector(where, value, length, limit) {
  if (!Array.isArray(value) || value.length !== length) throw new Error(`${where} must be ${length} numbers`);
  return value.map((v, i) => number(`${where}[${i}]`, v, -limit, limit));
}

// A unit quaternion [x, y, z, w] (within a little rounding), normalised.
function rotation(where, value) {
  const q = vector(where, value, 4, 1.01);
  const norm = Math.hypot(...q);
  if (Math.abs(norm - 1) > 0.01) throw new Error(`${where} must be a unit quaternion`);
  return q.map((v) => v / norm);
}

function object(where, value) {
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error(`${where} must be an object`);
  return value;
}

// The record a host request describes: { ttlDays, host, anchor }, only the
// known members, each checked; throws an Error naming the first bad one.
function hostRecord(data) {
  const d = object('data', data);
  if (!Number.isInteger(d.ttlDays) || d.ttlDays < 1 || d.ttlDays > MAX_TTL_DAYS) {
    throw new Error(`data.ttlDays must be a whole number of days from 1 to ${MAX_TTL_DAYS}`);
  }
  const h = object('data.host', d.host);
  const a = object('data.anchor', d.anchor);
  const host = {
    latitude: number('data.host.latitude', h.latitude, -90, 90),
    longitude: number('data.host.longitude', h.longitude, -180, 180),
    altitude: number('data.host.altitude', h.altitude, -11000, 20000),
    eunRotation: rotation('data.host.eunRotation', h.eunRotation),
    horizontalAccuracy: number('data.host.horizontalAccuracy', h.horizontalAccuracy, 0, 1e6),
    verticalAccuracy: number('data.host.verticalAccuracy', h.verticalAccuracy, 0, 1e6),
    headingAccuracy: number('data.host.headingAccuracy', h.headingAccuracy, 0, 180),
  };
  // An anchor is placed within reach of the camera that hosts it.
  const anchor = {
    position: vector('data.anchor.position', a.position, 3, 1000),
    rotation: rotation('data.anchor.rotation', a.rotation),
  };
  return { ttlDays: d.ttlDays, host, anchor };
}

const expiresAt = (ttlDays, now = Date.now()) => new Date(now + ttlDays * DAY_MS);
const isExpired = (record, now = Date.now()) => !record || new Date(record.expires_at).getTime() <= now;

// What a resolve answers.
function answer(record) {
  return {
    id: record.anchor_id,
    ttlDays: record.ttl_days,
    expiresAt: new Date(record.expires_at).toISOString(),
    host: record.host_pose,
    anchor: record.anchor_pose,
  };
}

module.exports = {
  DAY_MS,
  MAX_TTL_DAYS,
  MAX_RECORDS,
  newAnchorId,
  isAnchorId,
  hostRecord,
  expiresAt,
  isExpired,
  answer,
};
