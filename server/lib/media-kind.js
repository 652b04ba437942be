'use strict';

// What the media library accepts: JPEG and PNG pictures (what the app can
// decode) and MP4 and WebM videos. The kind is read from the file's bytes,
// never from its name or the type the sender claimed, and the whole file's
// structure is walked, not only its first bytes: a PNG, JPEG, MP4 or WebM
// header with a page, a script or a program after it (or inside something
// that is not a valid box or element) is refused. The stored file's
// extension and served type come from the kind found here.
//
// A source is { size, read(offset, length) -> Promise<Buffer> }; a read past
// the end returns what there is.

const fs = require('fs');
const path = require('path');

const KINDS = {
  png: { mime: 'image/png', ext: '.png', picture: true },
  jpeg: { mime: 'image/jpeg', ext: '.jpg', picture: true },
  mp4: { mime: 'video/mp4', ext: '.mp4', picture: false },
  webm: { mime: 'video/webm', ext: '.webm', picture: false },
};

// Served types by the extension of a stored file (the only ones served).
const SERVED = {
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
};

class Refused extends Error {}
const refuse = (reason) => {
  throw new Refused(reason);
};

function bufferSource(buffer) {
  return {
    size: buffer.length,
    read: async (offset, length) => buffer.subarray(offset, Math.min(buffer.length, offset + length)),
  };
}

// Reads through a 64 KiB block cache: the walks below ask for many small
// pieces close together.
async function openFileSource(filePath) {
  const handle = await fs.promises.open(filePath, 'r');
  const { size } = await handle.stat();
  const BLOCK = 64 * 1024;
  let blockStart = -1;
  let block = Buffer.alloc(0);
  const readBlock = async (start) => {
    if (start !== blockStart) {
      const buffer = Buffer.alloc(Math.min(BLOCK, size - start));
      const { bytesRead } = await handle.read(buffer, 0, buffer.length, start);
      block = buffer.subarray(0, bytesRead);
      blockStart = start;
    }
    return block;
  };
  return {
    size,
    async read(offset, length) {
      const end = Math.min(size, offset + length);
      if (offset >= end) return Buffer.alloc(0);
      const first = Math.floor(offset / BLOCK) * BLOCK;
      if (end <= first + BLOCK) {
        const b = await readBlock(first);
        return b.subarray(offset - first, end - first);
      }
      const buffer = Buffer.alloc(end - offset);
      const { bytesRead } = await handle.read(buffer, 0, buffer.length, offset);
      return buffer.subarray(0, bytesRead);
    },
    close: () => handle.close(),
  };
}

async function exact(source, offset, length) {
  const bytes = await source.read(offset, length);
  if (bytes.length < length) refuse('is cut short');
  return bytes;
}

// Bytes after the end of a picture: refused unless they are a little zero
// padding, which some cameras write.
async function checkTrailer(source, end) {
  const extra = source.size - end;
  if (extra === 0) return;
  const tail = extra <= 4096 ? await source.read(end, extra) : null;
  if (!tail || tail.some((byte) => byte !== 0)) refuse(`has ${extra} bytes of something else after its end`);
}

// --- PNG: signature, IHDR first, chunks back to back, IEND last.
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

async function walkPng(source) {
  let pos = 8;
  let width = 0;
  let height = 0;
  let sawData = false;
  for (let index = 0; ; index += 1) {
    const head = await exact(source, pos, 8);
    const length = head.readUInt32BE(0);
    const type = head.toString('latin1', 4, 8);
    if (!/^[A-Za-z]{4}$/.test(type) || length > 0x7fffffff) refuse('is not a valid PNG picture');
    if (pos + 12 + length > source.size) refuse('is cut short');
    if (index === 0) {
      if (type !== 'IHDR' || length !== 13) refuse('is not a valid PNG picture');
      const ihdr = await exact(source, pos + 8, 13);
      width = ihdr.readUInt32BE(0);
      height = ihdr.readUInt32BE(4);
      if (width === 0 || height === 0) refuse('is not a valid PNG picture');
    } else if (type === 'IHDR') {
      refuse('is not a valid PNG picture');
    }
    if (type === 'IDAT') sawData = true;
    pos += 12 + length;
    if (type === 'IEND') break;
  }
  if (!sawData) refuse('is not a valid PNG picture');
  await checkTrailer(source, pos);
  return { width, height };
}

