#include "platform/ui/ui_system.h"

#include "platform/engine/engine.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

UiSystem::UiSystem(Engine& engine) : eventSystem_(std::make_unique<EventSystem>(engine)) {
    // The phases live as long as the engine: the UI system is one of its
    // services and goes only when the engine does.
    engine.AddFramePhase(FramePhase::AfterStart, [this] {
        eventSystem_->ProcessTouches();
        eventSystem_->ProcessScrollsAndKeys();
    });
    engine.AddFramePhase(FramePhase::AfterLateUpdate, [this] { ProcessLayoutRebuilds(); });
}

UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Of(Engine& engine) {
    if (auto* ui = engine.services().Get<UiSystem>()) return *ui;
    return engine.services().Set<UiSystem>(std::make_unique<UiSystem>(engine));
}

void UiSystem::MarkForRebuild(RectTransform& rect) {
    rebuildQueue_.push_back({rect.lifetime(), &rect});
}

void UiSystem::ProcessLayoutRebuilds() {
    auto queue = std::move(rebuildQueue_);
    rebuildQueue_.clear();
    for (auto& r : queue)
        if (!r.token.expired()) LayoutRebuilder::ForceRebuildLayoutImmediate(*r.rect);
}

}  // namespace vesk
