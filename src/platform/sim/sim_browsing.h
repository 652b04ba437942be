#pragma once
// The simulated platform pieces of story browsing: the video player, the
// default link handler and the picture gallery, and their script commands.
namespace vesk {

class Engine;

// Installs SimVideoPlayerFactory, SimUrlOpener and SimGalleryPicker into the
// engine's services (as IVideoPlayerFactory, IUrlOpener, IGalleryPicker),
// and their script commands:
//   pick PATH    the next gallery pick returns PATH
//   pick cancel  the next gallery pick is cancelled
void InstallSimBrowsing(Engine& engine);

}  // namespace vesk
