#pragma once
// Requests and responses as the HTTP client and its callers exchange them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The methods the app sends; on the wire as their names, "GET", "POST", "PUT".
enum class HttpMethod { Get, Post, Put };
const char* HttpMethodName(HttpMethod method);
// A method named in any letter case ("get", "Put"); nothing for another name.
std::optional<HttpMethod> ParseHttpMethod(std::string_view name);

// A request body that is read piece by piece while it is sent, so a large
// upload need not be one string. Read runs on the HTTP client's network
// thread; the source must not change while the request is in flight.
class HttpBodySource {
public:
    virtual ~HttpBodySource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies up to out.size() bytes from `offset` on; returns how many (0 at the end).
    virtual std::size_t Read(std::uint64_t offset, std::span<char> out) const = 0;
};

// How far a transfer has come, in bytes. The client brings it up to date in
// each Poll while the request is in flight (so readers on the frame loop see
// it between frames); a total is 0 while unknown.
struct HttpTransferProgress {
    std::uint64_t sent = 0;
    std::uint64_t toSend = 0;
    std::uint64_t received = 0;
    std::uint64_t toReceive = 0;
};

struct HttpResponse;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;  // http:// or https:// only
    HttpHeaders headers;
    // Sent for POST and PUT (an empty body as Content-Length: 0). A POST without
    // a Content-Type header goes out labelled application/x-www-form-urlencoded.
    std::string body;
    // Limits that end a transfer as a failure (curl's "Operation timed out ..."
    // or "Connection timed out ..." text), so a server that stalls or trickles
    // never holds a request for long. Callers that move more (uploads) give
    // longer limits; 0 switches a limit off.
    //   connectTimeout: until the connection is made;
    //   timeout: the whole transfer;
    //   lowSpeedLimit / lowSpeedTime: slower than lowSpeedLimit bytes a second
    //   for lowSpeedTime in a row (a server sending a byte a second).
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};
    static constexpr long kDefaultLowSpeedLimit = 16;  // bytes a second
    static constexpr std::chrono::seconds kDefaultLowSpeedTime{10};
    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds timeout = kDefaultTimeout;
    long lowSpeedLimit = kDefaultLowSpeedLimit;
    std::chrono::seconds lowSpeedTime = kDefaultLowSpeedTime;
    // When set, the body is read from here instead (POST and PUT).
    std::shared_ptr<const HttpBodySource> bodySource;
    // When set, receives the transfer's progress.
    std::shared_ptr<HttpTransferProgress> progress;
    // When set, called with the finished response before it is handed over,
    // off the frame loop where the client has a thread of its own (on it in
    // the browser); what it returns arrives as the response's `digest`. For
    // work on a large answer that needs nothing but the answer (its log line);
    // it must touch nothing else.
    std::function<std::string(const HttpResponse&)> digest;
};

struct HttpResponse {
    bool ok = false;  // completed with a status below 400
    long status = 0;  // the final HTTP status; 0 on a transport failure
    // Empty when ok. On a transport failure curl's message (e.g. "Failed to connect
    // to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server"); on an HTTP
    // failure the status line as received, e.g. "HTTP/1.1 404 Not Found" or "HTTP/2 404".
    std::string error;
    std::string body;     // the whole body (also for an HTTP failure); empty on a transport failure
    HttpHeaders headers;  // of the final response, names as received; empty on a transport failure
    // What the request's `digest` made of this response; empty without one,
    // and for a request that failed before it reached the network.
    std::optional<std::string> digest;
};

// A status line as the app shows and logs it (HttpResponse::error): at most
// kMaxStatusLineText bytes (a longer one is cut at a character and ends in
// "…"), control characters and bytes that are not UTF-8 as '?'. A server
// may send a reason phrase of 100 KB, or one that drives a terminal.
inline constexpr std::size_t kMaxStatusLineText = 200;
std::string StatusLineText(std::string_view line);

// Header names compare without regard to ASCII letter case.
bool HttpHeaderNameEquals(std::string_view a, std::string_view b);
// The value of the first header named `name`, or nullptr.
const std::string* FindHttpHeader(const HttpHeaders& headers, std::string_view name);

}  // namespace vesk
