/*
 * Turns a font list into per-character lookups and fetches each font on first need. Load checks
 * the JSON list and fills the file table and three range tables, which Find searches for a font
 * number. Ask then answers from that file's state, starting a fetch when it is still unasked. The
 * page's script writes the bytes and calls back through vesk_web_font_done into Arrived, which
 * settles the state. Arrived and Poll raise the generation number so that users of the fonts can
 * tell that an earlier answer is out of date.
 */
#include "platform/web/web_fonts.h"

#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace vesk {
namespace {

constexpr double kRetryMs = 30000;  // a font that could not be fetched is asked for again after this

WebFallbackFonts* g_fonts = nullptr;  // the page's one list, for the fetches' answers

// Fetches `url` (relative to the page) into the file `path` of the memory
// file system, then calls vesk_web_font_done. window.veskFonts counts the
// fetches for the page's tests.
// clang-format off
EM_JS(void, vesk_web_fetch_font, (int font, const char* url, const char* path), {
    var u = UTF8ToString(url);
    var p = UTF8ToString(path);
    var state = window.veskFonts || (window.veskFonts = { pending: 0, loaded: [], failed: [] });
    state.pending++;
    fetch(u, { credentials: "same-origin" }).then(function (response) {
        // fetch rejects only when no response came; a 404 still resolves, so it is thrown here to
        // reach the failure branch.
        if (!response.ok) throw new Error("HTTP " + response.status);
        return response.arrayBuffer();
    }).then(function (bytes) {
        // Written under a temporary name and then renamed, so `path` never names a half-written
        // font.
        FS.writeFile(p + ".part", new Uint8Array(bytes));
        FS.rename(p + ".part", p);
        state.pending--;
        state.loaded.push(u);
        Module["_vesk_web_font_done"](font, 1);
    }).catch(function (err) {
        state.pending--;
        state.failed.push(u + ": " + err);
        Module["_vesk_web_font_done"](font, 0);
    });
});
// clang-format on

}  // namespace

// The script calls this by its exported name. An answer that comes when no list is alive is
// dropped.
extern "C" EMSCRIPTEN_KEEPALIVE void vesk_web_font_done(int font, int ok) {
    if (g_fonts) g_fonts->Arrived(font, ok != 0);
}

Result<std::unique_ptr<WebFallbackFonts>> WebFallbackFonts::Load(const std::string& listPath, const std::string& folder,
                                                                 Log& log) {
    std::ifstream in(listPath);
    if (!in) return Fail("no fallback font list at " + listPath);
    // With exceptions turned off, a syntax error gives a discarded value, which the next check
    // catches.
    auto list = nlohmann::json::parse(in, nullptr, false);
    if (list.is_discarded() || !list.is_object() || !list.contains("fonts") || !list["fonts"].is_array())
        return Fail("the fallback font list " + listPath + " cannot be read");
    auto fonts = std::unique_ptr<WebFallbackFonts>(new WebFallbackFonts(log));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& f : list["fonts"]) {
        File file;
        file.url = f.value("url", "");
        file.index = f.value("index", 0);
        const auto slash = file.url.rfind('/');
        // Only the part after the last slash is kept: "fonts/a.otf" in folder "/f" becomes
        // "/f/a.otf".
        file.path = folder + "/" + file.url.substr(slash == std::string::npos ? 0 : slash + 1);
        if (file.url.empty() || file.url.find("..") != std::string::npos)
            return Fail("the fallback font list " + listPath + " names a bad file");
        fonts->files_.push_back(std::move(file));
    }
    // Each range's font number must be below this count, because Ask indexes files_ without a
    // check.
    const int count = static_cast<int>(fonts->files_.size());
    auto readRanges = [&](const char* name, std::vector<Range>& out) -> bool {
        if (!list.contains(name)) return true;
        if (!list[name].is_array()) return false;
        for (const auto& r : list[name]) {
            if (!r.is_array() || r.size() != 3 || !r[0].is_number_unsigned() || !r[1].is_number_unsigned() ||
                !r[2].is_number_unsigned())
                return false;
            Range range{r[0].get<char32_t>(), r[1].get<char32_t>(), r[2].get<int>()};
            if (range.last < range.first || range.font >= count) return false;
            out.push_back(range);
        }
        // FontOf's binary search needs the ranges in order of their first character.
        std::sort(out.begin(), out.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
        return true;
    };
    if (!readRanges("regular", fonts->regular_) || !readRanges("bold", fonts->bold_) ||
        !readRanges("emoji", fonts->emoji_))
        return Fail("the fallback font list " + listPath + " has a bad range");
    // Set only once the whole list has passed; the caller owns the object, and the destructor
    // clears this pointer.
    g_fonts = fonts.get();
    return fonts;
}

