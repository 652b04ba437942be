#pragma once
// A scriptable HTTP/1.1 server on 127.0.0.1 for tests, with its own threads.
//
// Tests script what the server answers (in order, per path, or by handler),
// including faults a real server rarely shows on demand: a connection cut or
// reset in the middle of the body, a connection dropped without an answer, a
// slow answer. Every request is recorded exactly as it arrived (method, target
// with its query undecoded, headers, body, which TCP connection carried it).
//
// It is written on plain sockets rather than cpp-httplib: httplib decodes the
// target, swallows multipart bodies into parsed parts and cannot cut a body short.
//
// Destroy HTTP clients before the server or not; the server's Stop returns at
// once either way (idle keep-alive connections are closed).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vesk {

struct RecordedRequest {
    std::string method;   // as sent, e.g. "GET"
    std::string target;   // path and query exactly as received, e.g. "/api/stories?filters%5Btag%5D=x"
    std::string path;     // the target up to '?'
    std::string query;    // after '?', empty when there is none
    std::string version;  // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;                                          // the whole body (chunked bodies joined)
    std::uint64_t connection = 0;                              // number of the TCP connection it came on, from 1

    // The first header of that name (any letter case), or nullopt.
    std::optional<std::string> Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const { return Header(name).has_value(); }
};

struct FixtureResponse {
    enum class Ending {
        Complete,        // the whole answer; the connection stays open for more
        CutOff,          // head with Content-Length `claimedLength`, the body so far, then close
        Reset,           // like CutOff, but the socket is reset (RST) instead of closed
        DropConnection,  // close without answering at all
    };

    int status = 200;
    std::string reason;  // empty: the usual phrase for the status ("Not Found")
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;  // sent after Content-Type
    std::string body;
    std::chrono::milliseconds delay{0};  // waited before answering
    Ending ending = Ending::Complete;
    std::size_t claimedLength = 0;         // Content-Length sent by CutOff and Reset
    bool closeAfter = false;               // close the connection after a complete answer
    bool chunked = false;                  // a complete answer sent chunked, without Content-Length
    std::chrono::milliseconds trickle{0};  // > 0: the answer goes out one byte per this interval

    static FixtureResponse Json(std::string json, int status = 200);
    static FixtureResponse JsonNull() { return Json("null"); }
    static FixtureResponse Text(int status, std::string body, std::string contentType = "text/plain; charset=utf-8");
    static FixtureResponse Html(std::string html = "<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>",
                                int status = 200);
    static FixtureResponse Bytes(std::string bytes, std::string contentType);
    static FixtureResponse Bytes(const std::vector<std::uint8_t>& bytes, std::string contentType);
    // Status with a short text body (its reason phrase).
    static FixtureResponse Status(int status);
    static FixtureResponse Redirect(std::string location, int status = 302);
    // Sends `bodySoFar` of a body announced as `claimedLength` bytes, then closes (or resets).
    static FixtureResponse CutOff(std::string bodySoFar, std::size_t claimedLength);
    static FixtureResponse Reset(std::string bodySoFar, std::size_t claimedLength);
    static FixtureResponse Drop();

    // The same answer after a delay (a slow server).
    FixtureResponse After(std::chrono::milliseconds wait) const;
    FixtureResponse WithHeader(std::string name, std::string value) const;
    FixtureResponse Chunked() const;
    // The same answer one byte per `interval` (a server that trickles).
    FixtureResponse Trickled(std::chrono::milliseconds interval) const;
};

class HttpFixtureServer {
public:
    using Handler = std::function<FixtureResponse(const RecordedRequest&)>;

    // Listens on 127.0.0.1 on a free port and serves at once.
    HttpFixtureServer();
    ~HttpFixtureServer();
    HttpFixtureServer(const HttpFixtureServer&) = delete;
    HttpFixtureServer& operator=(const HttpFixtureServer&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"
    std::string Url(std::string_view target) const { return BaseUrl() + std::string(target); }

    // Closes the listening socket and every connection; later connections are
    // refused. Waits for the server's threads. Called by the destructor.
    void Stop();

    // Scripting. A request is answered by the first that applies:
    //   1. the queue of its path (Enqueue(path, ...)), oldest first;
    //   2. the route of its path (Route), exact or the longest "prefix*" match;
    //   3. the general queue (Enqueue(response)), oldest first;
    //   4. the fallback (by default 404 "Not Found").
    // Paths are compared with the target's path as received (not decoded).
    // Note: curl sends a request again, once, on a new connection when a reused
    // connection closes before any answer (Drop on a kept-alive connection).
    void Enqueue(FixtureResponse response);
    void Enqueue(std::string path, FixtureResponse response);
    void Route(std::string path, Handler handler);
    void Route(std::string path, FixtureResponse response);  // the same answer every time
    void SetFallback(Handler handler);

    // The record, safe to read while the server runs.
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(std::string_view path) const;
    std::size_t RequestCount() const;
    std::optional<RecordedRequest> LastRequest() const;
    // Waits (in real time) until at least `count` requests have arrived.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    std::size_t ConnectionCount() const;  // TCP connections accepted so far
    // Requests received and not yet answered (or given up) now, and the most at once so far.
    std::size_t InFlight() const;
    std::size_t MaxInFlight() const;
    // The most requests to `path` in flight at once so far.
    std::size_t MaxInFlight(std::string_view path) const;
    void ClearRecord();

private:
    void AcceptLoop();
    void ServeConnection(int fd, std::uint64_t connection);
    FixtureResponse Answer(const RecordedRequest& request);

    int listenFd_ = -1;
    int stopFd_ = -1;  // an eventfd, readable once Stop has begun
    int port_ = 0;
    std::thread acceptor_;

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    struct ConnectionThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<ConnectionThread> connections_;  // finished ones are joined as new ones arrive
    std::uint64_t connectionCount_ = 0;
    std::size_t inFlight_ = 0, maxInFlight_ = 0;
    struct PathInFlight {
        std::size_t now = 0, most = 0;
    };
    std::map<std::string, PathInFlight, std::less<>> pathInFlight_;
    std::vector<RecordedRequest> record_;
    std::deque<FixtureResponse> queue_;
    std::map<std::string, std::deque<FixtureResponse>, std::less<>> pathQueues_;
    std::map<std::string, Handler, std::less<>> routes_;
    Handler fallback_;
    bool stopped_ = false;
};

// A loopback port that refuses every connection (bound, never listening) for
// as long as the object lives, so no other test can take it meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace vesk
