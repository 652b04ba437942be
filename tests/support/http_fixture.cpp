/*
 * Runs a small HTTP/1.1 server on the loopback interface for tests, with answers that can also be
 * slow, cut short or withheld. One thread accepts connections and gives each its own thread, which
 * loops: read a request, record it, pick an answer, send it. Routes, queues, record and counts are
 * shared with the test's thread under one mutex, which is not held while a handler runs or bytes
 * move. Stop writes once to an eventfd that nobody reads, so it stays readable and wakes every
 * poll. The FixtureResponse builders only describe an answer; ServeConnection acts on the
 * description.
 */
#include "support/http_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vesk {
namespace {

// Bounds on what a request may make the server buffer: 1 MiB for the head, 512 MiB for the body.
// Past either one ReadRequest gives up and the connection ends.
constexpr std::size_t kMaxHeadBytes = 1u * 1024 * 1024;
constexpr std::size_t kMaxBodyBytes = 512u * 1024 * 1024;

// Folds ASCII letters only, so the result does not depend on the locale.
bool NameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool ContainsToken(std::string_view value, std::string_view token) {
    // Comma-separated tokens, any letter case ("Transfer-Encoding: gzip, chunked").
    std::size_t start = 0;
    // The <= lets an empty last item be looked at, and the loop still ends because start then
    // moves past the size. "gzip, chunked" is split into "gzip" and " chunked"; the second matches
    // "chunked" once its space is trimmed.
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string_view::npos) end = value.size();
        std::string_view item = value.substr(start, end - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (NameEquals(item, token)) return true;
        start = end + 1;
    }
    return false;
}

std::string ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        // A status not listed still gets a phrase: 418 gives "Status 418".
        default:
            return "Status " + std::to_string(status);
    }
}

// Socket input with a read-ahead buffer; every wait also wakes on Stop.
class Reader {
public:
    // Borrows both descriptors; ServeConnection closes the socket. One Reader must serve the whole
    // connection, because bytes read past one request stay in buffer_ as the start of the next.
    Reader(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}

    // Appends whatever arrives; false on end of stream, error or Stop.
    bool ReadMore() {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        while (true) {
            int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            // Stop wins even when data is ready too, so a client that keeps sending cannot delay
            // it.
            if (ready < 0 || (fds[1].revents & POLLIN) != 0) return false;
            break;
        }
        char chunk[16384];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // The text up to (not including) `delimiter`, consumed with it.
    std::optional<std::string> ReadUntil(std::string_view delimiter, std::size_t maxBytes) {
        while (true) {
            // Searched from the start after each read, so a delimiter split between two reads is
            // found too.
            std::size_t at = buffer_.find(delimiter);
            if (at != std::string::npos) {
                std::string text = buffer_.substr(0, at);
                buffer_.erase(0, at + delimiter.size());
                return text;
            }
            // The limit counts only while the delimiter is absent and is checked before reading
            // on, so one read may still carry the buffer past it.
            if (buffer_.size() > maxBytes || !ReadMore()) return std::nullopt;
        }
    }

    std::optional<std::string> ReadExactly(std::size_t count) {
        // Bytes that came along with an earlier read are used first, so a body that arrived with
        // its head needs no wait. A count of 0 gives an empty string at once.
        while (buffer_.size() < count) {
            if (!ReadMore()) return std::nullopt;
        }
        std::string text = buffer_.substr(0, count);
        buffer_.erase(0, count);
        return text;
    }

private:
    int fd_;
    int stopFd_;
    std::string buffer_;
};

bool SendAll(int fd, int stopFd, std::string_view data) {
    // send may take only part of the data; the loop drops what went out and waits for room again.
    // Empty data succeeds without touching the socket.
    while (!data.empty()) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[1].revents & POLLIN) != 0) return false;
        // MSG_NOSIGNAL turns a client that hung up into an error result; a SIGPIPE would by
        // default end the whole test process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Sleeps for `delay` unless Stop comes first; false when stopped.
