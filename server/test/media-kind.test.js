'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const sharp = require('sharp');
const { sniffBuffer, sniffFile, judgeUpload, storedName, servedType } = require('../lib/media-kind');

const fixture = (name) => fs.readFileSync(path.join(__dirname, 'fixtures', name));
const solid = (width, height) => sharp({ create: { width, height, channels: 3, background: '#3070a0' } });

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32 ? zlib.crc32(Buffer.concat([head.subarray(4), data])) : 0, 0);
  return Buffer.concat([head, data, crc]);
}

// A PNG whose IHDR says width × height, with a tiny (wrong-sized) IDAT: what a
// pixel bomb's header looks like, without its megabytes.
function pngHeaderOnly(width, height) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 0, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', ihdr),
    pngChunk('IDAT', zlib.deflateSync(Buffer.alloc(16))),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

const HTML = Buffer.from('<html><script>parent.owned = 1</script></html>');
const JS = Buffer.from(';window.owned = 1;\n');
const EXE = Buffer.concat([Buffer.from('MZ\x90\x00', 'latin1'), Buffer.alloc(120, 1)]);

test('real pictures and videos are recognised, with the picture size from the header', async () => {
  const png = await solid(640, 480).png().toBuffer();
  const jpeg = await solid(1200, 800).jpeg().toBuffer();
  const progressive = await solid(300, 200).jpeg({ progressive: true }).toBuffer();
  const exif = await solid(64, 32).withMetadata({ orientation: 6 }).jpeg().toBuffer();
  const cases = [
    [png, { kind: 'png', mime: 'image/png', ext: '.png', width: 640, height: 480 }],
    [jpeg, { kind: 'jpeg', mime: 'image/jpeg', ext: '.jpg', width: 1200, height: 800 }],
    [progressive, { kind: 'jpeg', width: 300, height: 200 }],
    [exif, { kind: 'jpeg', width: 64, height: 32 }],
    // a little zero padding after the end, as some cameras write
    [Buffer.concat([jpeg, Buffer.alloc(16)]), { kind: 'jpeg' }],
    [fixture('clip.mp4'), { kind: 'mp4', mime: 'video/mp4', ext: '.mp4' }],
    [fixture('clip-faststart.mp4'), { kind: 'mp4' }],
    [fixture('clip.webm'), { kind: 'webm', mime: 'video/webm', ext: '.webm' }],
  ];
  for (const [bytes, expected] of cases) {
    const sniffed = await sniffBuffer(bytes);
    assert.equal(sniffed.ok, true, JSON.stringify(sniffed));
    for (const [key, value] of Object.entries(expected)) assert.equal(sniffed[key], value, key);
  }
});

