/*
 * Keeps answers to GET requests on disk, one file per URL hash, and serves them to waiting
 * routines. A file holds a magic line, one line of JSON metadata and the raw body; an index in
 * memory of sizes and use order, built from the directory at construction, decides what is
 * evicted. The awaiter asks Find first: a fresh entry answers without a request, while a stale one
 * lends its validators to the request. The reply then goes to Renew for a 304 or to Store, where
 * CacheLifetimeOf decides whether it is kept and for how long.
 */
#include "platform/net/http_cache.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/net/json_util.h"

namespace vesk {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "VESK-HTTP-CACHE 1\n";
constexpr std::string_view kEntrySuffix = ".entry";
// In the names of the temporary files of ReplaceFile (and of earlier runs).
constexpr std::string_view kTempInfix = ".entry.tmp";
// Metadata lines longer than this are not an entry of ours.
constexpr std::size_t kMaxMetadataBytes = 64 * 1024;

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Cache-Control directives by lower-cased name; values without quotes.
// Several headers of the name count as one list.
std::map<std::string, std::string> CacheControl(const HttpHeaders& headers) {
    std::map<std::string, std::string> directives;
    for (const auto& [name, value] : headers) {
        if (!HttpHeaderNameEquals(name, "Cache-Control")) continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string_view item = Trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            if (item.empty()) continue;
            const std::size_t eq = item.find('=');
            std::string key = Lowered(Trim(item.substr(0, eq)));
            std::string_view arg = eq == std::string_view::npos ? std::string_view{} : Trim(item.substr(eq + 1));
            if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
            // emplace keeps the first value of a repeated directive: "max-age=60, max-age=5"
            // yields 60.
            directives.emplace(std::move(key), std::string(arg));
        }
    }
    return directives;
}

// delta-seconds: digits only; a malformed value counts as 0 (stale), as caches must.
double DeltaSeconds(std::string_view text) {
    if (text.empty()) return 0;
    double value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        // Capping at every digit keeps a very long number finite; "120" runs through 1, 12 and
        // 120.
        value = std::min(value * 10 + (c - '0'), 1e12);
    }
    return value;
}

// An HTTP date as seconds since 1970, or nullopt.
std::optional<double> HttpDate(const std::string* text) {
    // Null is accepted so that the result of FindHttpHeader can be passed in directly.
    if (!text) return std::nullopt;
    const time_t t = curl_getdate(text->c_str(), nullptr);
    if (t == -1) return std::nullopt;
    return static_cast<double>(t);
}

// FNV-1a of the URL: a stable file name. The URL is stored in the entry and
// compared on reading, so a collision is only a miss.
std::string FileNameOf(const std::string& url) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : url) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(16, '0');
    // Fills from the right, lowest four bits first, and leaves leading zeros in place: a hash of
    // 0x2f becomes fourteen zeros and "2f".
    for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = kHex[hash & 0xf];
    return name + std::string(kEntrySuffix);
}

struct StoredEntry {
    std::string url;
    HttpCache::Entry entry;
};

// An entry holds at most the magic line, the metadata line and a body of a
// quarter of the cap; a larger file is not one the cache wrote, and is
// refused before it is read (a file grown to gigabytes, a FIFO in its place).
std::size_t MaxEntryBytes(std::uint64_t maxBytes) {
    // The 1 is the newline after the metadata. With maxBytes 4000000 the limit is 18 + 65536 + 1 +
    // 1000000 = 1065555 bytes; the quarter must agree with the body limit in Store.
    return kMagic.size() + kMaxMetadataBytes + 1 + static_cast<std::size_t>(maxBytes / 4);
}

