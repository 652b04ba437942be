'use strict';

// Story texts are HTML, written by the admin panel's editor or by the app.
// The app shows them as plain text: it drops every tag it finds within one
// line and decodes only "&nbsp;". So that blocks never run together there,
// the text it reads has a line break after each closing block tag (and each
// <br>) that has more text after it on the same line. The editor writes a
// plain "&" as "&amp;", which the app would show as it stands; where the "&"
// cannot start an entity the app gets it plain (HTML reads both the same).

const BLOCKS =
  'p|div|h[1-6]|li|ul|ol|dl|dt|dd|blockquote|pre|figure|figcaption|table|thead|tbody|tfoot|tr|td|th|section|article|header|footer|aside|nav';
const CLOSING_BLOCK = `</(?:${BLOCKS})\\s*>`;
const BREAK_AFTER = new RegExp(
  `(${CLOSING_BLOCK}|<br\\s*/?>|<hr(?:\\s[^<>]*)?/?>)(?![\\r\\n]|$|\\s*${CLOSING_BLOCK})`,
  'gi'
);
const PLAIN_AMPERSAND = /&amp;(?![#A-Za-z0-9])/g;

function normalizeStoryText(text) {
  if (typeof text !== 'string') return text;
  return text.replace(BREAK_AFTER, '$1\n').replace(PLAIN_AMPERSAND, '&');
}

module.exports = { normalizeStoryText };
