/*
 * Ties a waiting routine to HttpClient: OnSuspend starts the request, the client's callback stores
 * the response and signals, and the pump added by InstallHttp polls the client.
 */
#include "platform/net/http_awaitable.h"

#include "platform/engine/engine.h"

namespace vesk {

void HttpAwaiter::OnSuspend() {
    if (!client_)
        if (Engine* e = engine()) client_ = e->services().Get<HttpClient>();
    if (!client_) {
        HttpResponse r;
        r.error = "No network client";
        response_ = std::move(r);
        Signal();
        return;
    }
    id_ = client_->Start(std::move(request_), [this](HttpResponse&& r) {
        // Zeroed first, so the destructor does not cancel a request that has already finished.
        id_ = 0;
        response_ = std::move(r);
        Signal();
    });
}

HttpAwaiter SendHttp(HttpRequest request) {
    return HttpAwaiter(nullptr, std::move(request));
}

HttpClient& InstallHttp(Engine& engine) {
    if (auto* existing = engine.services().Get<HttpClient>()) return *existing;
    HttpClient& client = engine.services().Set<HttpClient>(std::make_unique<HttpClient>());
    engine.AddFramePump([&client] { client.Poll(); });
    return client;
}

}  // namespace vesk
