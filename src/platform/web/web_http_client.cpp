// HttpClient in the browser: each transfer is one fetch(), cancelled through
// its AbortController. The contract is the desktop client's (http_client.h):
// Start only queues; the request (its body source read) goes out in the next
// Poll; fetch's answer arrives from the browser's event loop between frames
// and is kept until a Poll calls its callback on the frame loop. Error texts
// follow the desktop client's where the browser tells enough: the status line
// "HTTP/1.1 404 Not Found" (fetch gives the status and its reason), "Operation
// timed out after N milliseconds ...", "Connection timed out after N
// milliseconds", "Operation too slow. ...", "Response body too large"; a network
// failure is what the browser says ("Failed to fetch"), as fetch hides the cause.
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/http_client.h"

namespace vesk {
// The page's answer to one fetch (see vesk_fetch_start); frees what the page allocated.
void DeliverFetchAnswer(int client, double id, int status, char* statusLine, char* headers, char* body, int bodyLen,
                        char* error);

namespace {

// Requests in flight in the page: id -> AbortController and its timers. The
// answer comes to vesk_web_fetch_done with the client's token, so a destroyed
// client's answers are dropped. The limits, as the desktop client's, end the
// transfer as a failure with curl's texts:
// - connectMs: until the answer's headers are in (fetch tells no more of the
//   connection); for a request with a small body only (a sign-in, a form):
//   an upload goes out before any answer and fetch tells nothing of its
//   progress, so the whole transfer's limit holds for it;
// - totalMs: the whole transfer;
// - under lowSpeedLimit bytes a second for lowSpeedSeconds in a row, measured
//   on the answer's body as it streams in.
// clang-format off
EM_JS(void, vesk_fetch_start,
      (int client, double id, const char* method, const char* url, const char* headers, int headersLen,
       const char* body, int bodyLen, int connectMs, int totalMs, int lowSpeedLimit, int lowSpeedSeconds,
       double maxBytes),
      {
          const table = Module.veskFetches || (Module.veskFetches = new Map());
          const controller = new AbortController();
          const key = client + ":" + id;
          const started = Date.now();
          let cut = "";
          let received = 0;
          const timers = {connect: 0, total: 0, speed: 0};
          const stop = () => {
              clearTimeout(timers.connect);
              clearTimeout(timers.total);
              clearInterval(timers.speed);
          };
          const cutWith = (text) => { if (!cut) { cut = text; controller.abort(); } };
          const init = {method: UTF8ToString(method), signal: controller.signal, redirect: "follow",
                        credentials: "omit", cache: "no-store"};
          if (totalMs > 0) {
              timers.total = setTimeout(() => cutWith("Operation timed out after " + (Date.now() - started) +
                                                      " milliseconds with " + received + " bytes received"), totalMs);
          }
          if (connectMs > 0 && bodyLen <= 65536) {
              timers.connect = setTimeout(() => cutWith("Connection timed out after " + (Date.now() - started) +
                                                        " milliseconds"), connectMs);
          }
          table.set(key, {controller, stop});
          const headerText = UTF8ToString(headers, headersLen);
          const list = headerText.length ? JSON.parse(headerText) : [];
          const h = new Headers();
          for (const pair of list) h.append(pair[0], pair[1]);
          init.headers = h;
          if (init.method !== "GET") init.body = HEAPU8.slice(body, body + bodyLen);
          const finish = (status, statusLine, headerPairs, bytes, error) => {
              const entry = table.get(key);
              if (!entry) return;  // cancelled
              entry.stop();
              table.delete(key);
              const lineBytes = lengthBytesUTF8(statusLine) + 1;
              const linePtr = _malloc(lineBytes);
              stringToUTF8(statusLine, linePtr, lineBytes);
              const headersJson = JSON.stringify(headerPairs);
              const hBytes = lengthBytesUTF8(headersJson) + 1;
              const hPtr = _malloc(hBytes);
              stringToUTF8(headersJson, hPtr, hBytes);
              const errBytes = lengthBytesUTF8(error) + 1;
              const errPtr = _malloc(errBytes);
              stringToUTF8(error, errPtr, errBytes);
              const n = bytes ? bytes.length : 0;
              const bodyPtr = _malloc(n > 0 ? n : 1);
              if (n > 0) HEAPU8.set(bytes, bodyPtr);
              Module._vesk_web_fetch_done(client, id, status, linePtr, hPtr, bodyPtr, n, errPtr);
          };
          fetch(UTF8ToString(url), init)
              .then(async (response) => {
                  clearTimeout(timers.connect);
                  const pairs = [];
                  response.headers.forEach((value, name) => pairs.push([name, value]));
                  const reason = response.statusText;
                  const line = "HTTP/1.1 " + response.status + (reason ? " " + reason : "");
                  const reader = response.body ? response.body.getReader() : null;
                  const chunks = [];
                  if (reader && lowSpeedLimit > 0 && lowSpeedSeconds > 0) {
                      // Each second: under the limit since when (0: not under it).
                      let slowSince = 0;
                      let before = received;
                      timers.speed = setInterval(() => {
                          const now = Date.now();
                          if (received - before < lowSpeedLimit) {
                              if (!slowSince) slowSince = now - 1000;
                              if (now - slowSince >= lowSpeedSeconds * 1000) {
                                  cutWith("Operation too slow. Less than " + lowSpeedLimit +
                                          " bytes/sec transferred the last " + lowSpeedSeconds + " seconds");
                              }
                          } else {
                              slowSince = 0;
                          }
                          before = received;
                      }, 1000);
                  }
                  if (reader) {
                      for (;;) {
                          const step = await reader.read();
                          if (step.done) break;
                          const value = step.value;
                          received += value.length;
                          if (received > maxBytes) {
                              controller.abort();
                              finish(response.status, line, pairs, null, "Response body too large");
                              return;
                          }
                          chunks.push(value);
                      }
                  }
                  const bytes = new Uint8Array(received);
                  let at = 0;
                  for (const c of chunks) { bytes.set(c, at); at += c.length; }
                  finish(response.status, line, pairs, bytes, "");
              })
              .catch((e) => {
                  const text = cut || ((e && e.message) ? e.message : String(e));
                  finish(0, "", [], null, text || "Failed to fetch");
              });
      });
// clang-format on

// clang-format off
EM_JS(void, vesk_fetch_cancel, (int client, double id), {
    const table = Module.veskFetches;
    if (!table) return;
    const key = client + ":" + id;
    const entry = table.get(key);
    if (!entry) return;
    entry.stop();
    table.delete(key);
    entry.controller.abort();
});
// clang-format on

std::string ToUpper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// A JSON string literal of `s` (headers go to the page as JSON).
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Reads back the [[name, value], ...] the page sends; the page wrote it with
// JSON.stringify, so only its escapes appear.
HttpHeaders ParseHeaderPairs(const char* text) {
    HttpHeaders out;
    std::vector<std::string> strings;
    const char* p = text;
    while (*p) {
        if (*p != '"') {
            ++p;
            continue;
        }
        ++p;
        std::string s;
        while (*p && *p != '"') {
            if (*p == '\\' && p[1]) {
                ++p;
                switch (*p) {
                    case 'n':
                        s += '\n';
                        break;
                    case 't':
                        s += '\t';
                        break;
                    case 'r':
                        s += '\r';
                        break;
                    case 'b':
                        s += '\b';
                        break;
                    case 'f':
                        s += '\f';
                        break;
                    case 'u': {
                        unsigned v = static_cast<unsigned>(std::strtoul(std::string(p + 1, 4).c_str(), nullptr, 16));
                        p += 4;
                        if (v < 0x80)
                            s += static_cast<char>(v);
                        else if (v < 0x800) {
                            s += static_cast<char>(0xC0 | (v >> 6));
                            s += static_cast<char>(0x80 | (v & 0x3F));
                        } else {
                            s += static_cast<char>(0xE0 | (v >> 12));
                            s += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
                            s += static_cast<char>(0x80 | (v & 0x3F));
                        }
                        break;
                    }
                    default:
                        s += *p;
                }
                ++p;
            } else {
                s += *p++;
            }
        }
        if (*p == '"') ++p;
        strings.push_back(std::move(s));
    }
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) out.emplace_back(strings[i], strings[i + 1]);
    return out;
}

// A limit as the page takes it: an int, clamped (0: none).
int PageInt(long long value) {
    return value > 0 ? static_cast<int>(std::min<long long>(value, 0x7fffffff)) : 0;
}

struct Transfer {
    RequestId id = 0;
    std::string method;
    HttpRequest request;
    std::function<void(HttpResponse&&)> onDone;
    bool sent = false;
    bool finished = false;
    HttpResponse response;
};

int NextClientToken() {
    static int next = 1;
    return next++;
}

struct FetchState;
std::map<int, FetchState*>& Clients() {
    static std::map<int, FetchState*> clients;
    return clients;
}

struct FetchState {
    int token = NextClientToken();
    RequestId nextId = 1;
    std::size_t maxResponseBytes = HttpClient::kDefaultMaxResponseBytes;
    std::map<RequestId, Transfer> transfers;  // started, not yet called back or cancelled
    std::deque<RequestId> done;               // answered, in the order the answers came

