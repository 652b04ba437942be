#include "platform/gl/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <cstdlib>
#include <filesystem>


namespace vesk {
namespace {
const char* kFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
}  // namespace

FontFace::~FontFace() {
    if (hb_) hb_font_destroy(hb_);
    if (ft_) FT_Done_Face(ft_);
}

FontSet::FontSet() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

FontSet::~FontSet() {
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
}

const FontFace& FontSet::face(FontStyle style) const { return *faces_.at(static_cast<std::size_t>(faceIndex(style))); }

Result<std::unique_ptr<FontFace>> FontSet::LoadFace(const std::string& path) {
    auto f = std::unique_ptr<FontFace>(new FontFace());
    f->path_ = path;
    if (!library_ || FT_New_Face(library_, path.c_str(), 0, &f->ft_) != 0) {
        f->ft_ = nullptr;
        return Fail("cannot read font " + path);
    }
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    f->hb_ = hb_font_create(face);  // OpenType functions, scale = units per em (unhinted)
    hb_face_destroy(face);
    const FT_FaceRec_* ft = f->ft_;
    f->unitsPerEm_ = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
    const float em = static_cast<float>(f->unitsPerEm_);
    f->ascender_ = static_cast<float>(ft->ascender) / em;
    f->descender_ = static_cast<float>(-ft->descender) / em;
    f->lineHeight_ = static_cast<float>(ft->height) / em;
    if (f->lineHeight_ < f->ascender_ + f->descender_) f->lineHeight_ = f->ascender_ + f->descender_;
    if (ft->underline_thickness > 0) {
        f->underlinePosition_ = static_cast<float>(-ft->underline_position) / em;
        f->underlineThickness_ = static_cast<float>(ft->underline_thickness) / em;
    }
    return f;
}

Status FontSet::Load(const std::string& folder) {
    faces_.clear();
    auto regular = LoadFace(folder + "/" + kFiles[0]);
    if (!regular) return regular.status();
    faces_.push_back(std::move(*regular));
    for (int s = 1; s < 4; ++s) {
        std::string path = folder + "/" + kFiles[s];
        indexOf_[s] = 0;
        if (!std::filesystem::exists(path)) continue;
        if (auto f = LoadFace(path)) {
            faces_.push_back(std::move(*f));
            indexOf_[s] = static_cast<int>(faces_.size() - 1);
        }
    }
    return {};
}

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

}  // namespace vesk