std::optional<StoredEntry> ReadEntry(const std::string& path, std::size_t maxBytes) {
    auto file = ReadFileBounded(path, maxBytes);
    if (!file || !*file) return std::nullopt;
    const std::string& text = **file;
    if (!text.starts_with(kMagic)) return std::nullopt;
    const std::size_t metaStart = kMagic.size();
    // JSON escapes newlines inside strings, so the first one after the magic ends the metadata,
    // whatever bytes the body holds.
    const std::size_t metaEnd = text.find('\n', metaStart);
    if (metaEnd == std::string::npos || metaEnd - metaStart > kMaxMetadataBytes) return std::nullopt;
    auto meta = ParseJson(std::string_view(text).substr(metaStart, metaEnd - metaStart));
    if (!meta || !meta->is_object()) return std::nullopt;
    auto url = JsonString(JsonGet(*meta, "url"));
    auto freshUntil = JsonNumber(JsonGet(*meta, "fresh_until"));
    auto size = JsonNumber(JsonGet(*meta, "size"));
    const Json* headers = JsonGet(*meta, "headers");
    if (!url || !freshUntil || !size || !headers || !headers->is_array()) return std::nullopt;
    const std::size_t bodyStart = metaEnd + 1;
    // The match must be exact: a recorded size of 500 with 320 bytes present is refused, and so
    // are extra bytes at the end.
    if (*size < 0 || static_cast<double>(text.size() - bodyStart) != *size) return std::nullopt;  // cut short

    StoredEntry stored;
    stored.url = *url;
    HttpCache::Entry& e = stored.entry;
    e.freshUntil = *freshUntil;
    e.etag = JsonString(JsonGet(*meta, "etag")).value_or("");
    e.lastModified = JsonString(JsonGet(*meta, "last_modified")).value_or("");
    // Status is not in the metadata, because CacheLifetimeOf lets only 200 answers be stored.
    e.response.ok = true;
    e.response.status = 200;
    for (const Json& h : *headers) {
        auto name = JsonString(JsonAt(&h, 0));
        auto value = JsonString(JsonAt(&h, 1));
        // One malformed header pair rejects the whole entry, and Find then deletes the file.
        if (!name || !value) return std::nullopt;
        e.response.headers.emplace_back(*name, *value);
    }
    e.response.body = text.substr(bodyStart);
    return stored;
}

}  // namespace

// nullopt means the answer must not be kept; zero seconds means it is kept but has to be
// revalidated before use. max-age wins over Expires, no-cache overrides both, and Age is
// subtracted last: max-age=600 with Age: 100 leaves 500 seconds.
std::optional<CacheLifetime> CacheLifetimeOf(long status, const HttpHeaders& headers, double now) {
    if (status != 200) return std::nullopt;
    const auto cc = CacheControl(headers);
    if (cc.count("no-store")) return std::nullopt;
    if (const std::string* vary = FindHttpHeader(headers, "Vary"); vary && Trim(*vary) == "*") return std::nullopt;

    CacheLifetime lifetime;
    if (const std::string* etag = FindHttpHeader(headers, "ETag")) lifetime.etag = *etag;
    if (const std::string* modified = FindHttpHeader(headers, "Last-Modified")) lifetime.lastModified = *modified;

    if (auto it = cc.find("max-age"); it != cc.end()) {
        lifetime.seconds = DeltaSeconds(it->second);
    } else if (const std::string* expires = FindHttpHeader(headers, "Expires")) {
        // An invalid date ("0", "-1") means already expired.
        const auto expiresAt = HttpDate(expires);
        // Measured against the server's own Date where there is one, so a wrong local clock does
        // not alter the lifetime: Date 12:00:00 and Expires 12:05:00 give 300 seconds whatever
        // `now` is.
        const double date = HttpDate(FindHttpHeader(headers, "Date")).value_or(now);
        lifetime.seconds = expiresAt ? std::max(0.0, *expiresAt - date) : 0;
    }
    if (cc.count("no-cache")) lifetime.seconds = 0;
    if (const std::string* age = FindHttpHeader(headers, "Age"))
        lifetime.seconds = std::max(0.0, lifetime.seconds - DeltaSeconds(Trim(*age)));
    // An answer that is stale at once is worth keeping only with a validator.
    if (lifetime.seconds == 0 && lifetime.etag.empty() && lifetime.lastModified.empty()) return std::nullopt;
    return lifetime;
}

HttpCache::HttpCache(std::string directory, std::uint64_t maxBytes, Clock clock)
    : directory_(std::move(directory)), maxBytes_(maxBytes), clock_(std::move(clock)) {
    // A zero cap turns the cache off: no directory is created, the index stays empty so Find
    // misses, and Store returns early.
    if (maxBytes_ == 0 || directory_.empty()) return;
    std::error_code ec;
    fs::create_directories(directory_, ec);
    // Oldest first, so the use order starts as the files' modification order.
    std::vector<std::pair<fs::file_time_type, std::pair<std::string, std::uint64_t>>> found;
    // A directory error lands in `ec` and ends the scan instead of throwing; files found up to
    // then are still indexed.
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fileError;
        if (name.find(kTempInfix) != std::string::npos) {
            fs::remove(it->path(), fileError);  // left by an interrupted write
            continue;
        }
        // Files with other names are neither counted nor deleted, so eviction cannot reach them.
        if (!name.ends_with(kEntrySuffix) || !it->is_regular_file(fileError)) continue;
        const auto bytes = it->file_size(fileError);
        const auto time = it->last_write_time(fileError);
        if (fileError) continue;
        found.push_back({time, {name, bytes}});
    }
    std::sort(found.begin(), found.end());
    for (auto& [time, file] : found) {
        // The oldest file gets counter 1, the next 2 and so on, which makes Evict take them in
        // that order.
        index_[file.first] = IndexEntry{file.second, ++useCounter_};
        totalBytes_ += file.second;
    }
    Evict();  // the cap may have shrunk since the last run
}

