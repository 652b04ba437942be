/*
 * Queues a single delayed call of init_camera when the component starts.
 */
#include "browsing/qo_look_at_camera.h"

namespace vesk {

void qo_look_at_camera::Start() {
    Invoke([this] { init_camera(); }, 0.1);
}

}  // namespace vesk
