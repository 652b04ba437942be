// Cost of one request through HttpClient against plain libcurl multi doing the
// same sequential GETs on the same loopback server, in the same run.
//
//   bench_http_engine      both benchmarks, interleaved repetitions, then the
//                          ratio of the medians (flags given override the defaults)
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "interleaved_main.h"
#include "platform/net/http_client.h"
#include "ratio_reporter.h"

namespace {

constexpr const char* kBody =
    R"({"data":[{"id":1,"attributes":{"title":"Old mill","tag":"place","latitude":44.39,"longitude":7.55}}],)"
    R"("meta":{"pagination":{"page":1,"pageSize":25,"pageCount":1,"total":1}}})";

// One server for the whole run; keep-alive without a request cap, so both
// clients measure requests on a warm connection.
class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_keep_alive_max_count(1u << 30);
        server_.set_tcp_nodelay(true);  // else Nagle and delayed ACKs add 40 ms to each answer
        server_.Get("/api/stories", [](const httplib::Request&, httplib::Response& response) {
            // The story server's type; a body this small goes uncompressed, as
            // the story server sends it (this server compresses only "application/json").
            response.set_content(kBody, "application/json; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/stories"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

LoopbackServer& Server() {
    static LoopbackServer server;
    return server;
}

void BM_HttpClient(benchmark::State& state) {
    const std::string url = Server().Url();
    vesk::HttpClient client;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bool done = false;
        client.Start({vesk::HttpMethod::Get, url, {}, ""}, [&](vesk::HttpResponse&& response) {
            if (!response.ok) state.SkipWithError(response.error.c_str());
            bytes += response.body.size();
            done = true;
        });
        while (!done) {
            client.Poll();
            if (!done) client.Wait(std::chrono::milliseconds(100));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The floor: one multi handle, one reused easy handle, the same loop shape.
void BM_RawCurlMulti(benchmark::State& state) {
    const std::string url = Server().Url();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    std::string body;
    std::size_t bytes = 0;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // the same request as HttpClient's
    for (auto _ : state) {
        body.clear();
        curl_multi_add_handle(multi, easy);
        bool done = false;
        while (!done) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) done = true;
            }
            if (!done) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        curl_multi_remove_handle(multi, easy);
        bytes += body.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
}

BENCHMARK(BM_RawCurlMulti)->UseRealTime();
BENCHMARK(BM_HttpClient)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // HttpClient's time per request over plain curl's.
    vesk::bench::RatioReporter reporter(
        "BM_HttpClient", "BM_RawCurlMulti", vesk::bench::RatioReporter::Clock::Real, [](double ours, double raw) {
            std::printf("\nper request: HttpClient %.1f us, plain curl multi %.1f us, ratio %.3f (goal <= 1.10)\n",
                        ours * 1e6, raw * 1e6, ours / raw);
            vesk::bench::PrintGoalRow("HTTP request on loopback (HttpClient vs plain curl multi)",
                                      vesk::bench::FormatSeconds(ours), vesk::bench::FormatSeconds(raw), ours / raw,
                                      "<= 1.10x");
        });
    return vesk::bench::RunInterleaved(argc, argv, reporter, "0.3");
}
