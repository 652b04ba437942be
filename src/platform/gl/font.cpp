/*
 * Opens font files twice, with FreeType for the glyphs and HarfBuzz for shaping, and decides which
 * face draws a character. Load puts the regular face at index 0 and the other styles it finds
 * after it. FaceFor tries the style's face, then the regular one, then a fallback from source_ or
 * fontconfig. Fallback faces are appended to the same faces_ list during lookups, even from const
 * methods. The indices kept in fallbackOf_ and faceOfFile_ hold because faces are only appended
 * until Load clears everything together.
 */
#include "platform/gl/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#if VESK_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <hb.h>

#include <cstdlib>
#include <filesystem>

namespace vesk {
namespace {
// Indexed by style. The first file is required; Load does without the others.
const char* kFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                         "DejaVuSans-BoldOblique.ttf"};
}  // namespace

// Either handle may be null, because LoadFace also drops faces it could not finish.
FontFace::~FontFace() {
    if (hb_) hb_font_destroy(hb_);
    if (ft_) FT_Done_Face(ft_);
}

// A failure is not reported here: library_ stays null and every LoadFace then fails with a
// message.
FontSet::FontSet() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

FontSet::~FontSet() {
    // The faces have to go first: FT_Done_FreeType frees the faces of its library, and
    // FT_Done_Face would then run on freed memory.
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
}

// With no face loaded, at() throws.
const FontFace& FontSet::face(FontStyle style) const {
    return *faces_.at(static_cast<std::size_t>(faceIndex(style)));
}

// FreeType gives index 0 for a character the font does not map.
bool FontFace::HasGlyph(char32_t codepoint) const {
    return ft_ && FT_Get_Char_Index(ft_, codepoint) != 0;
}

// `index` picks the face within a collection file; it is 0 for a file with a single face.
Result<std::unique_ptr<FontFace>> FontSet::LoadFace(const std::string& path, int index) {
    auto f = std::unique_ptr<FontFace>(new FontFace());
    f->path_ = path;
    f->index_ = index;
    if (!library_ || FT_New_Face(library_, path.c_str(), index, &f->ft_) != 0) {
        f->ft_ = nullptr;
        return Fail("cannot read font " + path);
    }
    f->color_ = FT_HAS_COLOR(f->ft_);
    if (!FT_IS_SCALABLE(f->ft_) && f->ft_->num_fixed_sizes > 0) {
        // A bitmap font: the largest strike is rendered and scaled down.
        int best = 0;
        // y_ppem is in 1/64 pixel, which makes no difference to the comparison.
        for (int i = 1; i < f->ft_->num_fixed_sizes; ++i)
            if (f->ft_->available_sizes[i].y_ppem > f->ft_->available_sizes[best].y_ppem) best = i;
        if (FT_Select_Size(f->ft_, best) != 0) return Fail("cannot select a size of font " + path);
        // Rounds 1/64 pixels to whole ones: 7000 is 109.4 pixels and gives (7000 + 32) / 64 = 109.
        f->strikePixels_ = static_cast<int>((f->ft_->available_sizes[best].y_ppem + 32) / 64);
    }
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
    // The face holds its own reference to the blob, and the font one to the face, so both are let
    // go here as soon as they are passed on.
    hb_blob_destroy(blob);
    f->hb_ = hb_font_create(face);  // OpenType functions, scale = units per em (unhinted)
    hb_face_destroy(face);
    const FT_FaceRec_* ft = f->ft_;
    // HarfBuzz shapes in the font's design units; a bitmap-only face (the
    // emoji font) reports none to FreeType, so they are asked of HarfBuzz.
    const unsigned hbUpem = hb_face_get_upem(hb_font_get_face(f->hb_));
    // Ends at 1000 when neither library knows the size, so the divisions below never divide by
    // zero.
    f->unitsPerEm_ = ft->units_per_EM > 0 ? ft->units_per_EM : hbUpem > 0 ? static_cast<int>(hbUpem) : 1000;
    const float em = static_cast<float>(f->unitsPerEm_);
    f->ascender_ = static_cast<float>(ft->ascender) / em;
    // FreeType counts the descender negative below the baseline; here it is a positive distance.
    // With 2048 units per em, -512 becomes 0.25.
    f->descender_ = static_cast<float>(-ft->descender) / em;
    f->lineHeight_ = static_cast<float>(ft->height) / em;
    // Raises a line height that is smaller than the glyphs' extent, so that lines do not overlap.
    if (f->lineHeight_ < f->ascender_ + f->descender_) f->lineHeight_ = f->ascender_ + f->descender_;
    // A font without underline metrics keeps the values the face started with.
    if (ft->underline_thickness > 0) {
        f->underlinePosition_ = static_cast<float>(-ft->underline_position) / em;
        f->underlineThickness_ = static_cast<float>(ft->underline_thickness) / em;
    }
    return f;
}

