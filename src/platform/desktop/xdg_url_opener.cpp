#include "platform/desktop/xdg_url_opener.h"

#include "platform/desktop/child_process.h"
#include "platform/engine/log.h"

namespace vesk {

void XdgUrlOpener::OpenValidatedURL(const std::string& url) {
    // "--" is not understood by xdg-open; the URL cannot start with '-' here anyway (it starts with http).
    auto child = ChildProcess::Start({program_, url}, false, {});
    if (!child) {
        log_.Warning("Couldn't open the link: " + child.error());
        return;
    }
    log_.Info("Opening link " + url);
    child->Detach();  // xdg-open may wait for the browser; it is reaped when it ends
}

}  // namespace vesk
