#pragma once
// HTTP client on libcurl's multi interface. The transfers run on a thread
// of the client's own (connecting, sending, receiving and decoding a 150 KB
// answer are no part of a frame); the frame loop sees only what finished.
//
// Start, Cancel, Poll and Wait are called from one thread (the frame loop's),
// and completion callbacks run only inside Poll, on that thread. Each frame
// the loop calls Poll (the callbacks of transfers that finished, after the
// progress records are brought up to date); when it has time to spare it
// calls Wait, which sleeps until a transfer finishes or the time is up.
//
// A request's body source is read on the network thread; its progress
// record is written only inside Poll.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/net/http_types.h"

namespace vesk {

using RequestId = std::uint64_t;

class HttpClient {
public:
    static constexpr std::size_t kDefaultMaxResponseBytes = 64u * 1024 * 1024;

    HttpClient();
    ~HttpClient();  // drops every transfer in flight without calling its callback
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues a transfer; returns its id (never 0). The callback runs exactly once,
    // inside a later Poll, unless the request is cancelled. A request that cannot
    // be sent (unknown method, bad scheme) also completes inside Poll, as a failure.
    RequestId Start(HttpRequest request, std::function<void(HttpResponse&&)> onDone);

    // The callback of `id` will never run. Safe for unknown and finished ids, and
    // from inside any callback (also for a transfer finished in the same Poll).
    void Cancel(RequestId id);

    // Brings the progress records up to date, then calls the callbacks of the
    // transfers that finished, in the order they finished. Callbacks may
    // Start and Cancel requests; they must not destroy the client.
    void Poll();

    // Sleeps until a transfer has finished (its callback waits for the next
    // Poll) or maxWait has passed. Returns at once when nothing is in flight.
    void Wait(std::chrono::microseconds maxWait);

    // Transfers started and neither completed (callback run) nor cancelled.
    std::size_t InFlight() const;

    // A body larger than this ends the transfer with "Response body too large".
    void SetMaxResponseBytes(std::size_t maxBytes);
    std::size_t MaxResponseBytes() const;

private:
    struct Impl;  // curl handles and transfers, kept out of this header
    std::unique_ptr<Impl> impl_;
};

}  // namespace vesk
