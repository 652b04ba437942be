// Every label of every scene reads at a contrast ratio of at least 4.5:1
// (WCAG AA) against what is drawn under it: its own colour, its link colour
// (the web addresses of a story text) and any colour run its text sets.
//
// The background of a label is found as the renderer paints it: the
// coloured images drawn before the label (scene order) that cover the
// label's points, composited in order. A picture, the camera image or the 3D
// scene under the UI is unknown content: it counts as both black and white,
// so a label over it needs a backdrop of its own. Hidden panels are opened
// for the labels they hold; inactive controls (drawn dimmed) are left out,
// as WCAG leaves them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "ar_stories/kg_scene_controller.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "story_list/story_scene.h"
#include "support/test_app.h"

namespace vesk {
namespace {

float Linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float Luminance(Vec3 c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}
float Contrast(Vec3 a, Vec3 b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
Vec3 Over(Vec4 top, Vec3 under) {
    return Vec3(top) * top.a + under * (1 - top.a);
}

TEST(Contrast, TheFormulaMatchesKnownPairs) {
    EXPECT_NEAR(Contrast({1, 1, 1}, {0, 0, 0}), 21.0f, 0.01f);
    EXPECT_NEAR(Contrast({0, 0, 1}, {1, 1, 1}), 8.59f, 0.01f);
    EXPECT_NEAR(Contrast({0.4627f, 0.4627f, 0.4627f}, {1, 1, 1}), 4.54f, 0.01f);  // #767676, the AA limit grey
}

bool InsideSelectable(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->GetComponent<Selectable>()) return true;
    return false;
}

struct Finding {
    std::string where;
    float ratio;
};

// The lowest contrast of `colour` over the backgrounds at a few points of the label.
float WorstContrast(const std::vector<SceneObject*>& order, const SceneObject& label, Vec4 colour) {
    const Rect r = label.GetComponent<RectTransform>()->WorldRect();
    const Vec2 points[] = {
        r.center(), {r.x + r.width * 0.1f, r.y + r.height * 0.5f}, {r.x + r.width * 0.9f, r.y + r.height * 0.5f}};
    float worst = 21;
    for (Vec2 p : points) {
        // Unknown content under everything: both extremes.
        Vec3 onBlack{0}, onWhite{1};
        for (SceneObject* o : order) {
            if (o == &label) break;
            if (!o->activeInHierarchy()) continue;
            auto* rect = o->GetComponent<RectTransform>();
            if (!rect || !rect->WorldRect().Contains(p)) continue;
            if (auto* image = o->GetComponent<UIImage>(); image && image->enabled()) {
                if (image->sprite) {
                    onBlack = Vec3(0);  // a picture: unknown again
                    onWhite = Vec3(1);
                } else if (image->color.a > 0) {
                    onBlack = Over(image->color, onBlack);
                    onWhite = Over(image->color, onWhite);
                }
            } else if (auto* raw = o->GetComponent<RawImage>(); raw && raw->enabled() && raw->color.a > 0) {
                onBlack = Vec3(0);
                onWhite = Vec3(1);
            }
        }
        worst = std::min({worst, Contrast(Over(colour, onBlack), onBlack), Contrast(Over(colour, onWhite), onWhite)});
    }
    return worst;
}

// The hidden objects that must be shown for `label` to show, outermost first.
std::vector<SceneObject*> HiddenChain(SceneObject& label) {
    std::vector<SceneObject*> chain;
    for (SceneObject* p = &label; p; p = p->parent())
        if (!p->activeSelf()) chain.insert(chain.begin(), p);
    return chain;
}

void CheckLabel(const std::vector<SceneObject*>& order, SceneObject& o, std::vector<Finding>& found) {
    Text* text = o.GetComponent<Text>();
    if (auto* control = o.parent() ? o.parent()->GetComponent<Selectable>() : nullptr;
        control && !control->interactable)
        return;
    std::vector<std::pair<std::string, Vec4>> colours{{"text", text->color}};
    // Web addresses appear in story texts, not in the captions of controls.
    if (text->richText && !InsideSelectable(o)) colours.emplace_back("link", text->linkColor);
    for (const StyledRun& run : ParseRichText(text->text(), TextStyle{}, text->richText))
        if (run.style.hasColor && run.style.color != kMarkupLinkColor) colours.emplace_back("run", run.style.color);
    for (const auto& [kind, colour] : colours) {
        const float ratio = WorstContrast(order, o, colour);
        if (ratio < 4.5f) found.push_back({o.name() + " (" + kind + ")", ratio});
    }
}

// Every label, each in the state that shows it: hidden panels are opened
// (and laid out for a frame) for the labels they hold.
std::vector<Finding> LowContrastLabels(test::TestApp& app) {
    std::vector<SceneObject*> order;
    app.scene().ForEachObject([&](SceneObject& o, int) { order.push_back(&o); }, false);
    std::vector<std::pair<std::vector<SceneObject*>, std::vector<SceneObject*>>> groups;  // (hidden chain, labels)
    for (SceneObject* o : order) {
        if (!o->GetComponent<Text>() || !o->GetComponent<RectTransform>()) continue;
        std::vector<SceneObject*> chain = HiddenChain(*o);
        auto g = std::find_if(groups.begin(), groups.end(), [&](auto& entry) { return entry.first == chain; });
        if (g == groups.end())
            groups.push_back({chain, {o}});
        else
            g->second.push_back(o);
    }
    std::vector<Finding> found;
    for (auto& [chain, labels] : groups) {
        // Labels filled later (a story's text, a status) are judged with a text in them.
        for (SceneObject* label : labels)
            if (Text* t = label->GetComponent<Text>(); t->text().empty()) t->setText("Sample text");
        for (SceneObject* hidden : chain) hidden->SetActive(true);
        app.Frames(1);
        // A view that shows its panels only in some states hides them again
        // during the frame: they are judged as they look when shown.
        for (SceneObject* hidden : chain) hidden->SetActive(true);
        for (SceneObject* label : labels) CheckLabel(order, *label, found);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->SetActive(false);
    }
    return found;
}

TEST(TextContrast, EveryLabelOfEverySceneReadsAtAALevel) {
    test::TestApp app;
    app.RegisterAppScenes();
    std::size_t scenes = 0;
    for (const std::string& name : app.engine().scenes().Names()) {
        SCOPED_TRACE(name);
        app.Load(name);
        app.Frames(3);
        // The rows a scene fills from its templates once data arrives.
        if (SceneObject* list = app.scene().FindIncludingInactive("contentList"))
            app.scene().Instantiate(BuildStoryListItem, list);
        if (auto* kg = app.scene().FindObjectOfType<KGSceneController>();
            kg && kg->NodesToggleGroup && kg->nodeToggleTemplate)
            app.scene().Instantiate(kg->nodeToggleTemplate, kg->NodesToggleGroup);
        app.Frames(1);
        std::ostringstream report;
        for (const Finding& f : LowContrastLabels(app)) report << "\n  " << f.where << ": " << f.ratio << ":1";
        EXPECT_TRUE(report.str().empty()) << "labels below 4.5:1 in " << name << report.str();
        ++scenes;
    }
    EXPECT_GE(scenes, 5u);
}

}  // namespace
}  // namespace vesk
