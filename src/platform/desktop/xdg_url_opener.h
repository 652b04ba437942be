#pragma once
// Opens web links with the desktop's default handler: `xdg-open URL`, started
// directly (no shell) and not waited for. Only http and https links get here
// (IUrlOpener checks); each one is logged.
#include <string>

#include "platform/media/url_opener.h"

namespace vesk {

class Log;

class XdgUrlOpener : public IUrlOpener {
public:
    explicit XdgUrlOpener(Log& log, std::string program = "xdg-open") : IUrlOpener(log), program_(std::move(program)) {}

protected:
    void OpenValidatedURL(const std::string& url) override;

private:
    std::string program_;
};

}  // namespace vesk
