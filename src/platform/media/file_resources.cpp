/*
 * Loads pictures from the resources folder under the app's assets path and keeps the decoded
 * textures in memory. Both loaders refuse paths that leave the folder, then look in the cache by
 * full path before they read from disk. They share that cache, so a picture loaded with its folder
 * is not decoded again when asked for by name. LoadPictureFile does the uncached reading and takes
 * any path.
 */
#include "platform/media/file_resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/engine/app_paths.h"
#include "platform/media/image_codec.h"

namespace vesk {
namespace fs = std::filesystem;

namespace {
constexpr std::uintmax_t kMaxPictureFile = 64ull * 1024 * 1024;

bool IsPictureExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// A resource path is relative and stays inside the resources folder.
bool IsSafeRelative(const std::string& path) {
    fs::path p(path);
    if (p.is_absolute()) return false;
    // Compared part by part, so "a..b" passes while "a/../b" is refused although it would stay
    // inside.
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}
}  // namespace

Result<TexturePtr> LoadPictureFile(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return Fail(ec.message());
    // Checked before the file is read into memory.
    if (size > kMaxPictureFile) return Fail("file too large");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves bytes empty, and the decoder reports that as an
    // error.
    auto decoded = DecodeImage(bytes);
    if (!decoded) return Fail(decoded.error());
    return MakeTexture(std::move(*decoded), fs::path(path).stem().string());
}

std::vector<TexturePtr> FileResources::LoadAllPictures(const std::string& folder) {
    std::vector<TexturePtr> out;
    if (!IsSafeRelative(folder)) return out;
    fs::path dir = fs::path(paths_.assetsPath()) / "resources" / folder;
    std::error_code ec;
    std::vector<fs::path> files;
    // A missing folder sets ec and gives an empty list; subfolders are not entered.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && IsPictureExtension(it->path())) files.push_back(it->path());
    // Directory order is unspecified. Sorting by path makes the result repeatable, with "10.png"
    // before "2.png".
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto key = f.string();
        auto cached = cache_.find(key);
        TexturePtr tex = cached != cache_.end() ? cached->second : LoadPictureFile(key).value_or(nullptr);
        // Pictures that fail to load are left out and not cached, so the next call tries them
        // again.
        if (!tex) continue;
        cache_[key] = tex;
        out.push_back(tex);
    }
    return out;
}

TexturePtr FileResources::LoadPicture(const std::string& path) {
    if (!IsSafeRelative(path)) return nullptr;
    fs::path base = fs::path(paths_.assetsPath()) / "resources" / path;
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        fs::path candidate = base;
        // Appends instead of replacing an extension: "v1.2" becomes "v1.2.png".
        candidate += ext;
        std::string key = candidate.string();
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        // A file that does not decode does not end the search; the next extension is tried.
        if (auto tex = LoadPictureFile(key).value_or(nullptr)) {
            cache_[key] = tex;
            return tex;
        }
    }
    return nullptr;
}

}  // namespace vesk
