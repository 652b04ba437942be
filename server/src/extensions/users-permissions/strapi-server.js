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
  return plugin;
};

module.exports.PRIVATE_USER_FIELDS = PRIVATE_USER_FIELDS;
