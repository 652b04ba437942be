'use strict';

// How many stories the visitor account (public: its password ships with the
// app) may send for review. Per client address and clock hour at most
// VESK_SUBMISSIONS_PER_HOUR (default 20: a venue of many visitors behind one
// address still gets its stories through), and at most
// VESK_SUBMISSIONS_PENDING (default 100) unpublished submissions waiting for
// a curator overall; 0 switches a limit off. Above either the create is 429
// with Retry-After, and a message the app shows as it stands.

const HOUR_MS = 60 * 60 * 1000;

function whole(env, name, fallback) {
  const raw = env[name];
  if (raw === undefined || raw === '') return fallback;
  const value = Number(raw);
  if (!Number.isSafeInteger(value) || value < 0) throw new Error(`${name} must be a whole number, not "${raw}"`);
  return value;
}

function submissionSettings(env = process.env) {
  return {
    perHour: whole(env, 'VESK_SUBMISSIONS_PER_HOUR', 20),
    pending: whole(env, 'VESK_SUBMISSIONS_PENDING', 100),
  };
}

// The counter of an address (hashed with a key of the server's: no address
// is stored) in the hour of `now`, when it expires, and the seconds left.
function hourCounter(addressHash, now = Date.now()) {
  const hour = Math.floor(now / HOUR_MS);
  return {
    name: `submissions:${addressHash}:${hour}`,
    expiresAt: (hour + 1) * HOUR_MS,
    retryAfter: Math.max(1, Math.ceil(((hour + 1) * HOUR_MS - now) / 1000)),
  };
}

const MESSAGES = {
  address: 'Too many stories sent for review from here; try again later.',
  pending: 'Too many stories are waiting for review; try again later.',
};

module.exports = { submissionSettings, hourCounter, MESSAGES, HOUR_MS };