bool SleepUnlessStopped(int stopFd, std::chrono::milliseconds delay) {
    // With a fixed deadline an interrupted poll does not stretch the total: each round waits only
    // for what is left.
    auto deadline = std::chrono::steady_clock::now() + delay;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a whole millisecond left is cut to 0 and counts as done.
        if (left.count() <= 0) return true;
        pollfd stop = {stopFd, POLLIN, 0};
        int ready = ::poll(&stop, 1, static_cast<int>(left.count()));
        if (ready > 0) return false;
    }
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Reads one request; nullopt when the connection ended or sent something unreadable.
std::optional<RecordedRequest> ReadRequest(Reader& reader, int fd, int stopFd) {
    // The delimiter also takes the last header line's own line break, which is why a missing
    // "\r\n" below means the last line and not an error.
    auto head = reader.ReadUntil("\r\n\r\n", kMaxHeadBytes);
    if (!head) return std::nullopt;
    RecordedRequest request;
    std::string_view rest = *head;
    std::size_t lineEnd = rest.find("\r\n");
    std::string_view requestLine = rest.substr(0, lineEnd);
    rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 2);

    std::size_t firstSpace = requestLine.find(' ');
    std::size_t lastSpace = requestLine.rfind(' ');
    // "GET /a?x=1 HTTP/1.1" is split at its outer spaces into method, target and version. A line
    // with one space or none is refused.
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return std::nullopt;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.version = requestLine.substr(lastSpace + 1);
    // "/a?x=1" becomes path "/a" and query "x=1". Without a question mark npos makes the path the
    // whole target. Nothing is percent-decoded, so routes must be written as the client sends
    // them.
    std::size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos) request.query = request.target.substr(question + 1);

    while (!rest.empty()) {
        lineEnd = rest.find("\r\n");
        std::string_view line = rest.substr(0, lineEnd);
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 2);
        // Only the first colon splits, so "Host: a:80" has the value "a:80". A line without a
        // colon is passed over, and repeated names are all kept in order.
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
    }

    // A client sending this header may hold its body back until the interim answer arrives, so
    // that answer must go out before the body is read.
    auto expect = request.Header("Expect");
    if (expect && NameEquals(*expect, "100-continue") && !SendAll(fd, stopFd, "HTTP/1.1 100 Continue\r\n\r\n")) {
        return std::nullopt;
    }

    // Chunked coding is looked for first, and a Content-Length beside it is ignored. With neither,
    // the body stays empty and whatever follows is read as the next request.
    auto encoding = request.Header("Transfer-Encoding");
    if (encoding && ContainsToken(*encoding, "chunked")) {
        while (true) {
            auto sizeLine = reader.ReadUntil("\r\n", 1024);
            if (!sizeLine) return std::nullopt;
            std::size_t size = 0;
            try {
                // Sizes are hexadecimal, and an extension after ';' is cut off: "1a;x=y" gives 26.
                // stoul throws when there is no number or it is too large.
                size = std::stoul(sizeLine->substr(0, sizeLine->find(';')), nullptr, 16);
            } catch (...) {
                return std::nullopt;
            }
            // Adding a huge size to the body's length could overflow; this subtraction cannot,
            // since the body never grows past the limit.
            if (size > kMaxBodyBytes - request.body.size()) return std::nullopt;
            if (size == 0) {
                // Trailers, up to the empty line.
                while (true) {
                    // Trailer lines are dropped but must be consumed, or they would be taken for
                    // the head of the next request.
                    auto trailer = reader.ReadUntil("\r\n", kMaxHeadBytes);
                    if (!trailer) return std::nullopt;
                    if (trailer->empty()) break;
                }
                break;
            }
            auto data = reader.ReadExactly(size);
            // The two extra bytes are the line break after the chunk's data; left in the buffer,
            // they would be read as the next size line.
            if (!data || !reader.ReadExactly(2)) return std::nullopt;
            request.body += *data;
        }
    } else if (auto length = request.Header("Content-Length")) {
        std::size_t size = 0;
        try {
            size = std::stoul(*length);
        } catch (...) {
            return std::nullopt;
        }
        // Checked before reading, so too large a claim is refused without waiting for its bytes.
        if (size > kMaxBodyBytes) return std::nullopt;
        auto body = reader.ReadExactly(size);
        if (!body) return std::nullopt;
        request.body = std::move(*body);
    }
    return request;
}

