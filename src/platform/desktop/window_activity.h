#pragma once
// The host activity on the desktop: "move the task to the back" minimises
// the window (the app keeps running, as on the phone) and reports it as the
// simulated phone does (event "background").
#include "platform/services/services.h"

struct SDL_Window;

namespace vesk {

class EventBus;

class WindowActivity : public IActivity {
public:
    WindowActivity(EventBus& events, SDL_Window* window) : events_(events), window_(window) {}
    bool moveTaskToBack(bool nonRoot) override;

private:
    EventBus& events_;
    SDL_Window* window_;
};

}  // namespace vesk
