'use strict';

// Stories show their author through `populate=*`; only the user name may leave
// the server. Everything else identifying or security-relevant about a user is
// marked private so the content API never serialises it.

const PRIVATE_USER_FIELDS = [
  'email',
  'provider',
  'password',
  'resetPasswordToken',
  'confirmationToken',
  'confirmed',
  'blocked',
  'role',
];

module.exports = (plugin) => {
  const { attributes } = plugin.contentTypes.user.schema;
  for (const field of PRIVATE_USER_FIELDS) {
    if (attributes[field]) attributes[field].private = true;
  }
  // The login has a limiter that tells the app's shared account from the
  // others (src/middlewares/login-limit.js).
  const login = plugin.routes['content-api'].routes.find((r) => r.method === 'POST' && r.path === '/auth/local');
  if (!login) throw new Error('users-permissions has no POST /auth/local route');
  login.config = { ...login.config, middlewares: ['global::login-limit'] };
  return plugin;
};

module.exports.PRIVATE_USER_FIELDS = PRIVATE_USER_FIELDS;
