#pragma once
// The developer panel of the story client: each button runs one client
// operation with fixed or typed-in arguments and logs the answer; the panel's
// answer view (when the scene has one) shows the same line, masked as logged.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/result.h"

namespace vesk {

class InputField;
class ScrollRect;
class StrapiAPI;
class Text;

class ButtonsAPI : public Component {
public:
    // Found by name when the scene starts.
    InputField* node_input = nullptr;    // "nodeId"
    InputField* anchor_input = nullptr;  // "anchorId"
    InputField* lati_input = nullptr;    // "latitude"
    InputField* longi_input = nullptr;   // "longitude"
    InputField* radius_input = nullptr;  // "radius"
    StrapiAPI* strapiAPI = nullptr;      // set in the scene
    // The last answer's line on screen, in a scrolling view (both optional).
    Text* answerText = nullptr;
    ScrollRect* answerScroll = nullptr;
    // Longer answers are cut on screen (the log keeps them whole).
    static constexpr std::size_t kMaxShownAnswer = 16 * 1024;

    void BtnGetAllStories();
    void BtnGetAllStoriesByTag();
    void BtnGetStorieConnection();
    void BtnGetStoriesByLocation();
    void SetStory();
    void BtnCreateStory();

    // Puts a logged line into the answer view.
    void ShowAnswer(const std::string& line);
    // Logs "prefix" + the answer (the prefix alone after a final failure) and shows it.
    std::function<void(Result<std::string>)> LogAnswer(std::string prefix);

protected:
    void Start() override;
};

}  // namespace vesk
