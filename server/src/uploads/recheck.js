'use strict';

// At start, every stored upload is checked again as the upload guard checks
// a new one (files stored before it existed, or put there by hand):
// - a file that is not a permitted picture or video, or has anything else
//   inside or after it, is moved to the quarantine folder (outside what the
//   server serves), and the media record that pointed to it is removed with
//   its other formats;
// - a valid file whose extension is not its kind's is renamed to the right
//   one, and its record's URL, extension and type follow.
// Each change is logged. Files of other kinds of folders are left alone.

const fs = require('fs');
const path = require('path');
const { sniffFile, KINDS } = require('../../lib/media-kind');

const FILE_UID = 'plugin::upload.file';

function freeName(dir, wanted) {
  const ext = path.extname(wanted);
  const stem = wanted.slice(0, wanted.length - ext.length);
  let name = wanted;
  for (let n = 1; fs.existsSync(path.join(dir, name)); n += 1) name = `${stem}-${n}${ext}`;
  return name;
}

// Returns false when the file is gone (another instance of the scaled
// set-up, starting at the same time, moved it first).
function move(from, to) {
  try {
    fs.renameSync(from, to);
  } catch (err) {
    if (err.code === 'ENOENT') return false;
    if (err.code !== 'EXDEV') throw err;
    fs.copyFileSync(from, to);
    fs.unlinkSync(from);
  }
  return true;
}

// Returns { renamed: Map(old → new), quarantined: Set(old) } of file names.
async function checkFiles(uploadsDir, quarantineDir, log) {
  const renamed = new Map();
  const quarantined = new Set();
  let names;
  try {
    names = fs.readdirSync(uploadsDir, { withFileTypes: true });
  } catch (err) {
    if (err.code === 'ENOENT') return { renamed, quarantined };
    throw err;
  }
  for (const entry of names) {
    if (!entry.isFile() || entry.name.startsWith('.')) continue;
    const file = path.join(uploadsDir, entry.name);
    let sniffed;
    try {
      sniffed = await sniffFile(file);
    } catch (err) {
      sniffed = { ok: false, reason: `could not be read (${err.message})` };
    }
    if (!sniffed.ok) {
      fs.mkdirSync(quarantineDir, { recursive: true, mode: 0o700 });
      const target = freeName(quarantineDir, entry.name);
      if (!move(file, path.join(quarantineDir, target))) continue;
      quarantined.add(entry.name);
      log.warn(`[vesk] upload ${entry.name} ${sniffed.reason}: moved to ${path.join(quarantineDir, target)}`);
      continue;
    }
    const ext = path.extname(entry.name);
    const valid = ext.toLowerCase() === sniffed.ext || (sniffed.kind === 'jpeg' && ext.toLowerCase() === '.jpeg');
    if (!valid) {
      const target = freeName(uploadsDir, entry.name.slice(0, entry.name.length - ext.length) + sniffed.ext);
      if (!move(file, path.join(uploadsDir, target))) continue;
      renamed.set(entry.name, target);
      log.warn(`[vesk] upload ${entry.name} is ${sniffed.mime}: renamed to ${target}`);
    }
  }
  return { renamed, quarantined };
}

const fileNameOf = (url) => (typeof url === 'string' && url.startsWith('/uploads/') ? url.slice(9) : null);
const mimeOfExt = (ext) => Object.values(KINDS).find((k) => k.ext === ext)?.mime;

async function fixRecords(strapi, uploadsDir, quarantineDir, { renamed, quarantined }) {
  if (renamed.size === 0 && quarantined.size === 0) return;
  const records = await strapi.db.query(FILE_UID).findMany({ select: ['id', 'name', 'url', 'ext', 'mime', 'formats'] });
  for (const record of records) {
    const main = fileNameOf(record.url);
    if (!main) continue;
    const formats = record.formats && typeof record.formats === 'object' ? record.formats : {};
    if (quarantined.has(main)) {
      // The record goes; so do its other formats (a thumbnail of a hostile file is no use).
      for (const format of Object.values(formats)) {
        const name = fileNameOf(format && format.url);
        const stored = name && path.join(uploadsDir, renamed.get(name) || name);
        if (stored && fs.existsSync(stored)) {
          fs.mkdirSync(quarantineDir, { recursive: true, mode: 0o700 });
          move(stored, path.join(quarantineDir, freeName(quarantineDir, path.basename(stored))));
        }
      }
      await strapi.db.query(FILE_UID).delete({ where: { id: record.id } });
      strapi.log.warn(`[vesk] media record ${record.id} ("${record.name}") removed: its file was quarantined`);
      continue;
    }
    let changed = false;
    const data = {};
    if (renamed.has(main)) {
      const target = renamed.get(main);
      const ext = path.extname(target);
      Object.assign(data, { url: `/uploads/${target}`, ext, mime: mimeOfExt(ext) || record.mime });
      changed = true;
    }
    const newFormats = {};
    for (const [key, format] of Object.entries(formats)) {
      const name = fileNameOf(format && format.url);
      if (name && quarantined.has(name)) {
        changed = true;
        continue;
      }
      if (name && renamed.has(name)) {
        const target = renamed.get(name);
        const ext = path.extname(target);
        newFormats[key] = { ...format, url: `/uploads/${target}`, ext, mime: mimeOfExt(ext) || format.mime };
        changed = true;
      } else {
        newFormats[key] = format;
      }
    }
    if (!changed) continue;
    if (record.formats) data.formats = newFormats;
    await strapi.db.query(FILE_UID).update({ where: { id: record.id }, data });
    strapi.log.warn(`[vesk] media record ${record.id} ("${record.name}") now points to ${data.url || record.url}`);
  }
}

async function recheckUploads(strapi, { uploadsDir, quarantineDir }) {
  const outcome = await checkFiles(uploadsDir, quarantineDir, strapi.log);
  await fixRecords(strapi, uploadsDir, quarantineDir, outcome);
  return outcome;
}

module.exports = { recheckUploads, checkFiles };
