'use strict';

// Whose word a request's X-Forwarded-For is taken on. The scaled set-up's
// instances listen on loopback ports that any local process can reach, so a
// header is believed only from the set-up's own nginx: it adds a secret of
// that set-up (generated at its first start, passed to the instances in a
// file) to every request it passes on, and sets X-Forwarded-For to the
// address it sees. A request without the secret, or a server with no secret
// at all (the single server, which nothing stands in front of), is judged by
// its connection's own address whatever its headers say.

const crypto = require('crypto');
const fs = require('fs');

const SECRET_HEADER = 'x-vesk-proxy-secret';

// The secret from the file named by VESK_PROXY_SECRET_FILE; '' when unset.
function loadSecret(env = process.env) {
  const file = env.VESK_PROXY_SECRET_FILE;
  if (!file) return '';
  const secret = fs.readFileSync(file, 'utf8').trim();
  if (secret.length < 32) throw new Error(`the proxy secret in ${file} is too short`);
  return secret;
}

function sameSecret(given, secret) {
  if (typeof given !== 'string' || !secret) return false;
  const a = crypto.createHash('sha256').update(given).digest();
  const b = crypto.createHash('sha256').update(secret).digest();
  return crypto.timingSafeEqual(a, b);
}

// The client's address: the proxy's X-Forwarded-For (its last entry, the
// address nginx saw) when the request carries the secret, else the socket's.
function clientAddress(headers, socketAddress, secret) {
  if (sameSecret(headers[SECRET_HEADER], secret)) {
    const forwarded = String(headers['x-forwarded-for'] || '')
      .split(',')
      .map((s) => s.trim())
      .filter(Boolean);
    if (forwarded.length > 0) return forwarded[forwarded.length - 1];
  }
  return socketAddress || '';
}

module.exports = { loadSecret, clientAddress, sameSecret, SECRET_HEADER };
