'use strict';

// The server's own temporary folder: the body parser's "upload_*" files and
// the upload plugin's working folders go there (TMPDIR is pointed at it), not
// to the system's temp folder. The start scripts give every server process
// one of its own under its run folder (VESK_TMP_DIR); without it, a "tmp"
// folder in the data folder. At start the server removes whatever an earlier
// run of it left there (a crash or a kill mid-upload): the folder holds a
// marker file, and a folder without one is never swept, so a misconfigured
// VESK_TMP_DIR=/tmp cannot cost another program its files.

const fs = require('fs');
const path = require('path');
const { SERVER_DIR } = require('./deployment');

const MARKER = '.vesk-server-tmp';

function serverTempDir(env = process.env) {
  if (env.VESK_TMP_DIR) return path.resolve(env.VESK_TMP_DIR);
  return path.join(path.resolve(env.VESK_DATA_DIR || path.join(SERVER_DIR, 'data')), 'tmp');
}

// Creates the folder (mode 0700) with its marker when it does not exist yet.
function prepareTempDir(dir) {
  if (!fs.existsSync(dir)) {
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    fs.writeFileSync(path.join(dir, MARKER), 'temporary files of the story server; removed at its start\n');
  }
  return dir;
}

// Removes everything but the marker; returns the names removed. A folder
// without the marker is left alone (returns null).
function sweepTempDir(dir) {
  let names;
  try {
    names = fs.readdirSync(dir);
  } catch (err) {
    if (err.code === 'ENOENT') return [];
    throw err;
  }
  if (!names.includes(MARKER)) return null;
  const removed = names.filter((name) => name !== MARKER);
  for (const name of removed) fs.rmSync(path.join(dir, name), { recursive: true, force: true });
  return removed;
}

module.exports = { serverTempDir, prepareTempDir, sweepTempDir, MARKER };
