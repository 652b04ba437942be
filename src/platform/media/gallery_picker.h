#pragma once
// The phone's picture gallery: the user picks one picture, the app gets its
// file path and loads it as a texture of limited size.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/image.h"
#include "platform/engine/result.h"

namespace vesk {

enum class GalleryPermission { Denied = 0, Granted = 1, ShouldAsk = 2 };

// "Denied", "Granted", "ShouldAsk".
const char* GalleryPermissionName(GalleryPermission permission);

class IGalleryPicker {
public:
    // The picked file's path, or nothing when the user cancelled (or access was denied).
    using PickCallback = std::function<void(std::optional<std::string> path)>;

    virtual ~IGalleryPicker() = default;

    // Asks the user for one picture. `title` heads the picker (may be empty);
    // `mime` filters the offered files ("image/*"). Returns the permission
    // result at once; the callback runs later, once, on the frame loop (never
    // inside this call).
    virtual GalleryPermission GetImageFromGallery(PickCallback callback, const std::string& title,
                                                  const std::string& mime) = 0;

    // Reads a picture file into a texture whose larger side is scaled down to
    // maxSize (<= 0: any size), keeping the aspect ratio. Null when the file
    // cannot be read or decoded. Textures here are always readable (their
    // pixels stay in memory, so they can be encoded for an upload); mipmaps
    // and the colour space are hints for a renderer.
    virtual TexturePtr LoadImageAtPath(const std::string& path, int maxSize, bool markTextureNonReadable,
                                       bool generateMipmaps, bool linearColorSpace);
};

// The loading step every platform shares: decode, then scale with a
// resampling filter; the error says why the file is no picture.
Result<TexturePtr> LoadPictureScaled(const std::string& path, int maxSize);

}  // namespace vesk