WebFallbackFonts::~WebFallbackFonts() {
    if (g_fonts == this) g_fonts = nullptr;
}

// Finds the last range starting at or before the character, then checks its end. With 0x370-0x3FF
// and 0x400-0x4FF, 0x3B1 lands in the first, while 0x500 lies past the second and gives -1. Only
// that one range is tested, so overlapping ranges could hide a match.
int WebFallbackFonts::FontOf(const std::vector<Range>& list, char32_t codepoint) const {
    auto it =
        std::upper_bound(list.begin(), list.end(), codepoint, [](char32_t c, const Range& r) { return c < r.first; });
    if (it == list.begin()) return -1;
    --it;
    return codepoint <= it->last ? it->font : -1;
}

FallbackFontSource::Font WebFallbackFonts::Find(char32_t codepoint, bool bold, bool, bool emoji) {
    int font = -1;
    if (emoji) {
        font = FontOf(emoji_, codepoint);
    } else {
        // Italic has no faces of its own among the fallback fonts (as on the desktop).
        if (bold) font = FontOf(bold_, codepoint);
        // A character without a bold face is drawn from the regular list.
        if (font < 0) font = FontOf(regular_, codepoint);
    }
    if (font < 0) return {};
    return Ask(font);
}

FallbackFontSource::Font WebFallbackFonts::Ask(int font) {
    File& file = files_[static_cast<std::size_t>(font)];
    switch (file.state) {
        case File::State::Ready:
            return {Font::State::Ready, file.path, file.index};
        case File::State::Fetching:
            return {Font::State::Pending, {}, 0};
        case File::State::Failed:
            return {Font::State::Pending, {}, 0};  // Poll lets it be asked for again
        case File::State::Unasked:
            // Marked before the fetch starts, so further requests for this font wait on the same
            // fetch.
            file.state = File::State::Fetching;
            vesk_web_fetch_font(font, file.url.c_str(), file.path.c_str());
            return {Font::State::Pending, {}, 0};
    }
    return {};
}

// Starts no fetch itself: it only puts the file back to Unasked, and the next Ask fetches it. A
// failure at 10000 ms is skipped at 39999 and released at 40000.
void WebFallbackFonts::Poll() {
    const double now = emscripten_get_now();
    for (File& file : files_) {
        if (file.state != File::State::Failed || now - file.failedAt < kRetryMs) continue;
        file.state = File::State::Unasked;
        ++generation_;  // the texts waiting for it are laid out again, which asks for it
    }
}

// Success raises the generation at once; a failure leaves it alone until Poll releases the file,
// since nothing new can be drawn before then.
void WebFallbackFonts::Arrived(int font, bool ok) {
    if (font < 0 || font >= static_cast<int>(files_.size())) return;
    File& file = files_[static_cast<std::size_t>(font)];
    if (ok) {
        file.state = File::State::Ready;
        ++generation_;
        log_.Info("Fallback font " + file.url + " fetched");
    } else {
        file.state = File::State::Failed;
        file.failedAt = emscripten_get_now();
        log_.Warning("Fallback font " + file.url + " could not be fetched: its characters show as boxes for now");
    }
}

}  // namespace vesk
