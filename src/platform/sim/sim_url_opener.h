#pragma once
// The simulated default handler: every link handed on is reported on the
// event bus as kind "open" with the URL.
#include <string>
#include <vector>

#include "platform/media/url_opener.h"

namespace vesk {

class EventBus;
class Log;

class SimUrlOpener : public IUrlOpener {
public:
    SimUrlOpener(EventBus& events, Log& log) : IUrlOpener(log), events_(events) {}
    const std::vector<std::string>& opened() const { return opened_; }

protected:
    void OpenValidatedURL(const std::string& url) override;

private:
    EventBus& events_;
    std::vector<std::string> opened_;
};

}  // namespace vesk
