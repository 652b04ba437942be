#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace vesk {
namespace {

constexpr std::size_t kMaxIdleHandles = 8;
// A list's fifty thumbnails share a few kept-alive connections instead of
// opening fifty at once; the rest wait their turn in libcurl's queue.
constexpr long kMaxHostConnections = 6;
// Handing a request to the network thread and its answer back costs two
// thread wake-ups (tens of microseconds each on an idle core). For that long
// after it was busy the network thread looks for work without sleeping, and
// Wait looks for a finished transfer before it sleeps: a request sent from a
// callback, or an answer on loopback, is taken at once.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(150);

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string_view TrimFront(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A transfer as the network thread runs it: everything curl reads and writes.
struct Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    HttpRequest request;                               // url, limits, headers; its body moved below
    std::string requestBody;                           // curl reads from here while sending
    std::shared_ptr<const HttpBodySource> bodySource;  // or from here, when set
    std::uint64_t uploadOffset = 0;                    // PUT and streamed bodies go through the read callback
    bool reportsProgress = false;
    HttpTransferProgress progress;  // written here, copied to the caller's record in Poll
    curl_slist* headerList = nullptr;
    bool plainGet = false;  // a GET: its handle can be reused without a reset

    std::size_t maxBytes = 0;
    bool tooLarge = false;
    std::string body;
    HttpHeaders headers;
    std::string statusLine;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// A transfer as the frame loop knows it.
struct Pending {
    std::function<void(HttpResponse&&)> onDone;
    std::shared_ptr<HttpTransferProgress> progress;
    std::string rejectReason;  // set when the request never reaches the network
};

struct Finished {
    RequestId id = 0;
    HttpResponse response;
    std::optional<HttpTransferProgress> progress;  // the last figures, for a transfer that reports them
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (length > transfer->maxBytes - std::min(transfer->maxBytes, transfer->body.size())) {
        transfer->tooLarge = true;
        return 0;  // anything but `length` makes curl end the transfer
    }
    transfer->body.append(data, length);
    return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view raw(data, length);
    std::string_view line = TrimLineEnd(raw);
    if (line.starts_with("HTTP/")) {
        // A new response begins (after a redirect or a 100 Continue): only the
        // final one's status line and headers are kept.
        transfer->statusLine.assign(line);
        transfer->headers.clear();
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        if (!transfer->headers.empty()) {  // obsolete line folding
            transfer->headers.back().second += ' ';
            transfer->headers.back().second += TrimFront(line);
        }
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer->headers.emplace_back(std::string(line.substr(0, colon)),
                                       std::string(TrimFront(line.substr(colon + 1))));
    }
    return length;
}

std::uint64_t BodySize(const Transfer& transfer) {
    return transfer.bodySource ? transfer.bodySource->size() : transfer.requestBody.size();
}

size_t OnUploadRead(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t room = size * count;
    if (transfer->bodySource) {
        const size_t n = transfer->bodySource->Read(transfer->uploadOffset, std::span<char>(buffer, room));
        transfer->uploadOffset += n;
        return n;
    }
    const auto left = static_cast<size_t>(transfer->requestBody.size() - transfer->uploadOffset);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, transfer->requestBody.data() + transfer->uploadOffset, n);
    transfer->uploadOffset += n;
    return n;
}

// curl rewinds the body when it must send it again (a redirect keeping PUT).
int OnUploadSeek(void* user, curl_off_t offset, int origin) {
    auto* transfer = static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > BodySize(*transfer)) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    transfer->uploadOffset = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

void UpdateProgress(Transfer& transfer) {
    if (!transfer.reportsProgress || transfer.easy == nullptr) return;
    curl_off_t sent = 0, toSend = -1, received = 0, toReceive = -1;
    curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &toSend);
    curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &toReceive);
    auto bytes = [](curl_off_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; };
    HttpTransferProgress& p = transfer.progress;
    p.sent = bytes(sent);
    // curl knows the upload's length only once it has started sending.
    p.toSend = toSend > 0 ? bytes(toSend) : p.toSend;
    p.received = bytes(received);
    p.toReceive = bytes(toReceive);
}

HttpResponse BuildResponse(Transfer& transfer, CURLcode code) {
    HttpResponse response;
    if (code != CURLE_OK) {
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            response.error = "Response body too large";
        } else if (transfer.errorBuffer[0] != '\0') {
            response.error = TrimLineEnd(transfer.errorBuffer);
        } else {
            response.error = curl_easy_strerror(code);
        }
        return response;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
    response.ok = status < 400;
    if (!response.ok) {
        response.error =
            transfer.statusLine.empty() ? "HTTP " + std::to_string(status) : StatusLineText(transfer.statusLine);
    }
    response.body = std::move(transfer.body);
    response.headers = std::move(transfer.headers);
    return response;
}

}  // namespace

