#pragma once
// Showing a picture of the story server in a picture element.
#include <optional>
#include <string>

namespace vesk {

class StrapiAPI;
class UIImage;

// Empties `element` and downloads the picture at the server-relative `path`
// into it, keeping its aspect ratio. Without a path (or a client) nothing is
// fetched and the element is left as a failed download leaves it: no picture,
// height 0.
void ShowServerPicture(StrapiAPI* api, UIImage* element, const std::optional<std::string>& path);

}  // namespace vesk