// `contentLength` nullopt: the body follows chunked.
std::string ResponseHead(const FixtureResponse& response, std::optional<std::size_t> contentLength, bool close) {
    // Announces either a length or chunked framing, never both. The caller must send a body to
    // match, except for a cut-off answer, which falls short of its length on purpose.
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       (response.reason.empty() ? ReasonPhrase(response.status) : response.reason) + "\r\n";
    if (!response.contentType.empty()) head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    if (contentLength) {
        head += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
    } else {
        head += "Transfer-Encoding: chunked\r\n";
    }
    if (close) head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

std::string ChunkedBody(std::string_view body) {
    static constexpr std::size_t kChunk = 4096;
    std::string out;
    char size[32];
    // 5000 bytes become a chunk of 4096 ("1000" in hexadecimal) and one of 904 ("388"), then the
    // closing zero chunk. An empty body is the zero chunk alone.
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
        std::string_view chunk = body.substr(at, kChunk);
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        out += size;
        out += chunk;
        out += "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

sockaddr_in Loopback(int port) {
    // Port 0 lets the system pick a free port, which BoundPort reads back after bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

}  // namespace

// Gives the first header of that name, in any letter case. A header that is present but empty
// gives an empty string, not nullopt.
std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (NameEquals(key, name)) return value;
    }
    return std::nullopt;
}

// Leaves contentType at the struct's default, unlike the builders that go through Text.
FixtureResponse FixtureResponse::Json(std::string json, int status) {
    FixtureResponse response;
    response.status = status;
    response.body = std::move(json);
    return response;
}

// The base of most other builders. It sets status, body and type only, so ending, delay and
// framing keep the struct's defaults.
FixtureResponse FixtureResponse::Text(int status, std::string body, std::string contentType) {
    FixtureResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

FixtureResponse FixtureResponse::Html(std::string html, int status) {
    return Text(status, std::move(html), "text/html; charset=utf-8");
}

FixtureResponse FixtureResponse::Bytes(std::string bytes, std::string contentType) {
    return Text(200, std::move(bytes), std::move(contentType));
}

FixtureResponse FixtureResponse::Bytes(const std::vector<std::uint8_t>& bytes, std::string contentType) {
    return Bytes(std::string(bytes.begin(), bytes.end()), std::move(contentType));
}

// The reason phrase is the body as well, so a 404 carries the text "Not Found".
FixtureResponse FixtureResponse::Status(int status) {
    return Text(status, ReasonPhrase(status));
}

FixtureResponse FixtureResponse::Redirect(std::string location, int status) {
    FixtureResponse response = Text(status, {});
    response.headers.emplace_back("Location", std::move(location));
    return response;
}

// CutOff("abc", 10) announces 10 bytes and sends 3, so the client is still waiting for 7 when the
// connection ends.
FixtureResponse FixtureResponse::CutOff(std::string bodySoFar, std::size_t claimedLength) {
    FixtureResponse response = Text(200, std::move(bodySoFar), "application/octet-stream");
    response.ending = Ending::CutOff;
    response.claimedLength = claimedLength;
    return response;
}

// Sends the same short answer as CutOff, but the connection is then aborted, so the client meets a
// reset and not an orderly end of stream.
FixtureResponse FixtureResponse::Reset(std::string bodySoFar, std::size_t claimedLength) {
    FixtureResponse response = CutOff(std::move(bodySoFar), claimedLength);
    response.ending = Ending::Reset;
    return response;
}

// The request is still read and recorded; only the answer is withheld.
FixtureResponse FixtureResponse::Drop() {
    FixtureResponse response;
    response.ending = Ending::DropConnection;
    return response;
}

// Like the modifiers below it changes a copy, so calls can be chained and one response can be the
// base of several. The wait comes before the first byte, or before the connection is dropped.
FixtureResponse FixtureResponse::After(std::chrono::milliseconds wait) const {
    FixtureResponse response = *this;
    response.delay = wait;
    return response;
}

// The interval lies between single bytes, those of the head included. ServeConnection applies it
// only to complete answers.
FixtureResponse FixtureResponse::Trickled(std::chrono::milliseconds interval) const {
    FixtureResponse copy = *this;
    copy.trickle = interval;
    return copy;
}

// Makes no difference to answers sent without a body or cut off.
FixtureResponse FixtureResponse::Chunked() const {
    FixtureResponse response = *this;
    response.chunked = true;
    return response;
}

// Appends without replacing, so a name given twice is sent twice.
FixtureResponse FixtureResponse::WithHeader(std::string name, std::string value) const {
    FixtureResponse response = *this;
    response.headers.emplace_back(std::move(name), std::move(value));
    return response;
}

HttpFixtureServer::HttpFixtureServer() {
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (stopFd_ < 0 || listenFd_ < 0) throw std::runtime_error("fixture server: no socket");
    int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Loopback(0);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 128) != 0) {
        throw std::runtime_error(std::string("fixture server: ") + std::strerror(errno));
    }
    // The port must be read back after bind, since the system chose it; servers running side by
    // side thus get different ones.
    port_ = BoundPort(listenFd_);
    fallback_ = [](const RecordedRequest&) { return FixtureResponse::Status(404); };
    // Started last, because the thread uses the listening socket and its first request may already
    // need fallback_.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpFixtureServer::~HttpFixtureServer() {
    // Must come before stopFd_ is closed: it joins the threads that poll that descriptor.
    Stop();
    ::close(stopFd_);
}

