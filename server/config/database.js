'use strict';

// SQLite (embedded, file under data/) unless DATABASE_CLIENT=postgres.

const fs = require('fs');
const path = require('path');
const { SERVER_DIR } = require('../lib/deployment');

function databasePassword(env) {
  const file = env('DATABASE_PASSWORD_FILE', '');
  if (!file) return env('DATABASE_PASSWORD', '');
  try {
    return fs.readFileSync(file, 'utf8').trim();
  } catch (err) {
    throw new Error(`cannot read the database password file ${file}: ${err.code || err.message}`);
  }
}

module.exports = ({ env }) => {
  const client = env('DATABASE_CLIENT', 'sqlite');

  if (client === 'postgres') {
    return {
      connection: {
        client: 'postgres',
        connection: {
          connectionString: env('DATABASE_URL'),
          host: env('DATABASE_HOST', '127.0.0.1'),
          port: env.int('DATABASE_PORT', 5432),
          database: env('DATABASE_NAME', 'vesk'),
          user: env('DATABASE_USERNAME', 'vesk'),
          // From a file (DATABASE_PASSWORD_FILE, as the scaled set-up passes it) or
          // the environment: never a command line.
          password: databasePassword(env),
          schema: env('DATABASE_SCHEMA', 'public'),
          ssl: env.bool('DATABASE_SSL', false) && {
            rejectUnauthorized: env.bool('DATABASE_SSL_REJECT_UNAUTHORIZED', true),
          },
        },
        pool: { min: env.int('DATABASE_POOL_MIN', 2), max: env.int('DATABASE_POOL_MAX', 10) },
        acquireConnectionTimeout: env.int('DATABASE_CONNECTION_TIMEOUT', 60000),
      },
    };
  }

  if (client !== 'sqlite') {
    throw new Error(`DATABASE_CLIENT must be sqlite or postgres, not ${client}`);
  }

  const dataDir = env('VESK_DATA_DIR', path.join(SERVER_DIR, 'data'));
  return {
    connection: {
      client: 'sqlite',
      connection: { filename: env('DATABASE_FILENAME', path.join(dataDir, 'data.db')) },
      useNullAsDefault: true,
    },
  };
};