// An easy handle kept for the next transfer. After a GET it keeps its
// options (the next transfer sets every one that differs); after a POST or a
// PUT it is reset, so no body or upload setting can carry over.
struct IdleHandle {
    CURL* easy = nullptr;
    bool configured = false;  // the options every transfer shares are set
};

// Two sides: the frame loop's (Start, Cancel, Poll, Wait and the callbacks)
// and the network thread's (curl, every byte sent and received). They meet
// only in the queues under `mutex`.
struct HttpClient::Impl {
    // --- the frame loop's ---
    std::unordered_map<RequestId, Pending> pending;
    std::vector<RequestId> rejected;  // completed as failures in the next Poll
    RequestId nextId = 1;
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;

    // --- shared, under `mutex` ---
    std::mutex mutex;
    std::condition_variable finishedOne;
    std::vector<std::unique_ptr<Transfer>> toAdd;
    std::vector<RequestId> toCancel;
    std::deque<Finished> finished;
    std::unordered_map<RequestId, HttpTransferProgress> progressNow;  // of transfers that report it
    bool stopping = false;
    // Set with `toAdd`, `toCancel` or `finished` (under `mutex`), read without it while spinning.
    std::atomic<bool> workQueued{false};
    std::atomic<bool> anyFinished{false};

    // --- the network thread's ---
    CURLM* multi = nullptr;
    std::vector<IdleHandle> idleHandles;
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> running;
    std::thread thread;

    void Run();
    void Add(std::unique_ptr<Transfer> transfer);
    void Finish(Transfer& transfer, HttpResponse response);
    bool Configure(Transfer& t, bool configured);

    // Detaches the transfer from curl and keeps its easy handle for reuse.
    void Release(Transfer& transfer) {
        if (transfer.easy != nullptr) {
            curl_multi_remove_handle(multi, transfer.easy);
            if (idleHandles.size() < kMaxIdleHandles) {
                if (!transfer.plainGet) curl_easy_reset(transfer.easy);
                idleHandles.push_back({transfer.easy, transfer.plainGet});
            } else {
                curl_easy_cleanup(transfer.easy);
            }
            transfer.easy = nullptr;
        }
        curl_slist_free_all(transfer.headerList);
        transfer.headerList = nullptr;
    }
};

bool HttpClient::Impl::Configure(Transfer& t, bool configured) {
    CURL* easy = t.easy;
    const HttpRequest& request = t.request;
    const std::string method = HttpMethodName(request.method);
    if (!configured) {
        // What every transfer shares, set once per handle.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        // Offers every encoding this curl decodes (gzip, deflate, …): a JSON
        // answer travels compressed, the body handed on is the decoded one.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    }
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    // Set on every transfer: a kept handle holds the last transfer's (0: none).
    const auto asLong = [](long long v) { return v > 0 ? static_cast<long>(std::min<long long>(v, LONG_MAX)) : 0L; };
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, asLong(request.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, asLong(request.connectTimeout.count()));
    const bool lowSpeedCut = request.lowSpeedLimit > 0 && request.lowSpeedTime.count() > 0;
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, lowSpeedCut ? request.lowSpeedLimit : 0L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, lowSpeedCut ? asLong(request.lowSpeedTime.count()) : 0L);
    // Refuses a too long Content-Length up front; OnBody counts the rest.
    const auto maxFileSize = std::min<std::uint64_t>(t.maxBytes, std::numeric_limits<curl_off_t>::max());
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxFileSize));
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);

    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(BodySize(t)));
        if (t.bodySource) {
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, OnUploadRead);
            curl_easy_setopt(easy, CURLOPT_READDATA, &t);
            curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, OnUploadSeek);
            curl_easy_setopt(easy, CURLOPT_SEEKDATA, &t);
        } else {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.requestBody.data());
        }
    } else {
        // A real upload (not a relabelled POST), so redirects keep method and body.
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(BodySize(t)));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, OnUploadRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, OnUploadSeek);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, &t);
    }
    return true;
}