    void Send(Transfer& t) {
        t.sent = true;
        if (t.finished) return;  // rejected at Start
        std::string headers = "[";
        bool hasContentType = false;
        for (const auto& [name, value] : t.request.headers) {
            if (headers.size() > 1) headers += ',';
            headers += "[" + JsonString(name) + "," + JsonString(value) + "]";
            hasContentType = hasContentType || HttpHeaderNameEquals(name, "Content-Type");
        }
        if (t.method == "POST" && !hasContentType)
            headers +=
                std::string(headers.size() > 1 ? "," : "") + "[\"Content-Type\",\"application/x-www-form-urlencoded\"]";
        headers += "]";
        std::string body;
        if (t.method != "GET") {
            if (t.request.bodySource) {
                const std::uint64_t size = t.request.bodySource->size();
                body.resize(static_cast<std::size_t>(size));
                std::size_t at = 0;
                while (at < body.size()) {
                    const std::size_t n =
                        t.request.bodySource->Read(at, std::span<char>(body.data() + at, body.size() - at));
                    if (n == 0) break;
                    at += n;
                }
                body.resize(at);
            } else {
                body = std::move(t.request.body);
            }
        }
        if (t.request.progress) t.request.progress->toSend = t.method == "GET" ? 0 : body.size();
        vesk_fetch_start(token, static_cast<double>(t.id), t.method.c_str(), t.request.url.c_str(), headers.data(),
                         static_cast<int>(headers.size()), body.data(), static_cast<int>(body.size()),
                         PageInt(t.request.connectTimeout.count()), PageInt(t.request.timeout.count()),
                         PageInt(t.request.lowSpeedLimit), PageInt(t.request.lowSpeedTime.count()),
                         static_cast<double>(maxResponseBytes));
    }

