'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { normalizeStoryText } = require('../lib/story-text');

test('story texts reach the app with their blocks on lines of their own and plain ampersands', () => {
  const cases = [
    // [stored, served]
    ['<p>Since 1543.</p><p>Climb the 365 steps.</p>', '<p>Since 1543.</p>\n<p>Climb the 365 steps.</p>'],
    ['<h2>Hours</h2><p>Daily</p>', '<h2>Hours</h2>\n<p>Daily</p>'],
    // nested blocks: one break after the innermost, none before a closing tag
    ['<ul><li>a</li><li>b</li></ul><p>c</p>', '<ul><li>a</li>\n<li>b</li></ul>\n<p>c</p>'],
    ['<p>Via Roma 1<br>Genova</p>', '<p>Via Roma 1<br>\nGenova</p>'],
    ['<p>a<br /></p><p>b<BR/>c</P><hr><p>d</p>', '<p>a<br /></p>\n<p>b<BR/>\nc</P>\n<hr>\n<p>d</p>'],
    [
      '<figure class="table"><table><tbody><tr><td>1</td><td>2</td></tr></tbody></table></figure>',
      '<figure class="table"><table><tbody><tr><td>1</td>\n<td>2</td></tr></tbody></table></figure>',
    ],
    // already apart, at the end, or not a block: unchanged
    ['<p>a</p>\n<p>b</p>', '<p>a</p>\n<p>b</p>'],
    ['<p>a</p>\r\n<p>b</p>', '<p>a</p>\r\n<p>b</p>'],
    ['<p>only</p>', '<p>only</p>'],
    ['<b>bold</b><i>italic</i> <span>x</span>', '<b>bold</b><i>italic</i> <span>x</span>'],
    ['<pre>code</pre>x', '<pre>code</pre>\nx'],
    // an escaped "&" that cannot start an entity becomes plain; the others stay
    ['<p>Salt &amp; pepper &amp;</p>', '<p>Salt & pepper &</p>'],
    ['AT&amp;T &amp;amp; &amp;#38; &amp;copy &amp;nbsp;', 'AT&amp;T &amp;amp; &amp;#38; &amp;copy &amp;nbsp;'],
    ['Fish &amp; chips&nbsp;here &lt;3', 'Fish & chips&nbsp;here &lt;3'],
    ['', ''],
    ['plain text, no markup', 'plain text, no markup'],
  ];
  for (const [stored, served] of cases) {
    assert.equal(normalizeStoryText(stored), served, JSON.stringify(stored));
    assert.equal(normalizeStoryText(served), served, `twice: ${JSON.stringify(stored)}`);
  }
  for (const notText of [null, undefined, 42]) assert.equal(normalizeStoryText(notText), notText);
});