void HttpClient::Impl::Add(std::unique_ptr<Transfer> transfer) {
    Transfer& t = *transfer;
    bool configured = false;
    if (!idleHandles.empty()) {
        t.easy = idleHandles.back().easy;
        configured = idleHandles.back().configured;
        idleHandles.pop_back();
    } else {
        t.easy = curl_easy_init();
    }
    if (t.easy == nullptr) {
        HttpResponse failed;
        failed.error = "Could not create a transfer";
        Finish(t, std::move(failed));
        return;
    }
    Configure(t, configured);
    if (CURLMcode code = curl_multi_add_handle(multi, t.easy); code != CURLM_OK) {
        HttpResponse failed;
        failed.error = curl_multi_strerror(code);
        Finish(t, std::move(failed));
        return;
    }
    running.emplace(t.id, std::move(transfer));
}

// Hands the answer over to the frame loop (the transfer is then done with).
void HttpClient::Impl::Finish(Transfer& transfer, HttpResponse response) {
    UpdateProgress(transfer);
    Release(transfer);
    // What the caller asked to be made of the answer, made here, off the frame loop.
    if (transfer.request.digest) response.digest = transfer.request.digest(response);
    Finished done{transfer.id, std::move(response), std::nullopt};
    if (transfer.reportsProgress) done.progress = transfer.progress;
    {
        std::lock_guard lock(mutex);
        progressNow.erase(transfer.id);
        finished.push_back(std::move(done));
        anyFinished.store(true, std::memory_order_release);
    }
    finishedOne.notify_all();
}

void HttpClient::Impl::Run() {
    std::vector<std::unique_ptr<Transfer>> adding;
    std::vector<RequestId> cancelling;
    while (true) {
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            adding.swap(toAdd);
            cancelling.swap(toCancel);
            workQueued.store(false, std::memory_order_relaxed);
        }
        // This round had work: a next request may follow at once.
        bool busy = !adding.empty() || !cancelling.empty();
        // Added first: a request cancelled right after its start goes at once.
        for (auto& transfer : adding) Add(std::move(transfer));
        adding.clear();
        for (RequestId id : cancelling) {
            auto it = running.find(id);
            if (it == running.end()) continue;
            Release(*it->second);
            running.erase(it);
        }
        cancelling.clear();

        int active = 0;
        curl_multi_perform(multi, &active);
        bool anyProgress = false;
        for (auto& [id, transfer] : running) {
            UpdateProgress(*transfer);
            anyProgress = anyProgress || transfer->reportsProgress;
        }
        if (anyProgress) {
            std::lock_guard lock(mutex);
            for (auto& [id, transfer] : running)
                if (transfer->reportsProgress) progressNow[id] = transfer->progress;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            void* user = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
            const RequestId id = static_cast<Transfer*>(user)->id;
            const CURLcode code = message->data.result;
            auto it = running.find(id);
            if (it == running.end()) continue;
            std::unique_ptr<Transfer> transfer = std::move(it->second);
            running.erase(it);
            HttpResponse response = BuildResponse(*transfer, code);
            Finish(*transfer, std::move(response));
            busy = true;
        }
        // After a round that started, cancelled or ended a transfer, looks for
        // ready sockets and for queued work for a little while without sleeping.
        const auto spinUntil = std::chrono::steady_clock::now() + kSpinBeforeSleep;
        bool ready = false;
        while (!ready && busy && std::chrono::steady_clock::now() < spinUntil) {
            int sockets = 0;
            curl_multi_poll(multi, nullptr, 0, 0, &sockets);
            ready = sockets > 0 || workQueued.load(std::memory_order_acquire);
        }
        // Then sleeps on the sockets until curl has work or a start, a cancel
        // or the end wakes it (curl_multi_wakeup).
        if (!ready) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    InitCurlOnce();
    impl_->multi = curl_multi_init();
    if (impl_->multi) {
        curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
        impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
    }
}