    void Answer(RequestId id, int status, const char* statusLine, const char* headers, const char* body, int bodyLen,
                const char* error) {
        auto it = transfers.find(id);
        if (it == transfers.end() || it->second.finished) return;
        Transfer& t = it->second;
        t.finished = true;
        HttpResponse& r = t.response;
        if (error[0] != '\0') {
            r.error = error;  // a transport failure: no status, headers or body (as on the desktop)
        } else {
            r.status = status;
            r.headers = ParseHeaderPairs(headers);
            r.body.assign(body, static_cast<std::size_t>(bodyLen));
            r.ok = status < 400;
            if (!r.ok) r.error = StatusLineText(statusLine);
        }
        if (t.request.progress) {
            t.request.progress->sent = t.request.progress->toSend;
            t.request.progress->received = r.body.size();
            t.request.progress->toReceive = r.body.size();
        }
        done.push_back(id);
    }
};

}  // namespace

void DeliverFetchAnswer(int client, double id, int status, char* statusLine, char* headers, char* body, int bodyLen,
                        char* error) {
    auto it = Clients().find(client);
    if (it != Clients().end())
        it->second->Answer(static_cast<RequestId>(id), status, statusLine, headers, body, bodyLen, error);
    std::free(statusLine);
    std::free(headers);
    std::free(body);
    std::free(error);
}

