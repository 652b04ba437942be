#pragma once
// Opening a link in the system's default handler (browser, external player).
// Links come from server data, so only http and https URLs are handed on;
// anything else (file:, javascript:, intent:, content:, …) is refused with a
// warning in the log. Implementations only provide OpenValidatedURL.
#include <string>
#include <string_view>

namespace vesk {

class Log;

class IUrlOpener {
public:
    // Refused links are warnings in `log`.
    explicit IUrlOpener(Log& log) : log_(log) {}
    virtual ~IUrlOpener() = default;

    // Hands the URL on when it is a safe web link; returns at once, without
    // waiting for the handler. Returns whether it was handed on.
    bool OpenURL(const std::string& url);

protected:
    // Called only with URLs that passed IsOpenableUrl.
    virtual void OpenValidatedURL(const std::string& url) = 0;
    Log& log_;
};

// "http://" or "https://" (any letter case) followed by at least one
// character, and no control characters or blanks anywhere.
bool IsOpenableUrl(std::string_view url);

}  // namespace vesk
