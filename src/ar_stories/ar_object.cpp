/*
 * Drives a story hotspot: Start looks up the scene's controller, the camera and the connection
 * icons, and each frame then resizes the hotspot and turns it with the camera. A tap reads the
 * node index from the object's name, tells the controller, refreshes the icons and plays the
 * unfolding or folding animation. The node index and the shown flag carry the state from one tap
 * to the next.
 */
#include "ar_stories/ar_object.h"

#include "ar_stories/connection.h"
#include "ar_stories/kg_scene_controller.h"
#include "platform/engine/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/services/services.h"

namespace vesk {
namespace {
void SetIconShown(SceneObject& icon, bool shown) {
    if (auto* s = icon.GetComponent<SpriteRenderer>()) s->setEnabled(shown);
    if (auto* c = icon.GetComponent<BoxCollider>()) c->setEnabled(shown);
}
}  // namespace

void ARObject::Start() {
    Scene& s = scene();
    if (SceneObject* indoor = s.Find("IndoorController")) {
        cont = indoor;
        indoorController = indoor->GetComponent<KGSceneController>();
    } else if (SceneObject* outdoor = s.Find("OutdoorController")) {
        cont = outdoor;
        outdoorController = outdoor->GetComponent<KGSceneController>();
        // Makes controller() answer with the outdoor one. If neither object is found, the flag
        // stays true and controller() gives null, which the tap code allows for.
        isInOrOut = false;
    }
    lookat_camera = s.Find("AR Camera");
    kg_connections.clear();
    if (gameObject().childCount() > 0) {
        SceneObject& holder = gameObject().GetChild(0);
        // The last child is left out: five children give four icons. Comparing i + 1 also copes
        // with a holder that has no children.
        for (std::size_t i = 0; i + 1 < holder.childCount(); ++i) kg_connections.push_back(&holder.GetChild(i));
    }
    for (SceneObject* icon : kg_connections) SetIconShown(*icon, false);
}

void ARObject::UpdateScale() {
    if (!lookat_camera) return;
    Vec3 f = lookat_camera->forward();
    f = glm::length(f) > 0.00001f ? glm::normalize(f) : Vec3(0);
    // Depth along the view direction, not straight-line distance, so moving sideways leaves the
    // size alone. A hotspot 4 units ahead gets the scale 0.025 * 4 = 0.1.
    distance = std::abs(glm::dot(f, gameObject().position()) - glm::dot(f, lookat_camera->position()));
    gameObject().localScale = Vec3(hotspotscale * distance);
}

void ARObject::FaceCamera() {
    if (!lookat_camera) return;
    // Copies the camera's orientation instead of aiming at its position, so hotspots at the
    // screen's edge stay parallel to the picture too.
    gameObject().setRotation(LookRotation(lookat_camera->forward(), lookat_camera->up()));
}

std::string ARObject::IconFor(const std::string& relationType) const {
    auto it = connectionTypeToResourcePath.find(relationType);
    return it == connectionTypeToResourcePath.end() ? std::string(kEmptyIcon) : kIconFolder + it->second;
}

void ARObject::ShowConnections() {
    KGSceneController* c = controller();
    KGNode* node = c ? c->NodeAt(nodeID) : nullptr;
    std::size_t n = 0;
    if (node) {
        // Bounded by the icons and the relation types as well: 6 neighbours, 4 icons and 3 types
        // show 3. A negative count becomes 0 before the cast to an unsigned type.
        n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, node->neighbour_count)), kg_connections.size());
        n = std::min(n, node->relation_type.size());
    }
    IResources* resources = engine().services().Get<IResources>();
    for (std::size_t i = 0; i < kg_connections.size(); ++i) {
        SceneObject& icon = *kg_connections[i];
        if (i >= n) {
            SetIconShown(icon, false);
            continue;
        }
        SetIconShown(icon, true);
        if (auto* sprite = icon.GetComponent<SpriteRenderer>(); sprite && resources)
            sprite->sprite = resources->LoadPicture(IconFor(node->relation_type[i]));
        if (auto* conn = icon.GetComponent<Connection>()) {
            // The icon's place in the list doubles as the index of the neighbour it stands for.
            conn->HotspotID = nodeID;
            conn->ConnectionID = static_cast<int>(i);
        }
    }
}

void ARObject::OnTap() {
    // Must come before ShowConnections, which looks the node up by nodeID.
    nodeID = KGSceneController::NodeIndexOfHotspot(gameObject().name());
    if (KGSceneController* c = controller()) c->click_hotspot(gameObject().name());
    ShowConnections();
    if (auto* animator = gameObject().GetComponent<Animator>())
        animator->Play(shownConnections ? "hide_kg_items" : "show_kg_items");
    shownConnections = !shownConnections;
}

}  // namespace vesk
