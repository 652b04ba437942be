'use strict';

// What the server does with its files before it takes requests: removes the
// temporary files an earlier run left (lib/temp-dir.js) and checks every
// stored upload again (./recheck.js); prepares the upload quota's
// accounting (./usage.js).

const path = require('path');
const { SERVER_DIR } = require('../../lib/deployment');
const { serverTempDir, sweepTempDir } = require('../../lib/temp-dir');
const { recheckUploads } = require('./recheck');
const { uploadUsage } = require('./usage');

async function prepareUploads(strapi) {
  const tempDir = serverTempDir();
  const swept = sweepTempDir(tempDir);
  if (swept === null) strapi.log.warn(`[vesk] ${tempDir} is not the server's own temporary folder; not swept`);
  else if (swept.length) strapi.log.info(`[vesk] removed ${swept.length} leftover temporary files from ${tempDir}`);

  // The upload quota's accounting (shared by every instance, in the database).
  await uploadUsage(strapi).prepare();

  const uploadsDir = path.join(strapi.dirs.static.public, 'uploads');
  const quarantineDir = path.join(path.resolve(process.env.VESK_DATA_DIR || path.join(SERVER_DIR, 'data')), 'quarantine');
  const { renamed, quarantined } = await recheckUploads(strapi, { uploadsDir, quarantineDir });
  if (renamed.size || quarantined.size) {
    strapi.log.warn(
      `[vesk] stored uploads checked: ${renamed.size} renamed, ${quarantined.size} quarantined in ${quarantineDir}`
    );
  }
}

module.exports = { prepareUploads };
