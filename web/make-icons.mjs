// Draws the web app's home-screen icons (icons/icon-192.png, icon-512.png)
// in the app's palette: the background, an accent disc and a story marker
// (assets/resources/map/story_marker.png) on it. The PNGs are committed;
// run this again (node web/make-icons.mjs, after server/scripts/install.sh,
// whose sharp it uses) when the look changes. The motif keeps inside the
// central 80 % so the icon also serves as a maskable one.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const HERE = import.meta.dirname;
const ROOT = path.resolve(HERE, '..');
const sharp = createRequire(path.join(ROOT, 'server', 'package.json'))('sharp');

const BACKGROUND = '#121721';
const ACCENT = '#1763c2';
const TEXT = '#f2f5fa';

for (const size of [192, 512]) {
  const r = size * 0.3;
  const c = size / 2;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}">
  <rect width="${size}" height="${size}" fill="${BACKGROUND}"/>
  <circle cx="${c}" cy="${c}" r="${r}" fill="${ACCENT}"/>
  <path d="M ${c} ${c + r * 0.62} C ${c - r * 0.2} ${c + r * 0.25} ${c - r * 0.45} ${c + r * 0.02} ${c - r * 0.45} ${c - r * 0.22}
           A ${r * 0.45} ${r * 0.45} 0 1 1 ${c + r * 0.45} ${c - r * 0.22}
           C ${c + r * 0.45} ${c + r * 0.02} ${c + r * 0.2} ${c + r * 0.25} ${c} ${c + r * 0.62} Z" fill="${TEXT}"/>
</svg>`;
  const marker = await sharp(path.join(ROOT, 'assets', 'resources', 'map', 'story_marker.png'))
    .resize(Math.round(r * 0.5), Math.round(r * 0.5))
    .toBuffer();
  const out = path.join(HERE, 'icons', `icon-${size}.png`);
  await sharp(Buffer.from(svg))
    .composite([{ input: marker, left: Math.round(c - r * 0.25), top: Math.round(c - r * 0.47) }])
    .png({ compressionLevel: 9, palette: true })
    .toFile(out);
  console.log(`${path.relative(ROOT, out)}: ${fs.statSync(out).size} bytes`);
}