std::string HttpFixtureServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void HttpFixtureServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Lets the destructor run after an explicit Stop without closing or joining anything
        // twice.
        if (stopped_) return;
        stopped_ = true;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stopFd_, &one, sizeof one);
    // The acceptor goes first. Once it is joined, nothing uses the listening socket and no
    // connection can be added to the list taken below.
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    std::vector<ConnectionThread> threads;
    {
        // The list is taken under the lock but joined outside it: a connection thread may still
        // need the mutex to end its count, and would never finish while Stop held it.
        std::lock_guard lock(mutex_);
        threads.swap(connections_);
    }
    for (ConnectionThread& connection : threads) connection.thread.join();
}

void HttpFixtureServer::AcceptLoop() {
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[1].revents & POLLIN) != 0) return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Without TCP_NODELAY small sends could be held back and merged, which would blur trickled
        // answers and delay the separately sent last byte.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard lock(mutex_);
        // Finished threads are cleared when a new connection comes, so they do not pile up.
        // Joining under the lock is fine here, since finished is set after the thread's last use
        // of the mutex.
        std::erase_if(connections_, [](ConnectionThread& done) {
            if (!done.finished->load()) return false;
            done.thread.join();
            return true;
        });
        // Numbers start at 1 and are copied into each recorded request, so a test can tell a
        // reused connection from a new one.
        const std::uint64_t connection = ++connectionCount_;
        // Shared between the thread and its list entry, because the entry itself moves when the
        // vector grows.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        connections_.push_back({std::thread([this, fd, connection, finished] {
                                    ServeConnection(fd, connection);
                                    finished->store(true);
                                }),
                                finished});
    }
}

