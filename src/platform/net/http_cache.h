#pragma once
// A small disk cache of GET answers, as a browser keeps one for a map's
// tiles (tile services ask clients to keep tiles as long as the answer's
// Cache-Control or Expires allows, instead of fetching them again).
//
// - An answer with status 200 is kept when its headers allow: not
//   "no-store", not "Vary: *", and either fresh for a while (max-age, or an
//   Expires date after the answer's Date) or carrying a validator (ETag,
//   Last-Modified) to revalidate it with.
// - A fresh entry answers without the network; a stale one is revalidated
//   (If-None-Match / If-Modified-Since) and a 304 renews it.
// - The folder stays under its size cap: the least recently used entries go
//   first, and an answer larger than a quarter of the cap is not kept.
// - One file per entry, written to a temporary file and renamed into place,
//   so an interrupted write never leaves a broken entry; a file that does
//   not read back is removed and counts as a miss.
//
// Single-threaded, like the HTTP client: use it from the frame loop.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/net/http_awaitable.h"
#include "platform/net/http_types.h"

namespace vesk {

// How long an answer stays fresh, from its headers at time `now` (seconds
// since 1970). nullopt: the answer must not be kept.
struct CacheLifetime {
    double seconds = 0;  // 0: stale at once, to be revalidated before use
    std::string etag;
    std::string lastModified;
};
std::optional<CacheLifetime> CacheLifetimeOf(long status, const HttpHeaders& headers, double now);

class HttpCache {
public:
    using Clock = std::function<double()>;  // seconds since 1970

    // Opens (and creates) `directory`; a cap of 0 keeps nothing.
    HttpCache(std::string directory, std::uint64_t maxBytes, Clock clock = {});

    struct Entry {
        HttpResponse response;  // as received: status 200, headers, body
        double freshUntil = 0;  // seconds since 1970
        std::string etag;
        std::string lastModified;
        bool fresh = false;  // at the time of the lookup
    };
    // The entry for `url`, fresh or stale; a hit counts as a use.
    std::optional<Entry> Find(const std::string& url);
    // Keeps `response` for `url` when its headers allow; otherwise drops any
    // older entry for it (the answer replaced it).
    void Store(const std::string& url, const HttpResponse& response);
    // A 304 to a revalidation: the entry's freshness from the new headers.
    // Returns the stored answer with the renewed headers.
    std::optional<HttpResponse> Renew(const std::string& url, const HttpResponse& notModified);
    void Remove(const std::string& url);

    const std::string& directory() const { return directory_; }
    std::uint64_t maxBytes() const { return maxBytes_; }
    std::uint64_t sizeBytes() const { return totalBytes_; }
    std::size_t entryCount() const { return index_.size(); }

private:
    struct IndexEntry {
        std::uint64_t bytes = 0;
        std::uint64_t lastUse = 0;  // larger: used more recently
    };
    std::string PathOf(const std::string& fileName) const;
    bool Write(const std::string& url, const HttpResponse& response, const CacheLifetime& lifetime, double now);
    void Drop(const std::string& fileName);
    void Touch(const std::string& fileName);
    void Evict();
    double Now() const;

    std::string directory_;
    std::uint64_t maxBytes_;
    Clock clock_;
    std::map<std::string, IndexEntry> index_;  // by file name
    std::uint64_t totalBytes_ = 0;
    std::uint64_t useCounter_ = 0;
};

// `HttpResponse r = co_await SendHttpCached(request, cache);` A GET answered
// by the cache while its entry is fresh, otherwise sent through the engine's
// HTTP client (conditionally when a stale entry has a validator) and kept
// when the answer allows. Other methods, and a null cache, go straight to
// the network. Destroying the routine while it waits cancels the request.
class CachedHttpAwaiter : public SignalAwaiter {
public:
    // Without a client, the one of the awaiting routine's engine.
    CachedHttpAwaiter(HttpClient* client, HttpCache* cache, HttpRequest request)
        : client_(client), cache_(cache), request_(std::move(request)) {}
    ~CachedHttpAwaiter() override {
        if (client_ && id_) client_->Cancel(id_);
    }
    CachedHttpAwaiter(const CachedHttpAwaiter&) = delete;
    CachedHttpAwaiter& operator=(const CachedHttpAwaiter&) = delete;

    bool await_ready() const noexcept { return false; }
    HttpResponse await_resume() { return std::move(response_).value_or(HttpResponse{}); }

protected:
    void OnSuspend() override;

private:
    void Complete(HttpResponse response);

    HttpClient* client_;
    HttpCache* cache_;
    HttpRequest request_;
    std::string url_;
    bool revalidating_ = false;
    RequestId id_ = 0;
    std::optional<HttpResponse> response_;
};

// Through the HTTP client of the awaiting routine's engine.
CachedHttpAwaiter SendHttpCached(HttpRequest request, HttpCache* cache);

}  // namespace vesk