double HttpCache::Now() const {
    if (clock_) return clock_();
    using namespace std::chrono;
    // Wall-clock time since 1970, because fresh_until is written to disk and compared in later
    // runs, and HTTP dates use the same scale.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string HttpCache::PathOf(const std::string& fileName) const {
    return directory_ + "/" + fileName;
}

// Stale entries are returned too, with `fresh` false, so that the caller can use their validators.
// An entry that cannot be read is dropped here and counts as a miss.
std::optional<HttpCache::Entry> HttpCache::Find(const std::string& url) {
    const std::string name = FileNameOf(url);
    if (!index_.count(name)) return std::nullopt;
    auto stored = ReadEntry(PathOf(name), MaxEntryBytes(maxBytes_));
    if (!stored) {
        Drop(name);
        return std::nullopt;
    }
    // Another URL with the same hash owns this file; its entry is left in place and its use order
    // unchanged.
    if (stored->url != url) return std::nullopt;
    Touch(name);
    // Strictly less, so an entry stored with a lifetime of zero is stale even at the same instant.
    stored->entry.fresh = Now() < stored->entry.freshUntil;
    return std::move(stored->entry);
}

void HttpCache::Store(const std::string& url, const HttpResponse& response) {
    if (maxBytes_ == 0) return;
    const double now = Now();
    const auto lifetime = CacheLifetimeOf(response.status, response.headers, now);
    // An answer that cannot be kept also removes the older entry, which would otherwise go on
    // being served for this URL. The quarter limit stops one body from pushing out most of the
    // cache: with a cap of 100 MB, bodies over 25 MB are not stored.
    if (!lifetime || response.body.size() > maxBytes_ / 4 || !Write(url, response, *lifetime, now)) {
        Remove(url);
        return;
    }
    // The entry just written has the highest use counter, so it is the last candidate for
    // eviction.
    Evict();
}

// Turns a 304 into a full answer: the stored status and body with the headers of the 304 merged
// in. Gives nullopt when the entry has gone since the request was sent.
std::optional<HttpResponse> HttpCache::Renew(const std::string& url, const HttpResponse& notModified) {
    auto entry = Find(url);
    if (!entry) return std::nullopt;
    // Headers of the 304 replace the stored ones of the same name.
    HttpResponse renewed = std::move(entry->response);
    for (const auto& header : notModified.headers) {
        // A plain reference, not a structured binding: clang 14 cannot capture those.
        const std::string& name = header.first;
        // These two describe the message of the 304, not the stored body, so the stored ones stay.
        if (HttpHeaderNameEquals(name, "Content-Length") || HttpHeaderNameEquals(name, "Transfer-Encoding")) continue;
        std::erase_if(renewed.headers, [&](const auto& h) { return HttpHeaderNameEquals(h.first, name); });
    }
    // Added in a second pass, after all erasing is done: in a single pass, the second of two
    // headers with the same name would erase the first.
    for (const auto& header : notModified.headers) {
        if (HttpHeaderNameEquals(header.first, "Content-Length") ||
            HttpHeaderNameEquals(header.first, "Transfer-Encoding"))
            continue;
        renewed.headers.push_back(header);
    }
    // Storing again computes a new lifetime from the merged headers. The caller gets the answer
    // even if Store decides not to keep it.
    Store(url, renewed);
    return renewed;
}

void HttpCache::Remove(const std::string& url) {
    const std::string name = FileNameOf(url);
    if (index_.count(name)) Drop(name);
}

