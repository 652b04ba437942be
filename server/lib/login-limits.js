'use strict';

// How often one client address may try to log in.
//
// Every installation of the app logs in with the same account (the
// deployment's `story_username`) each time a scene with a story client opens,
// so the visitors of one venue behind one address (a museum's network) share
// that account's budget. Its password ships with the app, so limiting guesses
// at it protects nothing; its budget only bounds the password-hashing work one
// address can cause, and is sized for a busy venue: 300 logins a minute (150
// visitors each opening two scenes a minute). A login costs about 115 ms of
// password hashing on one core, so one address can keep at most about 60 % of
// a core busy.
//
// Every other identifier keeps the tight limit that makes guessing passwords
// impractical: 5 failed attempts a minute per address and identifier, and 20
// a minute per address for all of them together, so spreading guesses over
// many names gains little, and guesses at one name (a made-up one, say) do
// not lock a curator out of signing in from the same address. A successful
// login is given back, so it is failed attempts (guesses) that are limited,
// not curators signing in on many phones; the attempt is spent first, so
// guesses sent all at once still stop at the limit. The app's budget and the
// others are separate: visitors never use up a curator's attempts, and
// guesses never lock the app out.
//
// Each budget is a token bucket: `max` attempts at once, regained evenly over
// `windowMs` (5 a minute is then one every 12 seconds, sustained).

class TokenBuckets {
  constructor({ max, windowMs, now = Date.now }) {
    if (!(max > 0) || !(windowMs > 0)) throw new Error('a login limit needs a positive max and window');
    this.max = max;
    this.windowMs = windowMs;
    this.now = now;
    this.buckets = new Map();
    this.sinceSweep = 0;
  }

  // Spends one attempt for `key`: { allowed, retryAfterMs }.
  take(key) {
    const now = this.now();
    const refillPerMs = this.max / this.windowMs;
    let bucket = this.buckets.get(key);
    if (!bucket) {
      bucket = { tokens: this.max, at: now };
      this.buckets.set(key, bucket);
    }
    bucket.tokens = Math.min(this.max, bucket.tokens + Math.max(0, now - bucket.at) * refillPerMs);
    bucket.at = now;
    this.sweep(now);
    if (bucket.tokens >= 1) {
      bucket.tokens -= 1;
      return { allowed: true, retryAfterMs: 0 };
    }
    return { allowed: false, retryAfterMs: Math.ceil((1 - bucket.tokens) / refillPerMs) };
  }

  // Gives back one attempt spent for `key` (never above the full number).
  give(key) {
    const bucket = this.buckets.get(key);
    if (bucket) bucket.tokens = Math.min(this.max, bucket.tokens + 1);
  }

  // Forgets buckets that have filled up again, so idle addresses cost nothing.
  sweep(now) {
    this.sinceSweep += 1;
    if (this.sinceSweep < 1000 && this.buckets.size < 10000) return;
    this.sinceSweep = 0;
    for (const [key, bucket] of this.buckets) {
      if (now - bucket.at >= this.windowMs) this.buckets.delete(key);
    }
  }
}

const DEFAULTS = { appMax: 300, max: 5, windowMs: 60000 };
// All other identifiers of one address together, in multiples of `max`.
const ADDRESS_FACTOR = 4;

// `appUsername`: the deployment's shared login; `max`/`appMax` attempts per
// `windowMs` for each other identifier / for the shared one.
function createLoginLimits({ appUsername, max = DEFAULTS.max, appMax = DEFAULTS.appMax, windowMs = DEFAULTS.windowMs, now } = {}) {
  const app = new TokenBuckets({ max: appMax, windowMs, now });
  const named = new TokenBuckets({ max, windowMs, now });
  const address = new TokenBuckets({ max: max * ADDRESS_FACTOR, windowMs, now });
  return {
    // One login attempt with `identifier` from `address`:
    // { allowed, retryAfterMs, succeeded() }; succeeded() gives a successful
    // login with another account than the app's back.
    attempt(identifier, from) {
      const key = String(from);
      if (Boolean(appUsername) && identifier === appUsername) return { ...app.take(key), succeeded: () => {} };
      // Logins match e-mails whatever their case: so do the buckets.
      const nameKey = `${key}\n${String(identifier).toLowerCase()}`;
      const byName = named.take(nameKey);
      const byAddress = address.take(key);
      if (byName.allowed && byAddress.allowed) {
        return { allowed: true, retryAfterMs: 0, succeeded: () => (named.give(nameKey), address.give(key)) };
      }
      // Refused: what one of the two spent is not lost.
      if (byName.allowed) named.give(nameKey);
      if (byAddress.allowed) address.give(key);
      return { allowed: false, retryAfterMs: Math.max(byName.retryAfterMs, byAddress.retryAfterMs), succeeded: () => {} };
    },
  };
}

module.exports = { createLoginLimits, TokenBuckets, DEFAULTS, ADDRESS_FACTOR };