test('polyglots, cut files and other kinds are refused, whatever their first bytes', async () => {
  const png = await solid(32, 32).png().toBuffer();
  const jpeg = await solid(32, 32).jpeg().toBuffer();
  const mp4 = fixture('clip.mp4');
  const webm = fixture('clip.webm');
  const ftypOnly = mp4.subarray(0, mp4.readUInt32BE(0));
  const ihdrLater = Buffer.concat([png.subarray(0, 8), pngChunk('tEXt', Buffer.from('a\0b')), png.subarray(8)]);
  const cases = [
    // [what, bytes, reason]
    ['html after a PNG', Buffer.concat([png, HTML]), /bytes of something else after its end/],
    ['a script after an MP4 header', Buffer.concat([ftypOnly, JS]), /not a valid MP4 video/],
    ['a script after a whole MP4', Buffer.concat([mp4, JS]), /not a valid MP4 video|cut short/],
    ['a program after a JPEG', Buffer.concat([jpeg, EXE]), /after its end/],
    ['html after a WebM', Buffer.concat([webm, HTML]), /not a valid WebM|after its end/],
    ['html in place of the JPEG segments', Buffer.concat([jpeg.subarray(0, 4), HTML]), /not a valid JPEG|cut short/],
    ['a PNG without IHDR first', ihdrLater, /not a valid PNG/],
    ['a PNG cut in half', png.subarray(0, png.length >> 1), /cut short/],
    ['a JPEG cut in half', jpeg.subarray(0, jpeg.length >> 1), /cut short/],
    ['an MP4 cut in half', mp4.subarray(0, mp4.length >> 1), /cut short/],
    ['a WebM cut in half', webm.subarray(0, webm.length >> 1), /cut short|not a valid WebM/],
    ['an MP4 without a movie', ftypOnly, /not a valid MP4/],
    ['audio only (M4A)', fixture('sound.m4a'), /not an MP4 video \(its brand is "M4A"\)/],
    ['a PNG signature alone', png.subarray(0, 8), /cut short/],
    ['empty', Buffer.alloc(0), /not a JPEG, PNG, MP4 or WebM file/],
    ['a page', HTML, /not a JPEG, PNG, MP4 or WebM file/],
    ['a GIF', Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64'), /not a JPEG/],
    ['SVG', Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>'), /not a JPEG/],
  ];
  for (const [what, bytes, reason] of cases) {
    const sniffed = await sniffBuffer(bytes);
    assert.equal(sniffed.ok, false, what);
    assert.match(sniffed.reason, reason, what);
  }
});

test('a file on disk is read the same way, across block boundaries', async (t) => {
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'media-kind-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // Noise compresses badly: a JPEG of a few hundred KB, several read blocks long.
  const noise = Buffer.alloc(600 * 400 * 3);
  for (let i = 0; i < noise.length; i += 1) noise[i] = (i * 2654435761) >>> 24;
  const jpeg = await sharp(noise, { raw: { width: 600, height: 400, channels: 3 } }).jpeg({ quality: 95 }).toBuffer();
  assert.ok(jpeg.length > 3 * 64 * 1024);
  fs.writeFileSync(path.join(dir, 'a'), jpeg);
  fs.writeFileSync(path.join(dir, 'b'), Buffer.concat([jpeg, HTML]));
  assert.deepEqual(await sniffFile(path.join(dir, 'a')), await sniffBuffer(jpeg));
  assert.equal((await sniffFile(path.join(dir, 'a'))).width, 600);
  assert.equal((await sniffFile(path.join(dir, 'b'))).ok, false);
});

test('uploads are judged by kind and pixel count, and named by their kind', async () => {
  const bomb = await sniffBuffer(pngHeaderOnly(16000, 16000));
  assert.equal(bomb.ok, true);
  const refused = judgeUpload('bomb.png', bomb, { maxPixels: 50_000_000 });
  assert.equal(refused.ok, false);
  assert.equal(refused.status, 400);
  assert.match(refused.message, /"bomb\.png" is 16000 × 16000 pixels \(256 megapixels\); the limit is 50 megapixels/);
  assert.equal(judgeUpload('edge.png', await sniffBuffer(pngHeaderOnly(10000, 5000)), { maxPixels: 50_000_000 }).ok, true);

  const png = await sniffBuffer(await solid(8, 8).png().toBuffer());
  assert.deepEqual(judgeUpload('cover.html', png), { ok: true, mime: 'image/png', name: 'cover.png' });
  const notMedia = judgeUpload('notes.pdf', await sniffBuffer(Buffer.from('%PDF-1.4\n')));
  assert.equal(notMedia.ok, false);
  assert.equal(
    notMedia.message,
    'Only JPEG or PNG pictures and videos can be uploaded; "notes.pdf" is not a JPEG, PNG, MP4 or WebM file.'
  );

  const names = [
    // [sent name, extension of the kind, stored name]
    ['cover-image.png', '.png', 'cover-image.png'],
    ['evil.html', '.png', 'evil.png'],
    ['player.js', '.mp4', 'player.mp4'],
    ['archive.tar.exe', '.jpg', 'archive.tar.jpg'],
    ['IMG_0001.JPEG', '.jpg', 'IMG_0001.jpg'],
    ['no-extension', '.webm', 'no-extension.webm'],
    ['../../etc/passwd', '.png', 'passwd.png'],
    ['C:\\Users\\me\\photo.png', '.png', 'photo.png'],
    ['.htaccess', '.png', 'upload.png'],
    ['a\u0000b\n.png', '.png', 'ab.png'],
    ['', '.jpg', 'upload.jpg'],
    [undefined, '.jpg', 'upload.jpg'],
  ];
  for (const [sent, ext, stored] of names) assert.equal(storedName(sent, ext), stored, String(sent));
});

test('stored files are served only with the types of the permitted extensions', () => {
  const cases = [
    ['/uploads/a_1.png', 'image/png'],
    ['/uploads/a_1.JPG', 'image/jpeg'],
    ['/uploads/a_1.jpeg', 'image/jpeg'],
    ['/uploads/a_1.mp4', 'video/mp4'],
    ['/uploads/a_1.webm', 'video/webm'],
    ['/uploads/a_1.html', undefined],
    ['/uploads/a_1.js', undefined],
    ['/uploads/a_1.svg', undefined],
    ['/uploads/a_1.png.html', undefined],
    ['/uploads/a_1', undefined],
  ];
  for (const [url, type] of cases) assert.equal(servedType(url), type, url);
});
