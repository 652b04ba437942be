#pragma once
// Requests and responses as the HTTP client and its callers exchange them.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;  // "GET", "POST" or "PUT", in any letter case
    std::string url;     // http:// or https:// only
    HttpHeaders headers;
    // Sent for POST and PUT (an empty body as Content-Length: 0). A POST without
    // a Content-Type header goes out labelled application/x-www-form-urlencoded.
    std::string body;
    // The whole transfer may take at most this long (0: no limit; a transfer
    // then ends only when it stalls). Ends with curl's "Operation timed out" text.
    std::chrono::milliseconds timeout{0};
};

struct HttpResponse {
    bool ok = false;   // completed with a status below 400
    long status = 0;   // the final HTTP status; 0 on a transport failure
    // Empty when ok. On a transport failure curl's message (e.g. "Failed to connect
    // to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server"); on an HTTP
    // failure the status line as received, e.g. "HTTP/1.1 404 Not Found" or "HTTP/2 404".
    std::string error;
    std::string body;     // the whole body (also for an HTTP failure); empty on a transport failure
    HttpHeaders headers;  // of the final response, names as received; empty on a transport failure
};

// Header names compare without regard to ASCII letter case.
bool HttpHeaderNameEquals(std::string_view a, std::string_view b);
// The value of the first header named `name`, or nullptr.
const std::string* FindHttpHeader(const HttpHeaders& headers, std::string_view name);

}  // namespace vesk
