#pragma once
// The app's typeface: one TrueType family (DejaVu Sans, shipped by Debian)
// in four styles, shaped with HarfBuzz in design units and rasterised with
// FreeType. Layout works in font-independent units (em fractions), so the
// same text measures the same at every window size.
#include <memory>
#include <string>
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

private:
    friend class FontSet;
    FontFace() = default;
    std::string path_;
    FT_FaceRec_* ft_ = nullptr;
    hb_font_t* hb_ = nullptr;
    float ascender_ = 0.8f, descender_ = 0.2f, lineHeight_ = 1.2f;
    float underlinePosition_ = 0.1f, underlineThickness_ = 0.05f;
    int unitsPerEm_ = 1000;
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
    FT_LibraryRec_* library() const { return library_; }

private:
    Result<std::unique_ptr<FontFace>> LoadFace(const std::string& path);
    FT_LibraryRec_* library_ = nullptr;
    std::vector<std::unique_ptr<FontFace>> faces_;
    int indexOf_[4] = {0, 0, 0, 0};
};

}  // namespace vesk