HttpClient::~HttpClient() {
    if (impl_->thread.joinable()) {
        {
            std::lock_guard lock(impl_->mutex);
            impl_->stopping = true;
        }
        curl_multi_wakeup(impl_->multi);
        impl_->thread.join();
    }
    for (auto& [id, transfer] : impl_->running) {
        curl_multi_remove_handle(impl_->multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
        curl_slist_free_all(transfer->headerList);
    }
    for (auto& transfer : impl_->toAdd) curl_slist_free_all(transfer->headerList);
    for (const IdleHandle& idle : impl_->idleHandles) curl_easy_cleanup(idle.easy);
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void HttpClient::SetMaxResponseBytes(std::size_t maxBytes) {
    impl_->maxResponseBytes = maxBytes;
}
std::size_t HttpClient::MaxResponseBytes() const {
    return impl_->maxResponseBytes;
}
std::size_t HttpClient::InFlight() const {
    return impl_->pending.size();
}

RequestId HttpClient::Start(HttpRequest request, std::function<void(HttpResponse&&)> onDone) {
    Impl& impl = *impl_;
    const RequestId id = impl.nextId++;
    Pending& entry = impl.pending[id];
    entry.onDone = std::move(onDone);

    auto reject = [&](std::string reason) {
        entry.rejectReason = std::move(reason);
        impl.rejected.push_back(id);
        return id;
    };
    if (impl.multi == nullptr) return reject("Could not create a transfer");

    auto transfer = std::make_unique<Transfer>();
    Transfer& t = *transfer;
    t.id = id;
    t.maxBytes = impl.maxResponseBytes;
    const std::string method = HttpMethodName(request.method);

    bool hasExpect = false;
    for (const auto& [name, value] : request.headers) {
        // A line break would let a value smuggle in further headers.
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
            curl_slist_free_all(t.headerList);
            return reject("Invalid HTTP header name or value");  // values may be secret: not shown
        }
        hasExpect = hasExpect || HttpHeaderNameEquals(name, "Expect");
        // "Name;" is curl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    if (!hasExpect && method != "GET") {
        // No 100-continue round trip before a large body (a GET sends none).
        t.headerList = curl_slist_append(t.headerList, "Expect:");
    }

    t.requestBody = std::move(request.body);
    t.bodySource = std::move(request.bodySource);
    entry.progress = std::move(request.progress);
    if (entry.progress) {
        *entry.progress = {};
        if (method != "GET") entry.progress->toSend = BodySize(t);
        t.reportsProgress = true;
        t.progress = *entry.progress;
    }
    // Only a GET without progress reporting leaves nothing on its handle
    // that the next transfer does not set again.
    t.plainGet = method == "GET" && !t.reportsProgress;
    t.request = std::move(request);
    // One wake-up for a queue: the thread takes all of it at once (fifty
    // thumbnails started in one frame cost one system call, not fifty).
    bool wake = false;
    {
        std::lock_guard lock(impl.mutex);
        wake = impl.toAdd.empty();
        impl.toAdd.push_back(std::move(transfer));
        impl.workQueued.store(true, std::memory_order_release);
    }
    if (wake) curl_multi_wakeup(impl.multi);
    return id;
}

void HttpClient::Cancel(RequestId id) {
    auto it = impl_->pending.find(id);
    if (it == impl_->pending.end()) return;
    const bool reachedNetwork = it->second.rejectReason.empty();
    impl_->pending.erase(it);
    if (!reachedNetwork) return;
    bool wake = false;
    {
        std::lock_guard lock(impl_->mutex);
        wake = impl_->toCancel.empty();
        impl_->toCancel.push_back(id);
        impl_->workQueued.store(true, std::memory_order_release);
    }
    if (wake) curl_multi_wakeup(impl_->multi);
}

void HttpClient::Poll() {
    Impl& impl = *impl_;
    std::deque<Finished> done;
    for (RequestId id : impl.rejected) {
        auto it = impl.pending.find(id);
        if (it == impl.pending.end()) continue;  // cancelled meanwhile
        Finished rejected{id, {}, std::nullopt};
        rejected.response.error = it->second.rejectReason;
        done.push_back(std::move(rejected));
    }
    impl.rejected.clear();
    {
        std::lock_guard lock(impl.mutex);
        for (auto& [id, figures] : impl.progressNow) {
            auto it = impl.pending.find(id);
            if (it != impl.pending.end() && it->second.progress) *it->second.progress = figures;
        }
        for (Finished& f : impl.finished) done.push_back(std::move(f));
        impl.finished.clear();
        impl.anyFinished.store(false, std::memory_order_relaxed);
    }

    // Collected first, then called back: a callback may cancel a transfer
    // that finished in this same round, which must then stay silent.
    for (Finished& f : done) {
        auto it = impl.pending.find(f.id);
        if (it == impl.pending.end()) continue;  // cancelled meanwhile
        Pending entry = std::move(it->second);
        impl.pending.erase(it);
        if (entry.progress && f.progress) *entry.progress = *f.progress;
        if (entry.onDone) entry.onDone(std::move(f.response));
    }
}

void HttpClient::Wait(std::chrono::microseconds maxWait) {
    Impl& impl = *impl_;
    if (impl.pending.empty() || !impl.rejected.empty()) return;
    const auto spinUntil = std::chrono::steady_clock::now() + std::min(maxWait, kSpinBeforeSleep);
    while (std::chrono::steady_clock::now() < spinUntil)
        if (impl.anyFinished.load(std::memory_order_acquire)) return;
    std::unique_lock lock(impl.mutex);
    impl.finishedOne.wait_for(lock, maxWait, [&impl] { return !impl.finished.empty(); });
}

}  // namespace vesk
