/*
 * Names gallery permissions and loads picture files as textures, shrunk when a size limit is
 * given.
 */
#include "platform/media/gallery_picker.h"

#include "platform/media/file_resources.h"
#include "platform/media/image_codec.h"

namespace vesk {

const char* GalleryPermissionName(GalleryPermission permission) {
    switch (permission) {
        case GalleryPermission::Denied:
            return "Denied";
        case GalleryPermission::Granted:
            return "Granted";
        case GalleryPermission::ShouldAsk:
            return "ShouldAsk";
    }
    return "Denied";
}

// The three flags have no effect here, and the reason for a failure is dropped in favour of null.
TexturePtr IGalleryPicker::LoadImageAtPath(const std::string& path, int maxSize, bool, bool, bool) {
    return LoadPictureScaled(path, maxSize).value_or(nullptr);
}

Result<TexturePtr> LoadPictureScaled(const std::string& path, int maxSize) {
    auto file = LoadPictureFile(path);
    if (!file) return file;
    TexturePtr loaded = *file;
    // With a limit of 1000, a 4000 x 3000 picture becomes 1000 x 750; one that already fits is
    // returned without making a new texture.
    if (maxSize <= 0 || (loaded->width() <= maxSize && loaded->height() <= maxSize)) return loaded;
    return MakeTexture(ScaleToFit(loaded->image, maxSize), loaded->name);
}

}  // namespace vesk