// Destroys all faces, fallbacks included, so references from face() do not survive it. If the
// regular face cannot be read, the set stays empty.
Status FontSet::Load(const std::string& folder) {
    faces_.clear();
    fallbackOf_.clear();
    faceOfFile_.clear();
    auto regular = LoadFace(folder + "/" + kFiles[0]);
    if (!regular) return regular.status();
    faces_.push_back(std::move(*regular));
    for (int s = 1; s < 4; ++s) {
        std::string path = folder + "/" + kFiles[s];
        // A missing or unreadable style is drawn with the regular face. The index need not equal
        // s: without the bold file, the oblique one gets index 1.
        indexOf_[s] = 0;
        if (!std::filesystem::exists(path)) continue;
        if (auto f = LoadFace(path)) {
            faces_.push_back(std::move(*f));
            indexOf_[s] = static_cast<int>(faces_.size() - 1);
        }
    }
    return {};
}

// Tries the folders in order of preference and stops at the first that loads. One whose regular
// file exists but cannot be read does not end the search; its error is returned if no later folder
// loads.
Status FontSet::LoadDefault(const std::string& assetsPath) {
    std::vector<std::string> folders;
    if (const char* env = std::getenv("VESK_FONT_DIR"); env && *env) folders.emplace_back(env);
    if (!assetsPath.empty()) folders.push_back(assetsPath + "/fonts");
    folders.emplace_back("/usr/share/fonts/truetype/dejavu");
    Status last = Fail(std::string("no ") + kFiles[0] + " found (install fonts-dejavu-core)");
    for (auto& folder : folders) {
        if (!std::filesystem::exists(folder + "/" + kFiles[0])) continue;
        last = Load(folder);
        if (last) return last;
    }
    return last;
}

// Between 0x2600 and 0x27BF most characters are plain symbols, so that block is listed one by one:
// 0x2615 counts, 0x2602 does not.
bool FontSet::IsEmojiPresentation(char32_t c) {
    return (c >= 0x1F1E6 && c <= 0x1F1FF) ||  // regional indicators (flags)
           (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F680 && c <= 0x1F6FF) || (c >= 0x1F900 && c <= 0x1FAFF) ||
           (c >= 0x2600 && c <= 0x27BF &&
            (c == 0x2614 || c == 0x2615 || (c >= 0x2648 && c <= 0x2653) || c == 0x26A1 || c == 0x26BD || c == 0x26BE ||
             c == 0x26C4 || c == 0x26C5 || c == 0x26D4 || c == 0x26EA || c == 0x26F2 || c == 0x26F3 || c == 0x26F5 ||
             c == 0x26FA || c == 0x26FD || c == 0x2705 || c == 0x2728 || c == 0x274C || c == 0x2753 || c == 0x2757 ||
             c == 0x2764 || c == 0x27A1)) ||
           c == 0x2B50 || c == 0x2B55 || c == 0x231A || c == 0x231B || c == 0x23F0 || c == 0x23F3;
}

