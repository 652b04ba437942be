#pragma once
// The simulated phone's screen: it holds whatever orientation and frame rate
// the app asks for and reports each change as a "display" event line; the
// frame loop of the headless runner keeps its own fixed step.
#include "platform/services/display.h"

namespace vesk {

class SimDisplay final : public RecordedDisplay {
public:
    using RecordedDisplay::RecordedDisplay;
};

}  // namespace vesk
