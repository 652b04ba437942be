'use strict';

// The demo data must exercise what the app shows: nearby and distant stories,
// drafts, related stories per tag, galleries, videos, HTML.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { CENTRE, STORIES, storyFields } = require('../src/bootstrap/seed-data');

const inBox = (s) => Math.abs(s.latitude - CENTRE.latitude) <= 0.009 && Math.abs(s.longitude - CENTRE.longitude) <= 0.0125;

test('seed stories cover the cases the app displays', () => {
  const tags = {};
  for (const s of STORIES) tags[s.tag] = (tags[s.tag] || 0) + 1;
  const checks = [
    ['at least 12 stories', STORIES.length >= 12],
    ['required tags present', ['place', 'buildings', 'nature'].every((t) => tags[t])],
    ['more than three tags', Object.keys(tags).length > 3],
    ['every tag has related stories', Object.values(tags).every((n) => n >= 2)],
    ['most inside the 1 km box', STORIES.filter(inBox).length > STORIES.length / 2],
    ['some outside the box', STORIES.some((s) => !inBox(s))],
    ['some unpublished', STORIES.some((s) => s.isPublished === false)],
    ['galleries of 2-5 pictures', STORIES.filter((s) => s.pictures >= 2 && s.pictures <= 5).length >= 3],
    ['one gallery of 10+', STORIES.some((s) => s.pictures >= 10)],
    ['a video', STORIES.some((s) => (s.videos || []).length > 0)],
    ['HTML: paragraphs, bold, entity, break', ['<p>', '<b>', '&nbsp;', '<br>'].every((m) => STORIES.some((s) => s.content.includes(m)))],
    // Where the app only removes tags, paragraphs and lines must not run together.
    ['a line break after every paragraph and <br> but the last', STORIES.every((s) => !/<\/p><|<br>[^\n]/.test(s.content))],
    ['plain ampersands, not escaped ones', STORIES.every((s) => !s.content.includes('&amp;'))],
    ['anchor "0" for most', STORIES.map(storyFields).filter((f) => f.anchor_id === '0').length > STORIES.length / 2],
    ['every story has a link', STORIES.every((s) => /^https?:\/\//.test(s.link))],
  ];
  for (const [name, ok] of checks) assert.ok(ok, name);
  const assets = path.resolve(__dirname, '..', 'seed', 'assets');
  for (const clip of STORIES.flatMap((s) => s.videos || [])) {
    assert.ok(fs.statSync(path.join(assets, clip)).size < 300 * 1024, `${clip} exists and is small`);
  }
});
