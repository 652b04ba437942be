'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { createLoginLimits, TokenBuckets } = require('../lib/login-limits');

function limitsAt(clock, options = {}) {
  return createLoginLimits({ appUsername: 'curator', now: () => clock.t, ...options });
}
const allowedCount = (limits, n, identifier, address) => {
  let allowed = 0;
  for (let i = 0; i < n; i += 1) if (limits.attempt(identifier, address).allowed) allowed += 1;
  return allowed;
};

test('the shared account gets the venue budget, every other identifier the tight one', () => {
  const clock = { t: 0 };
  const limits = limitsAt(clock);
  // A venue's visitors: 300 at once from one address, then no more.
  assert.equal(allowedCount(limits, 400, 'curator', '10.0.0.1'), 300);
  // Guessing from the same address is limited on budgets of its own: five
  // per name, twenty for all names together.
  assert.equal(allowedCount(limits, 8, 'alice', '10.0.0.1'), 5);
  assert.equal(allowedCount(limits, 8, 'ALICE', '10.0.0.1'), 0, 'names in any case share one budget');
  assert.equal(allowedCount(limits, 8, 'bob', '10.0.0.1'), 5);
  let spread = 0;
  for (let i = 0; i < 30; i += 1) spread += allowedCount(limits, 1, `name-${i}`, '10.0.0.1');
  assert.equal(spread, 10, 'spreading guesses over many names stops at twenty in all');
  // ...and another address has budgets of its own.
  assert.equal(allowedCount(limits, 10, 'alice', '10.0.0.2'), 5);
  assert.equal(allowedCount(limits, 10, 'curator', '10.0.0.2'), 10);
  // Only the exact username is the shared account.
  assert.equal(allowedCount(limits, 10, 'Curator', '10.0.0.3'), 5);
  assert.equal(allowedCount(limits, 10, '', '10.0.0.4'), 5);
});

test('successful logins are given back; guesses at one name leave the others', () => {
  const clock = { t: 0 };
  const limits = limitsAt(clock);
  // A curator signing in on many phones from one address.
  for (let i = 0; i < 50; i += 1) {
    const verdict = limits.attempt('ann', '10.0.0.1');
    assert.equal(verdict.allowed, true, `sign-in ${i}`);
    verdict.succeeded();
  }
  // Guesses at a made-up name do not keep her out, failed ones at hers do.
  assert.equal(allowedCount(limits, 8, 'someone-else', '10.0.0.1'), 5);
  assert.equal(limits.attempt('ann', '10.0.0.1').allowed, true);
  assert.equal(allowedCount(limits, 8, 'ann', '10.0.0.1'), 4);
  assert.equal(limits.attempt('ann', '10.0.0.1').allowed, false);
});

test('guesses never lock the app out, and visitors never use up the guesses', () => {
  const clock = { t: 0 };
  const limits = limitsAt(clock);
  assert.equal(allowedCount(limits, 20, 'alice', '10.0.0.1'), 5);
  assert.equal(allowedCount(limits, 20, 'curator', '10.0.0.1'), 20);
  const fresh = limitsAt(clock);
  assert.equal(allowedCount(fresh, 300, 'curator', '10.0.0.1'), 300);
  assert.equal(allowedCount(fresh, 5, 'alice', '10.0.0.1'), 5);
});

test('attempts come back evenly over the window, never more than the maximum', () => {
  const clock = { t: 0 };
  const limits = limitsAt(clock, { max: 5, appMax: 60, windowMs: 60000 });
  assert.equal(allowedCount(limits, 5, 'alice', 'a'), 5);
  const refused = limits.attempt('alice', 'a');
  assert.equal(refused.allowed, false);
  assert.equal(refused.retryAfterMs, 12000);
  clock.t = 11999;
  assert.equal(limits.attempt('alice', 'a').allowed, false);
  clock.t = 12000;
  assert.equal(limits.attempt('alice', 'a').allowed, true, 'one attempt every 12 s');
  assert.equal(limits.attempt('alice', 'a').allowed, false);
  // A long pause refills to the maximum, not beyond.
  clock.t = 10 * 60000;
  assert.equal(allowedCount(limits, 10, 'alice', 'a'), 5);
  // Sustained: the shared account gets its 60 a minute, one a second.
  assert.equal(allowedCount(limits, 60, 'curator', 'a'), 60);
  let allowed = 0;
  for (let s = 1; s <= 120; s += 1) {
    clock.t = 10 * 60000 + s * 1000;
    allowed += allowedCount(limits, 3, 'curator', 'a');
  }
  assert.equal(allowed, 120);
});

test('idle addresses are forgotten, so many addresses cannot fill the memory', () => {
  const clock = { t: 0 };
  const buckets = new TokenBuckets({ max: 5, windowMs: 60000, now: () => clock.t });
  for (let i = 0; i < 20000; i += 1) buckets.take(`10.1.${i >> 8}.${i & 255}`);
  assert.ok(buckets.buckets.size <= 20000);
  clock.t = 60000;
  for (let i = 0; i < 1000; i += 1) buckets.take(`10.2.${i >> 8}.${i & 255}`);
  assert.ok(buckets.buckets.size <= 1000, `${buckets.buckets.size} buckets kept`);
});

test('a limit without a positive maximum or window is refused', () => {
  for (const bad of [{ max: 0 }, { appMax: -1 }, { windowMs: 0 }, { max: Number.NaN }]) {
    assert.throws(() => createLoginLimits({ appUsername: 'curator', ...bad }), /positive/, JSON.stringify(bad));
  }
});