// --- JPEG: SOI, marker segments, entropy-coded data after each SOS, EOI.
const isSof = (m) => m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc;

async function walkJpeg(source) {
  let pos = 2;
  let width = 0;
  let height = 0;
  for (;;) {
    let byte = (await exact(source, pos, 1))[0];
    if (byte !== 0xff) refuse('is not a valid JPEG picture');
    while (byte === 0xff) {
      pos += 1;
      byte = (await exact(source, pos, 1))[0];
    }
    const marker = byte;
    pos += 1;
    if (marker === 0xd9) break; // EOI
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (marker === 0xd8 || marker === 0x00) refuse('is not a valid JPEG picture');
    const length = (await exact(source, pos, 2)).readUInt16BE(0);
    if (length < 2) refuse('is not a valid JPEG picture');
    if (pos + length > source.size) refuse('is cut short');
    if (isSof(marker)) {
      const sof = await exact(source, pos + 2, 5);
      height = sof.readUInt16BE(1);
      width = sof.readUInt16BE(3);
      if (width === 0 || height === 0) refuse('is not a valid JPEG picture');
    }
    pos += length;
    if (marker === 0xda) {
      if (!width) refuse('is not a valid JPEG picture');
      pos = await skipEntropyData(source, pos);
    }
  }
  if (!width) refuse('is not a valid JPEG picture');
  await checkTrailer(source, pos);
  return { width, height };
}

// Returns the offset of the next marker (0xFF not followed by 0x00 or a restart marker).
async function skipEntropyData(source, pos) {
  const CHUNK = 1024 * 1024;
  for (let at = pos; at < source.size; at += CHUNK - 1) {
    const bytes = await source.read(at, CHUNK);
    for (let i = bytes.indexOf(0xff); i !== -1 && i + 1 < bytes.length; i = bytes.indexOf(0xff, i + 1)) {
      const next = bytes[i + 1];
      if (next !== 0x00 && next !== 0xff && !(next >= 0xd0 && next <= 0xd7)) return at + i;
    }
  }
  return refuse('is cut short');
}

// --- MP4 (ISO base media): boxes back to back covering the file exactly,
// "ftyp" first with a video brand, a "moov" with a video track.
const VIDEO_BRANDS = /^(isom|iso[2-9]|mp4[12]|avc1|M4V[ HP]?|dash|mmp4|MSNV|3gp[4-9]|3g2[abc])$/;

async function walkMp4(source) {
  let pos = 0;
  let sawMovie = false;
  let sawVideoTrack = false;
  while (pos < source.size) {
    const head = await exact(source, pos, 8);
    let size = head.readUInt32BE(0);
    const type = head.toString('latin1', 4, 8);
    if (!/^[A-Za-z0-9 \xa9]{4}$/.test(type)) refuse('is not a valid MP4 video');
    let headerSize = 8;
    if (size === 1) {
      size = Number((await exact(source, pos + 8, 8)).readBigUInt64BE(0));
      headerSize = 16;
    } else if (size === 0) {
      size = source.size - pos;
    }
    if (size < headerSize) refuse('is not a valid MP4 video');
    if (pos + size > source.size) refuse('is cut short');
    if (pos === 0) {
      if (type !== 'ftyp' || size < 16) refuse('is not a valid MP4 video');
      const brands = await exact(source, pos + 8, Math.min(size - 8, 256) & ~3);
      const major = brands.toString('latin1', 0, 4);
      if (!VIDEO_BRANDS.test(major)) refuse(`is not an MP4 video (its brand is "${major.trim()}")`);
    } else if (type === 'ftyp') {
      refuse('is not a valid MP4 video');
    }
    if (type === 'moov') {
      sawMovie = true;
      if (size > 64 * 1024 * 1024) refuse('is not a valid MP4 video');
      const moov = await exact(source, pos + headerSize, size - headerSize);
      for (let i = moov.indexOf('hdlr'); i !== -1; i = moov.indexOf('hdlr', i + 4)) {
        if (moov.toString('latin1', i + 12, i + 16) === 'vide') sawVideoTrack = true;
      }
    }
    pos += size;
  }
  if (!sawMovie) refuse('is not a valid MP4 video');
  if (!sawVideoTrack) refuse('is an MP4 file without a video track');
  return {};
}

