'use strict';

// The admin panel's first accounts, from the deployment settings: a super
// admin (users, roles and server settings) and, when configured, a curator
// (stories and media, see curator-role.js). Each is created once, when it is
// absent; afterwards it belongs to its owner, who may change its password,
// e-mail or name in the panel, so it is never reset or created again — not
// even after being renamed or deleted. The e-mails provisioned so far are
// kept in Strapi's core store. Passwords are never logged.

const STORE = { type: 'core', name: 'vesk', key: 'admin_accounts' };

// The rule the admin panel applies when a password is set there; bcrypt reads
// only the first 72 bytes.
function passwordProblem(password) {
  if (password.length < 8) return 'at least 8 characters';
  if (!/[a-z]/.test(password)) return 'a lower-case letter';
  if (!/[A-Z]/.test(password)) return 'an upper-case letter';
  if (!/\d/.test(password)) return 'a digit';
  if (Buffer.byteLength(password, 'utf8') > 72) return 'at most 72 bytes';
  return null;
}

function checkAccount(what, keys, { email, password }) {
  if (!email || !password) {
    throw new Error(`the admin panel's ${what} needs ${keys} (deployment config)`);
  }
  if (!/^[^\s@]+@[^\s@]+$/.test(email)) throw new Error(`the ${what}'s e-mail is not an e-mail address`);
  const problem = passwordProblem(password);
  if (problem) throw new Error(`the ${what}'s password needs ${problem}`);
}

async function createAccount(strapi, { email, password, firstname, roleId }) {
  return strapi.admin.services.user.create({
    email,
    password,
    firstname,
    isActive: true,
    registrationToken: null,
    roles: [roleId],
  });
}

async function ensureAdminAccounts(strapi, { admin, curator, curatorRoleId }) {
  const store = strapi.store(STORE);
  const record = (await store.get()) || {};
  const provisioned = new Set(record.provisioned || []);
  const users = strapi.query('admin::user');
  const created = [];

  const adminEmail = (admin.email || '').toLowerCase();
  const superAdminRole = await strapi.admin.services.role.getSuperAdmin();
  if (!superAdminRole) throw new Error('the admin panel has no super admin role');
  const superAdmins = await users.count({ where: { roles: { id: superAdminRole.id } } });
  // A panel without any super admin would offer its first visitor to become one.
  if (!provisioned.has(adminEmail) && superAdmins === 0) {
    checkAccount('super admin', 'admin_email and admin_password', { ...admin, email: adminEmail });
    if (!(await users.count({ where: { email: adminEmail } }))) {
      await createAccount(strapi, {
        email: adminEmail,
        password: admin.password,
        firstname: 'Admin',
        roleId: superAdminRole.id,
      });
      created.push(`super admin ${adminEmail}`);
    }
  }
  if (adminEmail) provisioned.add(adminEmail);

  const curatorEmail = (curator.email || '').toLowerCase();
  if (curatorEmail && !provisioned.has(curatorEmail)) {
    checkAccount('curator', 'curator_email and curator_password', { ...curator, email: curatorEmail });
    if (!(await users.count({ where: { email: curatorEmail } }))) {
      await createAccount(strapi, {
        email: curatorEmail,
        password: curator.password,
        firstname: 'Curator',
        roleId: curatorRoleId,
      });
      created.push(`curator ${curatorEmail}`);
    }
    provisioned.add(curatorEmail);
  }

  if (provisioned.size !== (record.provisioned || []).length) {
    await store.set({ value: { ...record, provisioned: [...provisioned].sort() } });
  }
  for (const what of created) strapi.log.info(`[vesk] created the admin panel's ${what}`);
}

module.exports = { ensureAdminAccounts, passwordProblem };
