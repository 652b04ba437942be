'use strict';

// What the media library accepts: the pictures the app can decode (JPEG and
// PNG) and videos. The kind is read from the file's first bytes, not from
// its name or the type the browser claimed.

const PICTURES = new Set(['image/jpeg', 'image/png']);

let fileTypeModule;
async function detectFile(filePath) {
  fileTypeModule = fileTypeModule || (await import('file-type'));
  return fileTypeModule.fileTypeFromFile(filePath);
}

// `detected` is file-type's answer ({ ext, mime }) or undefined. Returns
// { ok: true, mime } or { ok: false, message }.
function judgeMedia(name, detected) {
  const mime = detected && detected.mime;
  if (mime && (PICTURES.has(mime) || mime.startsWith('video/'))) return { ok: true, mime };
  const what = mime ? `is ${mime}` : 'is not a known picture or video format';
  return {
    ok: false,
    message: `Only JPEG or PNG pictures and videos can be uploaded; "${name}" ${what}.`,
  };
}

module.exports = { detectFile, judgeMedia };