// --- WebM (Matroska): an EBML header naming "webm", one Segment whose
// top-level elements are the known ones and which ends where the file does.
const EBML_ID = 0x1a45dfa3;
const SEGMENT_ID = 0x18538067;
const CLUSTER_ID = 0x1f43b675;
const TOP_LEVEL = new Set([
  0x114d9b74, // SeekHead
  0x1549a966, // Info
  0x1654ae6b, // Tracks
  CLUSTER_ID,
  0x1c53bb6b, // Cues
  0x1254c367, // Tags
  0x1043a770, // Chapters
  0xec, // Void
  0xbf, // CRC-32
]);
const CLUSTER_CHILDREN = new Set([0xe7, 0xa3, 0xa0, 0xab, 0xa7, 0xec, 0xbf, 0xaf, 0x5854]);

// Reads an element head at pos: { id, size (null when unknown), dataStart }.
async function elementHead(source, pos) {
  const bytes = await source.read(pos, 12);
  const idLength = bytes.length ? Math.clz32(bytes[0]) - 23 : 0;
  if (idLength < 1 || idLength > 4 || bytes.length < idLength + 1) refuse('is not a valid WebM video');
  let id = 0;
  for (let i = 0; i < idLength; i += 1) id = id * 256 + bytes[i];
  const first = bytes[idLength];
  const sizeLength = Math.clz32(first) - 23;
  if (sizeLength < 1 || sizeLength > 8 || bytes.length < idLength + sizeLength) refuse('is cut short');
  let size = first & (0xff >> sizeLength);
  let unknown = size === 0xff >> sizeLength;
  for (let i = 1; i < sizeLength; i += 1) {
    const byte = bytes[idLength + i];
    size = size * 256 + byte;
    if (byte !== 0xff) unknown = false;
  }
  return { id, size: unknown ? null : size, dataStart: pos + idLength + sizeLength };
}

async function walkWebm(source) {
  const header = await elementHead(source, 0);
  if (header.id !== EBML_ID || header.size === null || header.size > 1024) refuse('is not a valid WebM video');
  const headerEnd = header.dataStart + header.size;
  let docType = '';
  for (let pos = header.dataStart; pos < headerEnd; ) {
    const child = await elementHead(source, pos);
    if (child.size === null || child.dataStart + child.size > headerEnd) refuse('is not a valid WebM video');
    if (child.id === 0x4282) docType = (await exact(source, child.dataStart, child.size)).toString('latin1');
    pos = child.dataStart + child.size;
  }
  if (docType.replace(/\0+$/, '') !== 'webm') refuse('is not a WebM video');

  const segment = await elementHead(source, headerEnd);
  if (segment.id !== SEGMENT_ID) refuse('is not a valid WebM video');
  const end = segment.size === null ? source.size : segment.dataStart + segment.size;
  if (end > source.size) refuse('is cut short');
  let sawTracks = false;
  let pos = segment.dataStart;
  while (pos < end) {
    const element = await elementHead(source, pos);
    if (!TOP_LEVEL.has(element.id)) refuse('is not a valid WebM video');
    if (element.id === 0x1654ae6b) sawTracks = true;
    if (element.size !== null) {
      pos = element.dataStart + element.size;
      if (pos > end) refuse('is cut short');
    } else if (element.id === CLUSTER_ID) {
      // A live recording's cluster: its blocks run until the next top-level element.
      pos = element.dataStart;
      while (pos < end) {
        const child = await elementHead(source, pos);
        if (TOP_LEVEL.has(child.id)) break;
        if (!CLUSTER_CHILDREN.has(child.id) || child.size === null) refuse('is not a valid WebM video');
        pos = child.dataStart + child.size;
        if (pos > end) refuse('is cut short');
      }
    } else {
      refuse('is not a valid WebM video');
    }
  }
  if (!sawTracks) refuse('is not a valid WebM video');
  if (end < source.size) refuse(`has ${source.size - end} bytes of something else after its end`);
  return {};
}

