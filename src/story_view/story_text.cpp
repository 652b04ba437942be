/*
 * Takes a story's HTML through one chain, from runs to markup to label, so the runs and the label
 * cannot drift apart. For links, Awake makes the label a raycast target, and Click asks the label
 * which link lies under the finished touch and passes its address to the opener service.
 */
#include "story_view/story_text.h"

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/media/url_opener.h"
#include "platform/ui/ui_graphics.h"

namespace vesk {

std::vector<StyledRun> StoryTextRuns(std::string_view html) {
    RichTextOptions options;
    options.paragraphGap = true;
    options.linkAddresses = true;
    return ParseRichText(html, TextStyle{}, true, options);
}

std::string StoryTextMarkup(std::string_view html) {
    return RunsToMarkup(StoryTextRuns(html));
}

void ShowStoryText(Text& label, std::string_view html) {
    label.setText(StoryTextMarkup(html));
}

void OpenInDefaultHandler(Engine& engine, const std::string& url) {
    if (auto* opener = engine.services().Get<IUrlOpener>())
        opener->OpenURL(url);
    else
        engine.log().Warning("There is no default handler for links on this device");
}

void StoryTextLinks::Awake() {
    if (auto* label = gameObject().GetComponent<Text>()) label->raycastTarget = true;
}

void StoryTextLinks::Click() {
    auto* label = gameObject().GetComponent<Text>();
    if (!label) return;
    // The tap that clicks ends this frame: its point says which link it was on.
    for (const Touch& touch : engine().input().touches()) {
        if (touch.phase != TouchPhase::Ended) continue;
        const std::string link = label->LinkAt(touch.position);
        // A finished touch beside the links does not end the search; another one in the same frame
        // may be on a link.
        if (link.empty()) continue;
        OpenInDefaultHandler(engine(), link);
        // Two fingers lifted together open one link at most.
        return;
    }
}

}  // namespace vesk
