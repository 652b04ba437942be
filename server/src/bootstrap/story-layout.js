'use strict';

// How the admin panel shows stories: labels and help texts, the edit view's
// field order and the list's columns. Written over the content manager's
// stored view whenever this file's layout changes (its hash is kept in the
// core store), so a view configured in the panel stays until then.

const crypto = require('crypto');

const STORY = 'api::story.story';
const STORE = { type: 'core', name: 'vesk', key: 'story_layout' };

const FIELDS = {
  id: { label: 'Id' },
  title: { label: 'Title', description: "Shown in the app's lists and above the story." },
  tag: {
    label: 'Tag',
    description: 'The category: place, buildings, nature, art or history. Stories with the same tag are related.',
  },
  content: {
    label: 'Text',
    description:
      'The app shows paragraphs, headings and list items on lines of their own and underlines web addresses; pictures and tables inside the text are not shown.',
  },
  cover_image: { label: 'Pictures', description: 'JPEG or PNG; the first is the cover. The app shows up to nine.' },
  video: { label: 'Videos', description: 'The app plays up to nine.' },
  link: { label: 'Link', description: 'A web address the app opens from the story.' },
  isPublished: { label: 'Published', description: 'Only published stories appear in the app.' },
  latitude: { label: 'Latitude (°)', description: 'From -90 to 90, north positive.' },
  longitude: { label: 'Longitude (°)', description: 'From -180 to 180, east positive.' },
  altitude: { label: 'Altitude (m)' },
  anchor_id: {
    label: 'Anchor id',
    description: 'The AR anchor the app placed the story at; "0" for none. Set by the app.',
  },
  object_transform: {
    label: 'Object offset (JSON)',
    description:
      'Where the story\'s 3D object stands from its anchor, in metres: [{"x":0,"y":0,"z":1}]. Set by the app.',
  },
  user: { label: 'Author', description: 'The app account the story belongs to.' },
};

const LAYOUT = {
  settings: { pageSize: 20, mainField: 'title', defaultSortBy: 'id', defaultSortOrder: 'DESC' },
  list: ['id', 'title', 'tag', 'isPublished', 'latitude', 'longitude'],
  edit: [
    [
      { name: 'title', size: 8 },
      { name: 'tag', size: 4 },
    ],
    [{ name: 'content', size: 12 }],
    [
      { name: 'cover_image', size: 6 },
      { name: 'video', size: 6 },
    ],
    [
      { name: 'link', size: 8 },
      { name: 'isPublished', size: 4 },
    ],
    [
      { name: 'latitude', size: 4 },
      { name: 'longitude', size: 4 },
      { name: 'altitude', size: 4 },
    ],
    [
      { name: 'anchor_id', size: 6 },
      { name: 'user', size: 6 },
    ],
    [{ name: 'object_transform', size: 12 }],
  ],
};

const layoutHash = () => crypto.createHash('sha256').update(JSON.stringify({ FIELDS, LAYOUT })).digest('hex');

// The stored configuration with this file's labels, order and columns.
function storyConfiguration(current) {
  const metadatas = { ...current.metadatas };
  for (const [name, { label, description }] of Object.entries(FIELDS)) {
    const meta = metadatas[name] || {};
    metadatas[name] = {
      ...meta,
      edit: name === 'id' ? meta.edit : { ...meta.edit, label, description: description || '' },
      list: { ...meta.list, label },
    };
  }
  return {
    ...current,
    settings: { ...current.settings, ...LAYOUT.settings },
    metadatas,
    layouts: { ...current.layouts, list: LAYOUT.list, edit: LAYOUT.edit },
  };
}

async function applyStoryLayout(strapi) {
  const store = strapi.store(STORE);
  const hash = layoutHash();
  if ((await store.get()) === hash) return;
  const contentTypes = strapi.plugin('content-manager').service('content-types');
  const contentType = strapi.contentType(STORY);
  const current = await contentTypes.findConfiguration(contentType);
  await contentTypes.updateConfiguration(contentType, storyConfiguration(current));
  await store.set({ value: hash });
  strapi.log.info('[vesk] admin panel: story views updated');
}

module.exports = { applyStoryLayout, storyConfiguration, LAYOUT, FIELDS };