// Returns { ok: true, kind, mime, ext, picture, width?, height? } or
// { ok: false, reason } (reason completes "the file …").
async function sniffSource(source) {
  try {
    const start = await source.read(0, 16);
    let kind;
    let found;
    if (start.length >= 8 && start.subarray(0, 8).equals(PNG_SIGNATURE)) {
      kind = 'png';
      found = await walkPng(source);
    } else if (start.length >= 3 && start[0] === 0xff && start[1] === 0xd8 && start[2] === 0xff) {
      kind = 'jpeg';
      found = await walkJpeg(source);
    } else if (start.length >= 8 && start.toString('latin1', 4, 8) === 'ftyp') {
      kind = 'mp4';
      found = await walkMp4(source);
    } else if (start.length >= 4 && start.readUInt32BE(0) === EBML_ID) {
      kind = 'webm';
      found = await walkWebm(source);
    } else {
      return { ok: false, reason: 'is not a JPEG, PNG, MP4 or WebM file' };
    }
    return { ok: true, kind, ...KINDS[kind], ...found };
  } catch (err) {
    if (err instanceof Refused) return { ok: false, reason: err.message };
    throw err;
  }
}

const sniffBuffer = (buffer) => sniffSource(bufferSource(buffer));

async function sniffFile(filePath) {
  const source = await openFileSource(filePath);
  try {
    return await sniffSource(source);
  } finally {
    await source.close();
  }
}

// The name a file is stored under: the sender's name without its extension
// (and without anything that is not a plain file name), then the extension
// of the kind found in its bytes.
function storedName(clientName, ext) {
  let stem = path.basename(String(clientName || '').replace(/\\/g, '/'));
  stem = stem.replace(/\.[^.]*$/, '');
  // eslint-disable-next-line no-control-regex
  stem = stem.replace(/[\u0000-\u001f\u007f/]/g, '').replace(/^[.\s]+/, '').slice(0, 100);
  return `${stem || 'upload'}${ext}`;
}

// `sniffed` is sniffFile's answer. Returns { ok: true, mime, name } or
// { ok: false, status, message }.
function judgeUpload(clientName, sniffed, { maxPixels = Infinity } = {}) {
  const shown = JSON.stringify(String(clientName || ''));
  if (!sniffed.ok) {
    return {
      ok: false,
      status: 400,
      message: `Only JPEG or PNG pictures and videos can be uploaded; ${shown} ${sniffed.reason}.`,
    };
  }
  if (sniffed.picture && sniffed.width * sniffed.height > maxPixels) {
    const megapixels = (n) => `${Math.round(n / 1e5) / 10} megapixels`;
    return {
      ok: false,
      status: 400,
      message:
        `The picture ${shown} is ${sniffed.width} × ${sniffed.height} pixels ` +
        `(${megapixels(sniffed.width * sniffed.height)}); the limit is ${megapixels(maxPixels)}.`,
    };
  }
  return { ok: true, mime: sniffed.mime, name: storedName(clientName, sniffed.ext) };
}

// The type a stored file is served with, from its extension; undefined for
// any other file (not served).
const servedType = (fileName) => SERVED[path.extname(fileName).toLowerCase()];

module.exports = { sniffBuffer, sniffFile, judgeUpload, storedName, servedType, KINDS };
