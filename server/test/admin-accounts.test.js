'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { ensureAdminAccounts, passwordProblem } = require('../src/bootstrap/admin-accounts');

// Just enough of Strapi for the bootstrap: admin users with roles, the core store.
function fakeStrapi({ users = [], store = null } = {}) {
  const state = { users: users.map((u) => ({ ...u })), store, logs: [] };
  const matches = (user, where) =>
    Object.entries(where).every(([key, value]) =>
      key === 'roles' ? user.roles.includes(value.id) : user[key] === value
    );
  return {
    state,
    store: () => ({
      get: async () => state.store,
      set: async ({ value }) => {
        state.store = value;
      },
    }),
    query: () => ({ count: async ({ where }) => state.users.filter((u) => matches(u, where)).length }),
    admin: {
      services: {
        role: { getSuperAdmin: async () => ({ id: 1 }) },
        user: { create: async (data) => state.users.push({ ...data }) },
      },
    },
    log: { info: (line) => state.logs.push(line) },
  };
}

const ADMIN = { email: 'Admin@Vesk.local', password: 'Admin-pass1' };
const CURATOR = { email: 'curator@vesk.local', password: 'Curator-pass1' };
const run = (strapi, admin = ADMIN, curator = CURATOR) =>
  ensureAdminAccounts(strapi, { admin, curator, curatorRoleId: 2 });

test('the first start creates both accounts; later starts touch none, whatever the deployment says', async () => {
  const strapi = fakeStrapi();
  await run(strapi);
  assert.deepEqual(
    strapi.state.users.map((u) => [u.email, u.roles, u.isActive, u.password]),
    [
      ['admin@vesk.local', [1], true, 'Admin-pass1'],
      ['curator@vesk.local', [2], true, 'Curator-pass1'],
    ]
  );
  assert.ok(
    strapi.state.logs.every((line) => !line.includes('pass1')),
    'no password in the log'
  );

  // Renamed or deleted in the panel, other passwords in the deployment: nothing is made again.
  strapi.state.users[0].email = 'owner@example.org';
  strapi.state.users.splice(1, 1);
  await run(strapi, { ...ADMIN, password: 'Other-pass2' }, { ...CURATOR, password: 'Other-pass3' });
  assert.deepEqual(
    strapi.state.users.map((u) => [u.email, u.password]),
    [['owner@example.org', 'Admin-pass1']]
  );
});

test('an existing super admin or account of that e-mail is left as it is', async () => {
  const strapi = fakeStrapi({
    users: [
      { email: 'boss@example.org', roles: [1] },
      { email: 'curator@vesk.local', roles: [3] },
    ],
  });
  await run(strapi);
  assert.deepEqual(
    strapi.state.users.map((u) => [u.email, u.roles]),
    [
      ['boss@example.org', [1]],
      ['curator@vesk.local', [3]],
    ]
  );
  assert.deepEqual(strapi.state.store.provisioned, ['admin@vesk.local', 'curator@vesk.local']);
});

test('accounts that would be created from unusable settings stop the start with a reason, not the values', async () => {
  const cases = [
    [{ email: '', password: '' }, CURATOR, /super admin needs admin_email and admin_password/],
    [{ email: 'not-an-address', password: 'Admin-pass1' }, CURATOR, /super admin's e-mail is not an e-mail address/],
    [{ ...ADMIN, password: 'short1A' }, CURATOR, /super admin's password needs at least 8 characters/],
    [ADMIN, { ...CURATOR, password: 'nouppercase1' }, /curator's password needs an upper-case letter/],
    [ADMIN, { email: 'c@vesk.local', password: '' }, /curator needs curator_email and curator_password/],
  ];
  for (const [admin, curator, reason] of cases) {
    const strapi = fakeStrapi();
    await assert.rejects(
      run(strapi, admin, curator),
      (err) => reason.test(err.message) && !err.message.includes(admin.password || '\0')
    );
  }
  // No curator configured: only the super admin is made.
  const strapi = fakeStrapi();
  await run(strapi, ADMIN, { email: '', password: '' });
  assert.equal(strapi.state.users.length, 1);
});

test("passwords follow the admin panel's rule", () => {
  const cases = [
    ['Abcdefg1', null],
    ['abcdefg1', 'an upper-case letter'],
    ['ABCDEFG1', 'a lower-case letter'],
    ['Abcdefgh', 'a digit'],
    ['Abcdef1', 'at least 8 characters'],
    ['Aa1' + 'é'.repeat(35), 'at most 72 bytes'],
  ];
  for (const [password, problem] of cases) assert.equal(passwordProblem(password), problem, password);
});
