#pragma once
// The one way every story view shows a story's text: its HTML as rich-text
// runs (bullets and numbers, bold headings, hidden <script> and <style>,
// links from <a href> and from bare web addresses, an empty line between
// paragraphs), handed to a label as the app's own markup, and a tap on a
// link opening it through the platform's URL opener.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/rich_text.h"
#include "platform/ui/ui_controls.h"

namespace vesk {

class Engine;
class Text;

// The runs a story's text shows (relative to the default style).
std::vector<StyledRun> StoryTextRuns(std::string_view html);
// The same as markup for a label: the label shows exactly these runs.
std::string StoryTextMarkup(std::string_view html);

// Sets `label` to the story text; the label must carry StoryTextLinks for
// its links to open.
void ShowStoryText(Text& label, std::string_view html);

// Opens an address in the system's default handler (browser, mail), or says
// in the log that the device has none.
void OpenInDefaultHandler(Engine& engine, const std::string& url);

// Put on a story text label (made a raycast target): a tap that ends on one
// of its links opens that link; a tap beside the links, or a drag that
// scrolls the text, opens nothing.
class StoryTextLinks : public Selectable {
public:
    void Click() override;

protected:
    void Awake() override;
};

}  // namespace vesk
