#pragma once
// HTTP inside routines: `HttpResponse r = co_await SendHttp(request);`
// The request goes through the HttpClient of the routine's own engine; the
// routine resumes on the frame loop once the answer is in. Destroying the
// routine while it waits cancels the request, so its continuation never runs.
#include <optional>

#include "platform/engine/routine.h"
#include "platform/net/http_client.h"

namespace vesk {

class Engine;

class HttpAwaiter : public SignalAwaiter {
public:
    // Without a client, the one of the awaiting routine's engine.
    HttpAwaiter(HttpClient* client, HttpRequest request) : client_(client), request_(std::move(request)) {}
    ~HttpAwaiter() override {
        if (client_ && id_) client_->Cancel(id_);
    }
    HttpAwaiter(const HttpAwaiter&) = delete;
    HttpAwaiter& operator=(const HttpAwaiter&) = delete;

    bool await_ready() const noexcept { return false; }
    HttpResponse await_resume() { return std::move(response_).value_or(HttpResponse{}); }

protected:
    void OnSuspend() override;

private:
    HttpClient* client_;
    HttpRequest request_;
    RequestId id_ = 0;
    std::optional<HttpResponse> response_;
};

// Sends through the HTTP client of the awaiting routine's engine.
HttpAwaiter SendHttp(HttpRequest request);

// Gives the engine an HTTP client, completed at the start of every frame.
HttpClient& InstallHttp(Engine& engine);

}  // namespace vesk