struct HttpClient::Impl : FetchState {};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    Clients()[impl_->token] = impl_.get();
}

HttpClient::~HttpClient() {
    for (auto& [id, t] : impl_->transfers)
        if (t.sent && !t.finished) vesk_fetch_cancel(impl_->token, static_cast<double>(id));
    Clients().erase(impl_->token);
}

RequestId HttpClient::Start(HttpRequest request, std::function<void(HttpResponse&&)> onDone) {
    Impl& impl = *impl_;
    const RequestId id = impl.nextId++;
    Transfer& t = impl.transfers[id];
    t.id = id;
    t.onDone = std::move(onDone);
    t.method = HttpMethodName(request.method);
    t.request = std::move(request);
    if (t.request.progress) *t.request.progress = {};
    auto reject = [&](std::string reason) {
        t.finished = true;
        t.response.error = std::move(reason);
        impl.done.push_back(id);
        return id;
    };
    for (const auto& [name, value] : t.request.headers)
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            return reject("Invalid HTTP header name or value");
    const std::string& url = t.request.url;
    auto startsWithNoCase = [&url](const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        return url.size() >= n && ToUpper(url.substr(0, n)) == ToUpper(prefix);
    };
    if (!startsWithNoCase("http://") && !startsWithNoCase("https://"))
        return reject("Protocol \"" + url.substr(0, url.find(':')) + "\" not supported or disabled in libcurl");
    return id;
}

void HttpClient::Cancel(RequestId id) {
    auto it = impl_->transfers.find(id);
    if (it == impl_->transfers.end()) return;
    if (it->second.sent && !it->second.finished) vesk_fetch_cancel(impl_->token, static_cast<double>(id));
    impl_->transfers.erase(it);
}

void HttpClient::Poll() {
    Impl& impl = *impl_;
    for (auto& [id, t] : impl.transfers)
        if (!t.sent) impl.Send(t);
    // Only the answers that are here now: a callback's new request waits for the next Poll.
    std::deque<RequestId> ready;
    ready.swap(impl.done);
    for (RequestId id : ready) {
        auto it = impl.transfers.find(id);
        if (it == impl.transfers.end()) continue;  // cancelled meanwhile
        auto onDone = std::move(it->second.onDone);
        HttpResponse response = std::move(it->second.response);
        if (it->second.request.digest) response.digest = it->second.request.digest(response);
        impl.transfers.erase(it);
        if (onDone) onDone(std::move(response));
    }
}

void HttpClient::Wait(std::chrono::microseconds) {
    // The browser's event loop delivers the answers between frames; nothing to wait on here.
}

std::size_t HttpClient::InFlight() const {
    return impl_->transfers.size();
}

void HttpClient::SetMaxResponseBytes(std::size_t maxBytes) {
    impl_->maxResponseBytes = maxBytes;
}
std::size_t HttpClient::MaxResponseBytes() const {
    return impl_->maxResponseBytes;
}

}  // namespace vesk

extern "C" EMSCRIPTEN_KEEPALIVE void vesk_web_fetch_done(int client, double id, int status, char* statusLine,
                                                         char* headers, char* body, int bodyLen, char* error) {
    vesk::DeliverFetchAnswer(client, id, status, statusLine, headers, body, bodyLen, error);
}
