// Small media files made for the test: a PNG picture (drawn here) and an
// H.264 clip (made by ffmpeg, which the desktop app's tests need anyway).

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// A width × height gradient, RGB.
export function pngPicture(width = 320, height = 240) {
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const row = y * (width * 3 + 1);
    for (let x = 0; x < width; x++) {
      rows[row + 1 + x * 3] = (x * 255) / width;
      rows[row + 2 + x * 3] = (y * 255) / height;
      rows[row + 3 + x * 3] = 160;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export function writeMedia(dir) {
  const picture = path.join(dir, 'lighthouse-cover.png');
  fs.writeFileSync(picture, pngPicture());
  const video = path.join(dir, 'lighthouse-tour.mp4');
  execFileSync('ffmpeg', [
    '-v',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    'testsrc=duration=1:size=320x240:rate=10',
    '-c:v',
    'libx264',
    '-pix_fmt',
    'yuv420p',
    video,
  ]);
  return { picture, video };
}

// Polyglots: files that start as a picture or a video and carry a page or a
// script. The first two are the ones that used to be stored under their own
// name (.html, .js) and served as a page or a script; the last two are valid
// files with the payload inside (a PNG text chunk, an MP4 "free" box), which
// the server stores, as a picture and a video.
export function polyglots(payload) {
  const html = Buffer.from(`<html><body><script>${payload}</script></body></html>`);
  const js = Buffer.from(`\n;${payload}\n`);
  const png = pngPicture(16, 16);
  const iend = png.length - 12;
  const ftyp = Buffer.concat([Buffer.from([0, 0, 0, 24]), Buffer.from('ftypisom\0\0\x02\0isomiso2', 'latin1')]);
  return [
    { what: 'a page after a PNG header', name: 'cover.html', type: 'text/html', bytes: Buffer.concat([png, html]) },
    { what: 'a script after an MP4 header', name: 'player.js', type: 'text/javascript', bytes: Buffer.concat([ftyp, js]) },
    {
      what: 'a page inside a PNG text chunk',
      name: 'inside.html',
      type: 'text/html',
      bytes: Buffer.concat([png.subarray(0, iend), chunk('tEXt', Buffer.concat([Buffer.from('c\0'), html])), png.subarray(iend)]),
    },
    { what: 'a script inside an MP4 box', name: 'inside.js', type: 'text/javascript', video: true, bytes: js },
  ];
}

// An MP4 of the test's clip with `bytes` in a "free" box at its end.
export function videoWith(videoFile, bytes) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(8 + bytes.length, 0);
  head.write('free', 4, 'latin1');
  return Buffer.concat([fs.readFileSync(videoFile), head, bytes]);
}
