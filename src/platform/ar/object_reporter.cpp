#include "platform/ar/object_reporter.h"

#include "platform/ar/ar_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

namespace vesk {

void ObjectReporter::Start() {
    reported_ = true;
    engine().events().Emit("object",
                           "created " + gameObject().name() + " at " + FormatPosition(gameObject().position()));
}

void ObjectReporter::OnDestroy() {
    // A scene being unloaded is no longer the active one; its end is the next scene's event.
    if (engine().scenes().activeScene() != &scene()) return;
    // An object gone before its first frame was never seen: report both ends.
    if (!reported_) engine().events().Emit("object", "created " + gameObject().name());
    engine().events().Emit("object", "destroyed " + gameObject().name());
}

}  // namespace vesk
