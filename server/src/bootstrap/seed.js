'use strict';

// Fills an empty story table with the demo stories of seed-data.js, through
// Strapi's upload service (so pictures get their thumbnail/small formats) and
// entity service. Does nothing when any story exists.

const fs = require('fs');
const os = require('os');
const path = require('path');
const { STORIES, storyFields } = require('./seed-data');
const { drawPicture } = require('./pictures');

const STORY_UID = 'api::story.story';
const ASSETS = path.resolve(__dirname, '..', '..', 'seed', 'assets');

const slug = (title) =>
  title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');

async function uploadFiles(strapi, files) {
  if (files.length === 0) return [];
  const uploaded = await strapi
    .plugin('upload')
    .service('upload')
    .upload({
      data: { fileInfo: files.map((f) => ({ name: f.name, alternativeText: f.alt, caption: f.alt })) },
      files: files.map((f) => ({ path: f.path, name: f.name, type: f.mime, size: f.size })),
    });
  return uploaded.map((file) => file.id);
}

async function seedStories(strapi, { authorId } = {}) {
  const count = await strapi.db.query(STORY_UID).count();
  if (count > 0) return { created: 0, skipped: count };

  const started = Date.now();
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk-seed-'));
  try {
    for (const [index, story] of STORIES.entries()) {
      const base = slug(story.title);

      const pictures = [];
      for (let i = 0; i < story.pictures; i += 1) {
        const picture = await drawPicture(index, i);
        const name = `${base}-${i + 1}.${picture.ext}`;
        const file = path.join(tmp, name);
        fs.writeFileSync(file, picture.buffer);
        pictures.push({ path: file, name, mime: picture.mime, size: picture.buffer.length, alt: story.title });
      }
      const videos = (story.videos || []).map((clip) => {
        const file = path.join(tmp, clip);
        fs.copyFileSync(path.join(ASSETS, clip), file);
        return { path: file, name: clip, mime: 'video/mp4', size: fs.statSync(file).size, alt: story.title };
      });

      const coverIds = await uploadFiles(strapi, pictures);
      const videoIds = await uploadFiles(strapi, videos);

      await strapi.entityService.create(STORY_UID, {
        data: {
          ...storyFields(story),
          cover_image: coverIds,
          video: videoIds,
          user: authorId || null,
        },
      });
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  strapi.log.info(`[vesk] seeded ${STORIES.length} stories in ${Date.now() - started} ms`);
  return { created: STORIES.length, skipped: 0 };
}

module.exports = { seedStories };
