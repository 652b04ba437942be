#pragma once
// The developer panel of the story client: each button runs one client
// operation with fixed or typed-in arguments and logs the answer.
#include "platform/engine/component.h"

namespace vesk {

class InputField;
class StrapiAPI;

class ButtonsAPI : public Component {
public:
    // Found by name when the scene starts.
    InputField* node_input = nullptr;    // "nodeId"
    InputField* anchor_input = nullptr;  // "anchorId"
    InputField* lati_input = nullptr;    // "latitude"
    InputField* longi_input = nullptr;   // "longitude"
    InputField* radius_input = nullptr;  // "radius"
    StrapiAPI* strapiAPI = nullptr;      // set in the scene

    void BtnGetAllStories();
    void BtnGetAllStoriesByTag();
    void BtnGetStorieConnection();
    void BtnGetStoriesByLocation();
    void SetStory();
    void BtnCreateStory();

protected:
    void Start() override;
};

}  // namespace vesk
