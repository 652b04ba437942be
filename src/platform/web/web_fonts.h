#pragma once
// The browser's fallback fonts: the fonts the desktop falls back to (Debian's
// Noto fonts), served beside the page under content-hashed names, with a
// list of which font draws which characters made at build time
// (scripts/web-fonts.py, packaged as a file). A font is fetched the first
// time a text needs one of its characters; until it is there the text shows
// the family's empty box, and is laid out again once it has arrived. A font
// that could not be fetched (offline on a first visit) is asked for again
// half a minute later.
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/font.h"

namespace vesk {

class Log;

class WebFallbackFonts : public FallbackFontSource {
public:
    // Reads the list at `listPath`; fetched files are written into `folder`.
    // Fails on a list that cannot be read (the page then draws with its
    // packaged faces only).
    static Result<std::unique_ptr<WebFallbackFonts>> Load(const std::string& listPath, const std::string& folder,
                                                          Log& log);
    ~WebFallbackFonts() override;

    Font Find(char32_t codepoint, bool bold, bool italic, bool emoji) override;
    unsigned generation() const override { return generation_; }

    // From the frame loop: a font that failed half a minute ago may be asked for again.
    void Poll();
    // From the page's fetch (vesk_web_font_done).
    void Arrived(int font, bool ok);

private:
    explicit WebFallbackFonts(Log& log) : log_(log) {}
    struct Range {
        char32_t first, last;
        int font;
    };
    struct File {
        std::string url, path;
        int index = 0;
        enum class State { Unasked, Fetching, Ready, Failed } state = State::Unasked;
        double failedAt = 0;
    };
    int FontOf(const std::vector<Range>& list, char32_t codepoint) const;
    Font Ask(int font);

    Log& log_;
    std::vector<File> files_;
    std::vector<Range> regular_, bold_, emoji_;
    unsigned generation_ = 0;
};

}  // namespace vesk
