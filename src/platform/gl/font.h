#pragma once
// The app's typeface: one TrueType family (DejaVu Sans, shipped by Debian)
// in four styles, shaped with HarfBuzz in design units and rasterised with
// FreeType. Layout works in font-independent units (em fractions), so the
// same text measures the same at every window size.
//
// A character the family has no glyph for is drawn with the first installed
// font that has one, found through fontconfig (Debian's Noto fonts: CJK,
// Arabic, Hebrew and the other scripts, and the colour emoji font), or,
// where there is no font catalogue (the browser), asked of a
// FallbackFontSource. Fallback faces are loaded once, when a text first
// needs them.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/result.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace vesk {

enum class FontStyle { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

inline FontStyle StyleOf(bool bold, bool italic) {
    return static_cast<FontStyle>((bold ? 1 : 0) + (italic ? 2 : 0));
}

class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    hb_font_t* hb() const { return hb_; }
    FT_FaceRec_* ft() const { return ft_; }
    const std::string& path() const { return path_; }
    // Vertical metrics as fractions of the em.
    float ascender() const { return ascender_; }
    float descender() const { return descender_; }  // positive, below the baseline
    float lineHeight() const { return lineHeight_; }
    float underlinePosition() const { return underlinePosition_; }  // below the baseline, positive
    float underlineThickness() const { return underlineThickness_; }
    int unitsPerEm() const { return unitsPerEm_; }
    // A colour font (emoji): its glyphs are pictures, drawn untinted.
    bool color() const { return color_; }
    // Bitmap-only faces (the emoji font) have fixed sizes: the pixel size of
    // the strike that is rendered and then scaled; 0 for an outline face.
    int strikePixels() const { return strikePixels_; }
    bool HasGlyph(char32_t codepoint) const;

private:
    friend class FontSet;
    FontFace() = default;
    std::string path_;
    int index_ = 0;
    bool color_ = false;
    int strikePixels_ = 0;
    FT_FaceRec_* ft_ = nullptr;
    hb_font_t* hb_ = nullptr;
    float ascender_ = 0.8f, descender_ = 0.2f, lineHeight_ = 1.2f;
    float underlinePosition_ = 0.1f, underlineThickness_ = 0.05f;
    int unitsPerEm_ = 1000;
};

// Fallback fonts from elsewhere than the machine's font catalogue (the
// browser build's list of the same fonts, fetched when first needed).
class FallbackFontSource {
public:
    struct Font {
        enum class State { None, Ready, Pending };
        State state = State::None;
        std::string path;  // Ready: the file to load
        int index = 0;     // the face in a collection file
    };
    virtual ~FallbackFontSource() = default;
    // The font that draws `codepoint` in the given style: Ready with its file,
    // Pending while that file is still on its way (ask again later), None
    // when no font of the source has the character.
    virtual Font Find(char32_t codepoint, bool bold, bool italic, bool emoji) = 0;
    // Grows by one each time a Pending font arrives (texts laid out with the
    // family's empty box in its place are laid out again).
    virtual unsigned generation() const = 0;
};

class FontSet {
public:
    FontSet();
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Loads the family's four files from the first folder that has the regular
    // one: $VESK_FONT_DIR, <assets>/fonts, /usr/share/fonts/truetype/dejavu.
    // A missing style falls back to the regular face. Fails when no regular
    // face could be loaded.
    Status LoadDefault(const std::string& assetsPath);
    Status Load(const std::string& folder);

    bool loaded() const { return !faces_.empty(); }
    const FontFace& face(FontStyle style) const;
    int faceIndex(FontStyle style) const { return indexOf_[static_cast<int>(style)]; }
    const FontFace& faceAt(int index) const { return *faces_.at(static_cast<std::size_t>(index)); }
    int faceCount() const { return static_cast<int>(faces_.size()); }
    FT_LibraryRec_* library() const { return library_; }

    // The face that draws `codepoint` in `style`: the family's own when it
    // has the glyph, else an installed font that has one (the emoji font
    // first for a character shown as emoji), else the family's own face
    // (its empty-box glyph). `emoji`: the character is shown as emoji (an
    // emoji character, or one followed by the emoji variation selector).
    int FaceFor(char32_t codepoint, FontStyle style, bool emoji) const;
    // Off: only the family's own faces (tests of the family's metrics).
    void SetFallbackEnabled(bool enabled) { fallbackEnabled_ = enabled; }
    // Fallback fonts from `source` instead of the font catalogue (not owned;
    // nullptr: the catalogue again).
    void SetFallbackSource(FallbackFontSource* source) {
        source_ = source;
        fallbackOf_.clear();
    }
    // Changes when a fallback font that was on its way has arrived: layouts
    // made before may show an empty box where it now has a glyph.
    unsigned generation() const { return source_ ? source_->generation() : 0; }

    // Characters shown as emoji by default (pictographs, regional indicators).
    static bool IsEmojiPresentation(char32_t codepoint);

private:
    Result<std::unique_ptr<FontFace>> LoadFace(const std::string& path, int index = 0);
    int FallbackFace(char32_t codepoint, bool bold, bool italic, bool emoji) const;
    int LoadedFace(const std::string& path, int index) const;
    static constexpr int kPending = -2;  // FallbackFace: the font is on its way
    FT_LibraryRec_* library_ = nullptr;
    // Fallback faces are added while texts are laid out: the list only grows,
    // so a face's index and reference stay valid.
    mutable std::vector<std::unique_ptr<FontFace>> faces_;
    int indexOf_[4] = {0, 0, 0, 0};
    bool fallbackEnabled_ = true;
    FallbackFontSource* source_ = nullptr;
    // (codepoint, style bits) -> face index; -1: no installed font has it
    // (an answer of kPending is not kept).
    mutable std::map<std::pair<char32_t, int>, int> fallbackOf_;
    mutable std::map<std::pair<std::string, int>, int> faceOfFile_;  // loaded fallback files (path, index)
};

}  // namespace vesk
