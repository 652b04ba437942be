'use strict';

// A create that reaches the server twice. The app sends a create again when
// it gets no answer (five attempts, two seconds apart); when the answer was
// lost after the story was stored (an instance that died between its commit
// and its reply, a dropped connection), the second attempt would store the
// same story again. Each story the app creates names a picture uploaded just
// before it for that story alone, so a create naming the same picture, with
// the same title, text and tag, as a story created within the last minutes
// is the same submission: it is answered with that story instead.

const REPEAT_WINDOW_MS = 10 * 60 * 1000;

// The media ids a create body names as its cover, as numbers; [] for none.
function coverIds(data) {
  const cover = data && data.cover_image;
  const list = Array.isArray(cover) ? cover : cover === undefined || cover === null ? [] : [cover];
  const ids = list.map((c) => Number(c && typeof c === 'object' ? c.id : c));
  return ids.every((id) => Number.isInteger(id) && id > 0) ? [...new Set(ids)].sort((a, b) => a - b) : [];
}

const text = (v) => (v === undefined || v === null ? '' : String(v));

// Whether `story` (stored, with its cover_image populated) is what the
// create body `data` would store.
function isRepeatOf(data, story) {
  const wanted = coverIds(data);
  const stored = (story.cover_image || []).map((m) => m.id).sort((a, b) => a - b);
  return (
    wanted.length > 0 &&
    wanted.length === stored.length &&
    wanted.every((id, i) => id === stored[i]) &&
    text(data.title) === text(story.title) &&
    text(data.content) === text(story.content) &&
    text(data.tag) === text(story.tag)
  );
}

module.exports = { coverIds, isRepeatOf, REPEAT_WINDOW_MS };
