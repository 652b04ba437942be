#pragma once
// Writing and checking text as UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// Appends code point `c` (at most U+10FFFF) to `out` in one to four bytes.
void AppendUtf8(std::string& out, char32_t c);

// The length of the well-formed UTF-8 sequence at text[i] (no overlong
// forms, no surrogates, at most U+10FFFF), or 0 when the bytes there are not
// one. `i` must be inside `text`.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

}  // namespace vesk
