#pragma once
// Writing text as UTF-8.
#include <string>

namespace vesk {

// Appends code point `c` (at most U+10FFFF) to `out` in one to four bytes.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace vesk