bool HttpCache::Write(const std::string& url, const HttpResponse& response, const CacheLifetime& lifetime, double now) {
    Json headers = Json::array();
    for (const auto& [name, value] : response.headers) headers.push_back(Json::array({name, value}));
    Json meta = {{"url", url},
                 {"fresh_until", now + lifetime.seconds},
                 {"etag", lifetime.etag},
                 {"last_modified", lifetime.lastModified},
                 {"size", response.body.size()},
                 {"headers", headers}};
    const std::string name = FileNameOf(url);
    const std::string path = PathOf(name);
    std::string metaLine = JsonDumpCompact(meta);
    // Headers too long for the reader would make an entry that never reads back.
    if (metaLine.size() > kMaxMetadataBytes) return false;
    std::string text(kMagic);
    text += metaLine;
    text += '\n';
    text += response.body;
    // Not flushed to disk: an entry cut off by a power cut reads back short
    // and counts as a miss.
    if (!ReplaceFile(path, text, {.durable = false})) return false;
    std::error_code ec;
    const std::uint64_t bytes = fs::file_size(path, ec);
    // The old size is taken off before the new one is added, which keeps totalBytes_ equal to the
    // sum over the index: replacing 300 bytes by 500 raises it by 200.
    if (auto it = index_.find(name); it != index_.end()) totalBytes_ -= it->second.bytes;
    index_[name] = IndexEntry{ec ? 0 : bytes, ++useCounter_};
    totalBytes_ += ec ? 0 : bytes;
    return true;
}

// The index entry goes even when the file cannot be deleted; otherwise the loop in Evict could
// pick the same entry forever.
void HttpCache::Drop(const std::string& fileName) {
    std::error_code ec;
    fs::remove(PathOf(fileName), ec);
    if (auto it = index_.find(fileName); it != index_.end()) {
        totalBytes_ -= it->second.bytes;
        // `fileName` may refer to this very key, as when Evict passes oldest->first, so it must
        // not be used after the erase.
        index_.erase(it);
    }
}

void HttpCache::Touch(const std::string& fileName) {
    // The name must already be in the index, since operator[] would add a new entry for an unknown
    // one; Find checks this first.
    index_[fileName].lastUse = ++useCounter_;
    // The modification time carries the use order into the next run.
    std::error_code ec;
    fs::last_write_time(PathOf(fileName), fs::file_time_type::clock::now(), ec);
}

// Each round scans the whole index for the lowest use counter. With a cap of 100 and sizes 40, 30
// and 50, oldest first, the total of 120 falls to 80 after one drop and the loop ends.
void HttpCache::Evict() {
    while (totalBytes_ > maxBytes_ && !index_.empty()) {
        auto oldest = std::min_element(index_.begin(), index_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        Drop(oldest->first);
    }
}

// --- the awaiter -----------------------------------------------------------------

void CachedHttpAwaiter::OnSuspend() {
    // Without a cache, or for another method, the request goes straight to the client and its
    // answer is not stored.
    const bool cacheable = cache_ && request_.method == HttpMethod::Get;
    if (cacheable) {
        // Copied because request_ is moved into the client below, while the callback still needs
        // the URL.
        url_ = request_.url;
        if (auto entry = cache_->Find(url_)) {
            if (entry->fresh) {
                response_ = std::move(entry->response);
                Signal();
                return;
            }
            if (!entry->etag.empty()) request_.headers.emplace_back("If-None-Match", entry->etag);
            if (!entry->lastModified.empty()) request_.headers.emplace_back("If-Modified-Since", entry->lastModified);
            // Only a 304 that answers validators added here may be replaced by the stored answer.
            revalidating_ = !entry->etag.empty() || !entry->lastModified.empty();
        }
    }
    if (!client_)
        if (Engine* e = engine()) client_ = e->services().Get<HttpClient>();
    if (!client_) {
        HttpResponse r;
        r.error = "No network client";
        response_ = std::move(r);
        Signal();
        return;
    }
    // The callback captures `this`, so the awaiter must stay at its address until the callback has
    // run or the request is cancelled.
    id_ = client_->Start(std::move(request_), [this, cacheable](HttpResponse&& r) {
        id_ = 0;
        if (cacheable) {
            if (revalidating_ && r.status == 304) {
                // The routine then sees the stored 200 with its body instead of the bare 304.
                if (auto renewed = cache_->Renew(url_, r)) r = std::move(*renewed);
            } else if (r.ok) {
                // A full answer to a conditional request also arrives here and replaces the stale
                // entry; a reply that is not ok leaves the stored one alone.
                cache_->Store(url_, r);
            }
        }
        Complete(std::move(r));
    });
}

void CachedHttpAwaiter::Complete(HttpResponse response) {
    response_ = std::move(response);
    Signal();
}

// The null client is looked up in the routine's engine on suspension; a null `cache` makes this a
// plain request.
CachedHttpAwaiter SendHttpCached(HttpRequest request, HttpCache* cache) {
    return CachedHttpAwaiter(nullptr, cache, std::move(request));
}

}  // namespace vesk