void HttpFixtureServer::ServeConnection(int fd, std::uint64_t connection) {
    Reader reader(fd, stopFd_);
    while (true) {
        std::optional<RecordedRequest> request = ReadRequest(reader, fd, stopFd_);
        // Also the ordinary end of a kept-alive connection, when the client closes it between
        // requests.
        if (!request) break;
        request->connection = connection;
        {
            std::lock_guard lock(mutex_);
            // Recorded before an answer is chosen, so a handler that reads the record finds its
            // own request there.
            record_.push_back(*request);
        }
        recorded_.notify_all();
        // Counts the request in flight until it is answered or given up. The
        // count ends before the answer's last byte is sent: once the client has
        // the whole answer it may send its next request on another connection,
        // and that one must not find this one still counted.
        struct Answering {
            HttpFixtureServer& server;
            PathInFlight& path;
            bool counted = true;
            Answering(HttpFixtureServer& s, const std::string& p) : server(s), path(Count(s, p)) {}
            // Locks, counts and returns a reference that is used again after the lock is released.
            // Entries of pathInFlight_ must therefore stay in place; ClearRecord only resets their
            // numbers.
            static PathInFlight& Count(HttpFixtureServer& s, const std::string& p) {
                std::lock_guard lock(s.mutex_);
                s.maxInFlight_ = std::max(s.maxInFlight_, ++s.inFlight_);
                PathInFlight& counts = s.pathInFlight_[p];
                counts.most = std::max(counts.most, ++counts.now);
                return counts;
            }
            void End() {
                // Both sendAnswer and the destructor may call this; the flag keeps one request
                // from being subtracted twice.
                if (!counted) return;
                counted = false;
                std::lock_guard lock(server.mutex_);
                --server.inFlight_;
                --path.now;
            }
            ~Answering() { End(); }
        } answering(*this, request->path);
        // Sends all but the last byte, ends the count, then the last byte.
        auto sendAnswer = [&](std::string_view message) {
            // "abc" goes out as "ab", then the count ends, then "c". If the first part fails, the
            // destructor ends the count.
            if (message.size() > 1 && !SendAll(fd, stopFd_, message.substr(0, message.size() - 1))) return false;
            answering.End();
            return SendAll(fd, stopFd_, message.substr(message.empty() ? 0 : message.size() - 1));
        };

        FixtureResponse response = Answer(*request);
        // The request counts as in flight during this wait, so delayed answers are a way to make
        // requests overlap.
        if (response.delay.count() > 0 && !SleepUnlessStopped(stopFd_, response.delay)) break;
        // Leaving the loop destroys answering before the socket is closed, so the count has ended
        // by the time the client notices.
        if (response.ending == FixtureResponse::Ending::DropConnection) break;

        const bool clientCloses =
            request->Header("Connection").has_value() && ContainsToken(*request->Header("Connection"), "close");
        // HTTP has no body in these answers; one sent anyway would be read as the start of the
        // next answer on the connection.
        const bool headOnly = NameEquals(request->method, "HEAD") || response.status == 204 || response.status == 304;
        if (response.ending == FixtureResponse::Ending::Complete) {
            const bool close = response.closeAfter || clientCloses;
            const bool chunked = response.chunked && !headOnly;
            std::string message = ResponseHead(
                response, chunked ? std::nullopt : std::optional<std::size_t>(headOnly ? 0 : response.body.size()),
                close);
            if (chunked) {
                message += ChunkedBody(response.body);
            } else if (!headOnly) {
                message += response.body;
            }
            if (response.trickle.count() > 0) {
                bool sent = true;
                // A 100-byte message at 10 ms has 99 waits, about one second. The count ends just
                // before the last byte, as in sendAnswer, and no wait follows that byte.
                for (std::size_t i = 0; sent && i < message.size(); ++i) {
                    if (i + 1 == message.size()) answering.End();
                    sent = SendAll(fd, stopFd_, std::string_view(message).substr(i, 1)) &&
                           (i + 1 == message.size() || SleepUnlessStopped(stopFd_, response.trickle));
                }
                if (!sent || close) break;
                continue;
            }
            if (!sendAnswer(message) || close) break;
            continue;
        }
        // Cut off: announce more than is sent, then end the connection.
        std::string message = ResponseHead(response, response.claimedLength, false) + response.body;
        // The result is not needed, as the connection ends either way.
        SendAll(fd, stopFd_, message);
        if (response.ending == FixtureResponse::Ending::Reset) {
            linger abort = {1, 0};  // close() now sends RST
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        break;
    }
    ::close(fd);
}

FixtureResponse HttpFixtureServer::Answer(const RecordedRequest& request) {
    // A copy, so the handler stays valid if the test replaces the route while it runs.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Answers are looked for in this order: the path's own queue, an exact route, the longest
        // matching pattern, the general queue, the fallback. A queued answer is used once, a route
        // again and again.
        if (auto it = pathQueues_.find(request.path); it != pathQueues_.end() && !it->second.empty()) {
            FixtureResponse response = std::move(it->second.front());
            it->second.pop_front();
            return response;
        }
        if (auto it = routes_.find(request.path); it != routes_.end()) {
            handler = it->second;
        } else {
            std::size_t best = 0;
            for (const auto& [pattern, route] : routes_) {
                if (pattern.empty() || pattern.back() != '*') continue;
                std::string_view prefix(pattern.data(), pattern.size() - 1);
                if (request.path.starts_with(prefix) && prefix.size() + 1 > best) {
                    best = prefix.size() + 1;
                    handler = route;
                }
            }
        }
        // Reached only when no route gave a handler, so an answer in the general queue does not
        // override a route.
        if (!handler && !queue_.empty()) {
            FixtureResponse response = std::move(queue_.front());
            queue_.pop_front();
            return response;
        }
        if (!handler) handler = fallback_;
    }
    // Handlers run outside the lock, so they may read the record.
    return handler(request);
}

