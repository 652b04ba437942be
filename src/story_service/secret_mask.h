#pragma once
// Masks the story service's secrets where its messages carry them, in texts
// that are about to be logged or shown:
//   - the value of a JSON member "jwt" (the token of a login answer) or
//     "password" (a login sent as JSON): "jwt":"***";
//   - the password field of a form-encoded login: password=***;
//   - the value of an Authorization header line: Authorization: ***.
// Nothing else is touched: a word that happens to contain the password, or a
// story that quotes a token, is ordinary text and stays as it is.
#include <string>
#include <string_view>

namespace vesk {

// `text` with the secrets above masked, in one pass. A value cut off by the
// end of the text is masked to the end. Mask the server's text before a
// prefix of the app's own is put in front of it, so a quote in the prefix
// cannot change what reads as the inside of a JSON string.
std::string MaskSecrets(std::string_view text);

// The log line of a server's answer that was received: "Response: " and the
// answer with its secrets masked.
std::string ResponseLogLine(std::string_view answer);

}  // namespace vesk
