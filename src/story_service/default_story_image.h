#pragma once
// The cover picture uploaded when a story is created without one.
#include "platform/engine/image.h"

namespace vesk {

// A 512 x 384 picture in the app's colours, drawn in code so that every
// scene with a story client can set it without a packaged file.
TexturePtr DefaultStoryImage();

}  // namespace vesk
