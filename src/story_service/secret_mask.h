#pragma once
// Masks secrets (the password, the token) in texts that are about to be
// logged or shown, should a server ever echo one back.
#include <initializer_list>
#include <string>
#include <string_view>

namespace vesk {

// `text` with every occurrence of each non-empty secret replaced by "***".
// Where two secrets start at the same place the longer one is masked whole.
// One pass over the text: an answer full of echoed secrets costs no more
// than any other answer of its size.
std::string MaskSecrets(std::string_view text, std::initializer_list<std::string_view> secrets);

}  // namespace vesk