int FontSet::FaceFor(char32_t codepoint, FontStyle style, bool emoji) const {
    const int own = faceIndex(style);
    if (faces_.empty()) return 0;
    // An emoji skips the family's own glyphs at first, so that a colour font gets the chance to
    // draw it.
    if (!emoji && faces_[static_cast<std::size_t>(own)]->HasGlyph(codepoint)) return own;
    if (!emoji && faces_[0]->HasGlyph(codepoint)) return 0;  // the style lacks it, the regular face has it
    if (!fallbackEnabled_ || codepoint < 0x20) return own;
    // The emoji flag sits above the style's two bits, so the same character is cached separately
    // as text and as emoji.
    const int bits = static_cast<int>(style) | (emoji ? 4 : 0);
    auto key = std::make_pair(codepoint, bits);
    auto it = fallbackOf_.find(key);
    if (it == fallbackOf_.end()) {
        const bool bold = style == FontStyle::Bold || style == FontStyle::BoldItalic;
        const bool italic = style == FontStyle::Italic || style == FontStyle::BoldItalic;
        int found = FallbackFace(codepoint, bold, italic, emoji);
        // An emoji the emoji font lacks may still be in the family (a plain symbol).
        if (found == -1 && emoji && faces_[static_cast<std::size_t>(own)]->HasGlyph(codepoint)) found = own;
        // The last try for an emoji is an ordinary font that has the character.
        if (found == -1 && emoji) found = FallbackFace(codepoint, bold, italic, false);
        // Returns before the cache is written, so the next lookup asks again.
        if (found == kPending) return own;  // the family's box until the font arrives
        // A failed search is stored too, so a character no font has is searched for only once per
        // style.
        it = fallbackOf_.emplace(key, found).first;
    }
    return it->second >= 0 ? it->second : own;
}

// Each file and index is opened once, and a failure is remembered as -1. Growing faces_ moves only
// the pointers, so FontFace references already handed out stay valid.
int FontSet::LoadedFace(const std::string& path, int index) const {
    auto key = std::make_pair(path, index);
    if (auto it = faceOfFile_.find(key); it != faceOfFile_.end()) return it->second;
    int result = -1;
    if (auto face = const_cast<FontSet*>(this)->LoadFace(path, index)) {
        faces_.push_back(std::move(*face));
        result = static_cast<int>(faces_.size() - 1);
    }
    faceOfFile_.emplace(key, result);
    return result;
}

// Gives an index into faces_, -1 for no face, or kPending while the source is still fetching one.
// A source, when set, decides alone: fontconfig is not asked after it.
int FontSet::FallbackFace(char32_t codepoint, bool bold, bool italic, bool emoji) const {
    if (source_) {
        const FallbackFontSource::Font font = source_->Find(codepoint, bold, italic, emoji);
        if (font.state == FallbackFontSource::Font::State::Pending) return kPending;
        if (font.state == FallbackFontSource::Font::State::None) return -1;
        const int face = LoadedFace(font.path, font.index);
        return face >= 0 && faces_[static_cast<std::size_t>(face)]->HasGlyph(codepoint) ? face : -1;
    }
#if !VESK_HAVE_FONTCONFIG
    // No font catalogue to ask (the browser build without its list): the packaged faces only.
    (void)codepoint, (void)bold, (void)italic, (void)emoji;
    return -1;
#else
    FcConfig* config = FcConfigGetCurrent();
    if (!config && !FcInit()) return -1;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(emoji ? "emoji" : "sans-serif"));
    if (emoji) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, static_cast<FcChar32>(codepoint));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // The pattern keeps its own hold on the set, so this one can go.
    FcCharSetDestroy(wanted);
    // FcFontSort expects a pattern that has been through both substitutions.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    int found = -1;
    for (int i = 0; sorted && i < sorted->nfont && found < 0; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* charset = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        // The sorting ranks fonts by closeness and does not promise the character, so each one's
        // coverage is checked.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, static_cast<FcChar32>(codepoint)))
            continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        // `index` stays 0 when the pattern has none.
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        const int face = LoadedFace(reinterpret_cast<const char*>(file), index);
        // Asks FreeType as well, since it is the opened face that has to supply the glyph.
        if (face >= 0 && faces_[static_cast<std::size_t>(face)]->HasGlyph(codepoint)) found = face;
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return found;
#endif
}

}  // namespace vesk
