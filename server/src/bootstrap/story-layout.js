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
    description: "The category, one of the app's: place, buildings, nature, art or history. Stories with the same tag are related.",
  },
  content: {
    label: 'Text',
    description:
      'The app shows paragraphs, headings, bold and italic words, lists and links; the toolbar offers just these.',
  },
  cover_image: { label: 'Pictures', description: 'JPEG or PNG; the first is the cover. The app shows up to nine.' },
  video: { label: 'Videos', description: 'The app plays up to nine.' },
  link: { label: 'Link', description: 'A web address the app opens from the story.' },
  isPublished: { label: 'Published', description: 'Only published stories appear in the app.' },
  latitude: { label: 'Latitude (°)', description: 'In degrees, from -90 (south) to 90 (north).' },
  longitude: { label: 'Longitude (°)', description: 'In degrees, from -180 (west) to 180 (east).' },
  altitude: { label: 'Altitude (m)', description: 'In metres above sea level.' },
  anchor_id: {
    label: 'Anchor id',
    description: 'The AR anchor the story stands at ("0" for none): set by the app when a curator places the story.',
    editable: false,
  },
  object_transform: {
    label: 'Object offset',
    description: "Where the story's 3D object stands from its anchor, in metres: set by the app when a curator places the story.",
    editable: false,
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
  for (const [name, { label, description, editable }] of Object.entries(FIELDS)) {
    const meta = metadatas[name] || {};
    metadatas[name] = {
      ...meta,
      edit:
        name === 'id'
          ? meta.edit
          : { ...meta.edit, label, description: description || '', editable: editable !== false },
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
