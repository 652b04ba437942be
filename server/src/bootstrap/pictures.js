'use strict';

// Cover pictures for the demo stories, drawn at seed time: a two-colour
// gradient with a few shapes, 640x480, different for every (story, picture).

const sharp = require('sharp');

const WIDTH = 640;
const HEIGHT = 480;

// Small deterministic generator so the same seed gives the same pictures.
function generator(seed) {
  let state = (seed * 2654435761) >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
}

const hsl = (h, s, l) => `hsl(${Math.round(h)},${Math.round(s)}%,${Math.round(l)}%)`;

function svgFor(storyIndex, pictureIndex) {
  const rand = generator(storyIndex * 101 + pictureIndex + 1);
  const hue = (storyIndex * 47 + pictureIndex * 23) % 360;
  const shapes = [];
  for (let i = 0; i < 6; i += 1) {
    const x = Math.round(rand() * WIDTH);
    const y = Math.round(rand() * HEIGHT);
    const size = Math.round(30 + rand() * 110);
    const fill = hsl((hue + 120 + rand() * 120) % 360, 70, 40 + rand() * 30);
    const opacity = (0.55 + rand() * 0.4).toFixed(2);
    if (i % 3 === 0) {
      shapes.push(`<circle cx="${x}" cy="${y}" r="${size / 2}" fill="${fill}" fill-opacity="${opacity}"/>`);
    } else if (i % 3 === 1) {
      shapes.push(
        `<rect x="${x - size / 2}" y="${y - size / 2}" width="${size}" height="${Math.round(size * 0.7)}" ` +
          `rx="8" fill="${fill}" fill-opacity="${opacity}" transform="rotate(${Math.round(rand() * 90)} ${x} ${y})"/>`
      );
    } else {
      shapes.push(
        `<polygon points="${x},${y - size / 2} ${x + size / 2},${y + size / 2} ${x - size / 2},${y + size / 2}" ` +
          `fill="${fill}" fill-opacity="${opacity}"/>`
      );
    }
  }
  // A row of dots tells the pictures of one story apart at a glance.
  const dots = [];
  for (let i = 0; i <= pictureIndex; i += 1) {
    dots.push(`<circle cx="${24 + i * 22}" cy="${HEIGHT - 24}" r="8" fill="#ffffff" fill-opacity="0.9"/>`);
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${WIDTH}" height="${HEIGHT}">
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="${hsl(hue, 65, 70)}"/>
    <stop offset="1" stop-color="${hsl((hue + 60) % 360, 60, 30)}"/>
  </linearGradient></defs>
  <rect width="100%" height="100%" fill="url(#g)"/>
  ${shapes.join('\n  ')}
  ${dots.join('\n  ')}
</svg>`;
}

// Returns { buffer, ext, mime }: JPEG for most pictures, PNG for every third.
async function drawPicture(storyIndex, pictureIndex) {
  const image = sharp(Buffer.from(svgFor(storyIndex, pictureIndex)));
  if (pictureIndex % 3 === 2) {
    return { buffer: await image.png().toBuffer(), ext: 'png', mime: 'image/png' };
  }
  return { buffer: await image.jpeg({ quality: 82 }).toBuffer(), ext: 'jpg', mime: 'image/jpeg' };
}

module.exports = { drawPicture, WIDTH, HEIGHT };
