#include "indoor/connection.h"

#include "indoor/kg_scene_controller.h"
#include "platform/scene.h"
#include "platform/scene_object.h"

namespace vesk {

void Connection::Start() {
    if (SceneObject* o = scene().Find("OutdoorController")) {
        cont = o;
        outdoor = o->GetComponent<KGSceneController>();
        inOrOut = false;
    } else if (SceneObject* i = scene().Find("IndoorController")) {
        cont = i;
        indoor = i->GetComponent<KGSceneController>();
    }
}

void Connection::OnTap() {
    KGSceneController* c = inOrOut ? indoor : outdoor;
    if (c) c->ClickConnections(HotspotID, ConnectionID);
}

}  // namespace vesk
