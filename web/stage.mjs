// Puts the page shell into a built web app folder (build-web/app/):
//   node web/stage.mjs APP_DIR [--precompress]
// - copies shell.js, shell.css, manifest.webmanifest and icons/ into APP_DIR;
// - links them from APP_DIR/index.html (a marked block before </head>) when
//   the page does not already load shell.js, and moves the page's inline
//   scripts and styles into files of their own (page.HASH.js / .css): the
//   server's policy allows nothing inline;
// - writes APP_DIR/sw.js: the service worker with the list of every file of
//   the folder to keep, and a version made from their bytes;
// - with --precompress, writes NAME.br and NAME.gz beside each file worth
//   compressing (the story server sends those as they are).
// Run it after the app's own files are in APP_DIR, each time they change.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const HERE = import.meta.dirname;
const SHELL_FILES = ['shell.js', 'shell.css', 'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png'];
const COMPRESSIBLE = /\.(html|js|mjs|css|json|webmanifest|wasm|data|bin|txt|svg|ttf|otf|ico|map)$/i;
const SKIP = (name) =>
  /(^|\/)\./.test(name) || /\.(br|gz)$/.test(name) || name === 'sw.js' || name === 'config.json' || ON_DEMAND(name);
// The fallback fonts (scripts/web-fonts.py): fetched the first time a text
// needs one, so neither kept at install nor compressed here (the server
// compresses what is worth it when asked).
const ON_DEMAND = (name) => name.startsWith('fonts/');
const SHELL_BLOCK = `<!-- vesk page shell (web/stage.mjs) -->
<link rel="manifest" href="manifest.webmanifest">
<meta name="theme-color" content="#121721">
<link rel="icon" type="image/png" sizes="192x192" href="icons/icon-192.png">
<link rel="apple-touch-icon" href="icons/icon-192.png">
<link rel="stylesheet" href="shell.css">
<script src="shell.js"></script>
<!-- end of the vesk page shell -->
`;

function fail(message) {
  console.error(`stage: ${message}`);
  process.exit(1);
}

function walk(dir, base = '') {
  const out = [];
  for (const entry of fs.readdirSync(path.join(dir, base), { withFileTypes: true })) {
    const name = base ? `${base}/${entry.name}` : entry.name;
    if (entry.isDirectory()) out.push(...walk(dir, name));
    else if (entry.isFile()) out.push(name);
  }
  return out.sort();
}

const args = process.argv.slice(2);
const precompress = args.includes('--precompress');
const appDir = args.find((a) => !a.startsWith('--'));
if (!appDir) fail('usage: node web/stage.mjs APP_DIR [--precompress]');
const index = path.join(appDir, 'index.html');
if (!fs.existsSync(index)) fail(`${index} does not exist: build the app first`);

for (const name of SHELL_FILES) {
  fs.mkdirSync(path.dirname(path.join(appDir, name)), { recursive: true });
  const to = path.join(appDir, name);
  const bytes = fs.readFileSync(path.join(HERE, name));
  if (!fs.existsSync(to) || !fs.readFileSync(to).equals(bytes)) fs.writeFileSync(to, bytes);
}

let page = fs.readFileSync(index, 'utf8');
const original = page;
// The server's policy allows no inline script or style: each inline block
// of the page moves to a file of its own (named by its content hash, so
// cached for good), loaded in the same place and order.
const contentName = (text, ext) => `page.${crypto.createHash('sha256').update(text).digest('hex').slice(0, 12)}.${ext}`;
page = page.replace(/<script(?![^>]*\bsrc=)([^>]*)>([\s\S]*?)<\/script>/gi, (whole, attributes, body) => {
  if (/type=["']?(application\/(ld\+)?json|importmap)/i.test(attributes) || !body.trim()) return whole;
  const name = contentName(body, 'js');
  fs.writeFileSync(path.join(appDir, name), body);
  return `<script${attributes} src="${name}"></script>`;
});
page = page.replace(/<style([^>]*)>([\s\S]*?)<\/style>/gi, (whole, attributes, body) => {
  const name = contentName(body, 'css');
  fs.writeFileSync(path.join(appDir, name), body);
  return `<link rel="stylesheet" href="${name}"${attributes}>`;
});
if (/\sstyle=["']/i.test(page) || /\son[a-z]+=["']/i.test(page)) {
  console.warn(`stage: ${index} has style="…" or on…="…" attributes, which the server's policy refuses`);
}
if (!/src=["']?(\.\/)?shell\.js/.test(page)) {
  if (!/<\/head>/i.test(page)) fail(`${index} has no </head> to put the shell's links before`);
  // The page's own theme colour, when it has one, stays.
  const block = /name=["']?theme-color/i.test(page) ? SHELL_BLOCK.replace(/<meta name="theme-color"[^>]*>\n/, '') : SHELL_BLOCK;
  page = page.replace(/<\/head>/i, `${block}</head>`);
}
if (page !== original) fs.writeFileSync(index, page);
// Blocks of an earlier page that this one no longer loads.
for (const name of fs.readdirSync(appDir)) {
  if (/^page\.[0-9a-f]{12}\.(js|css)$/.test(name) && !page.includes(name)) fs.rmSync(path.join(appDir, name));
}

const files = walk(appDir).filter((name) => !SKIP(name));
const version = crypto.createHash('sha256');
for (const name of files) version.update(`${name}\0`).update(fs.readFileSync(path.join(appDir, name)));
const template = fs.readFileSync(path.join(HERE, 'sw.js'), 'utf8');
const worker = template
  .replace("'@VERSION@'", JSON.stringify(version.digest('hex').slice(0, 16)))
  .replace('/* @PRECACHE@ */ []', JSON.stringify(files, null, 2));
if (worker === template) fail('web/sw.js has lost its @VERSION@ / @PRECACHE@ marks');
const workerFile = path.join(appDir, 'sw.js');
if (!fs.existsSync(workerFile) || fs.readFileSync(workerFile, 'utf8') !== worker) fs.writeFileSync(workerFile, worker);

let raw = 0;
let packedBr = 0;
for (const name of walk(appDir)) {
  const file = path.join(appDir, name);
  if (/\.(br|gz)$/.test(name)) {
    if (!fs.existsSync(file.replace(/\.(br|gz)$/, ''))) fs.rmSync(file);
    continue;
  }
  if (/(^|\/)\./.test(name) || name === 'config.json' || ON_DEMAND(name)) continue;
  const bytes = fs.readFileSync(file);
  raw += bytes.length;
  if (!precompress || !COMPRESSIBLE.test(name) || bytes.length < 512) {
    for (const ext of ['.br', '.gz']) fs.rmSync(file + ext, { force: true });
    packedBr += bytes.length;
    continue;
  }
  // Compressed forms newer than the file are still good (a second run is quick).
  const fresh = (ext) => fs.existsSync(file + ext) && fs.statSync(file + ext).mtimeMs >= fs.statSync(file).mtimeMs;
  if (fresh('.br') && fresh('.gz')) {
    packedBr += Math.min(fs.statSync(`${file}.br`).size, bytes.length);
    continue;
  }
  const br = zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: bytes.length > 4 << 20 ? 10 : 11,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  fs.writeFileSync(`${file}.br`, br);
  fs.writeFileSync(`${file}.gz`, zlib.gzipSync(bytes, { level: 9 }));
  packedBr += Math.min(br.length, bytes.length);
}
console.log(
  `stage: ${appDir}: ${files.length} files kept by the service worker, ${raw} bytes` +
    (precompress ? `, ${packedBr} bytes as brotli` : '')
);