void HttpFixtureServer::Enqueue(FixtureResponse response) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(response));
}

// Comes before any route for the path, and the route takes over again once the queue is empty. One
// queued 500 on a routed path means fail once, then succeed.
void HttpFixtureServer::Enqueue(std::string path, FixtureResponse response) {
    std::lock_guard lock(mutex_);
    pathQueues_[std::move(path)].push_back(std::move(response));
}

// A path ending in '*' is a prefix pattern. Routing the same path again replaces its handler from
// the next lookup on.
void HttpFixtureServer::Route(std::string path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[std::move(path)] = std::move(handler);
}

void HttpFixtureServer::Route(std::string path, FixtureResponse response) {
    // The lambda owns the response and returns a copy each time, so one route can answer repeated
    // requests.
    Route(std::move(path), [response = std::move(response)](const RecordedRequest&) { return response; });
}

void HttpFixtureServer::SetFallback(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

// Returns a copy, since connection threads may add to the record as soon as the lock is released.
std::vector<RecordedRequest> HttpFixtureServer::Requests() const {
    std::lock_guard lock(mutex_);
    return record_;
}

std::vector<RecordedRequest> HttpFixtureServer::RequestsTo(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest& request : record_) {
        if (request.path == path) matching.push_back(request);
    }
    return matching;
}

std::size_t HttpFixtureServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return record_.size();
}

std::optional<RecordedRequest> HttpFixtureServer::LastRequest() const {
    std::lock_guard lock(mutex_);
    if (record_.empty()) return std::nullopt;
    return record_.back();
}

bool HttpFixtureServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so a count already reached returns at once; on
    // timeout the result is false. Requests count from the last ClearRecord, and their answers may
    // still be pending.
    return recorded_.wait_for(lock, timeout, [&] { return record_.size() >= count; });
}

std::size_t HttpFixtureServer::InFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

std::size_t HttpFixtureServer::MaxInFlight() const {
    std::lock_guard lock(mutex_);
    return maxInFlight_;
}

std::size_t HttpFixtureServer::MaxInFlight(std::string_view path) const {
    std::lock_guard lock(mutex_);
    // find does not add an entry, so asking about a path never requested gives 0 and leaves the
    // map unchanged.
    auto it = pathInFlight_.find(path);
    return it == pathInFlight_.end() ? 0 : it->second.most;
}

std::size_t HttpFixtureServer::ConnectionCount() const {
    std::lock_guard lock(mutex_);
    return connectionCount_;
}

void HttpFixtureServer::ClearRecord() {
    std::lock_guard lock(mutex_);
    record_.clear();
    // Requests still being answered are subtracted later, so the running counts stay and the peaks
    // restart from them, not from 0. The connection count is not reset either.
    maxInFlight_ = inFlight_;
    for (auto& [path, counts] : pathInFlight_) counts.most = counts.now;
}

RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    // Bound but never listening: attempts to connect are refused, and holding the socket keeps the
    // port from being given to someone else.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("refusing port: cannot bind");
    }
    port_ = BoundPort(fd_);
}

RefusingPort::~RefusingPort() {
    ::close(fd_);
}

std::string RefusingPort::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace vesk
