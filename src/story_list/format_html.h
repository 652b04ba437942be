#pragma once
// Clean-up of story texts for a rich-text label: markup tags removed,
// non-breaking-space entities turned into spaces, web addresses shown as blue
// underlined runs. Linear in the length of the text for any input.
#include <string>
#include <string_view>

namespace vesk {

// In this order, over the whole text:
//   1. every "<...>" on one line (shortest match, never across a line break) is removed;
//   2. every "&nbsp;" becomes " " (no other entity is decoded);
//   3. every web address, "http://", "https://" or "www." at a word boundary
//      followed by non-blank characters up to the last word boundary before
//      the next blank, becomes "<color=#0000FF><u>" + address + "</u></color>".
// Word characters and blanks are those of Unicode (letters, digits, marks,
// connector punctuation; spaces and separators). Invalid UTF-8 sequences are
// replaced by U+FFFD first, so the result is always valid UTF-8.
std::string FormatHTML(std::string_view text);

}  // namespace vesk
