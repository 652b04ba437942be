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
// a core busy. Every other account keeps
// the tight limit that makes guessing passwords impractical: 5 attempts a
// minute per address, all other identifiers together, so spreading guesses
// over many identifiers gains nothing; a successful login is not counted
// there, so it is failed attempts (guesses) that are limited. The two budgets are separate: visitors
// never use up a curator's attempts, and guesses never lock the app out.
//
// Each budget is a token bucket per address: `max` attempts at once, regained
// evenly over `windowMs` (5 a minute is then one every 12 seconds, sustained).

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

// `appUsername`: the deployment's shared login; `max`/`appMax` attempts per
// `windowMs` for other accounts / for the shared one.
function createLoginLimits({ appUsername, max = DEFAULTS.max, appMax = DEFAULTS.appMax, windowMs = DEFAULTS.windowMs, now } = {}) {
  const app = new TokenBuckets({ max: appMax, windowMs, now });
  const others = new TokenBuckets({ max, windowMs, now });
  return {
    // One login attempt with `identifier` from `address`:
    // { allowed, retryAfterMs, succeeded() }. A successful login with an
    // account other than the app's is given back (succeeded()), so the
    // limit counts guesses, not curators signing in on many phones; the
    // attempt is spent first, so guesses sent all at once still stop at the
    // limit.
    attempt(identifier, address) {
      const isApp = Boolean(appUsername) && identifier === appUsername;
      const key = String(address);
      const verdict = (isApp ? app : others).take(key);
      return { ...verdict, succeeded: () => (isApp ? undefined : others.give(key)) };
    },
  };
}

module.exports = { createLoginLimits, TokenBuckets, DEFAULTS };
