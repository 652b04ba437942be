#pragma once
// Observable events of the running app, one (kind, text) pair each: a scene
// was loaded, a vibration, a permission request, a snackbar text, … The
// headless runner prints them as "T [kind] text"; tests record them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class EventBus {
public:
    using Listener = std::function<void(std::string_view kind, std::string_view text)>;
    int Subscribe(Listener fn);
    void Unsubscribe(int id);
    void Emit(std::string_view kind, std::string_view text);

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace vesk
