// The fixture server itself: what other tests rely on when they script it.
#include "support/http_fixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "platform/net/http_client.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// A plain curl request, so the fixture also meets curl's defaults
// (Expect: 100-continue for large bodies, chunked uploads).
long PlainCurl(const std::string& url, const std::string& body, bool chunked, std::string* answer) {
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    if (chunked) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    // CURLOPT_POSTFIELDS does not copy the body and, with no size set, takes it up to the first
    // NUL. So the chunked call suits only text bodies, and the body must outlive the transfer.
    if (!chunked) curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // The callback has to return the number of bytes it took; a smaller count makes curl fail the
    // transfer. It appends, so an answer that arrives in pieces is joined.
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
            static_cast<std::string*>(user)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, answer);
    // Stays 0 when the transfer fails, which no real HTTP status equals.
    long status = 0;
    if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return status;
}

TEST(HttpFixtureServerTest, RecordsBodiesWhateverTheirFraming) {
    HttpFixtureServer server;
    server.Route("/upload", FixtureResponse::Json(R"({"ok":true})"));
    const std::string large(3 * 1024 * 1024, 'x');  // curl asks 100-continue first
    std::string answer;
    EXPECT_EQ(PlainCurl(server.Url("/upload?a=%5B1%5D"), large, false, &answer), 200);
    EXPECT_EQ(answer, R"({"ok":true})");
    answer.clear();
    EXPECT_EQ(PlainCurl(server.Url("/upload"), "chunked body", true, &answer), 200);

    auto requests = server.RequestsTo("/upload");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/upload?a=%5B1%5D");
    EXPECT_EQ(requests[0].query, "a=%5B1%5D");
    EXPECT_EQ(requests[0].Header("expect"), "100-continue");
    EXPECT_EQ(requests[0].body, large);
    EXPECT_EQ(requests[1].body, "chunked body");
}

TEST(HttpFixtureServerTest, PathQueueThenRouteThenGeneralQueueThenFallback) {
    HttpFixtureServer server;
    server.Enqueue(FixtureResponse::Text(200, "general 1"));
    server.Enqueue(FixtureResponse::Text(200, "general 2"));
    server.Enqueue("/a", FixtureResponse::Text(200, "queued for /a"));
    server.Route("/a", FixtureResponse::Text(200, "route /a"));
    server.Route("/media/*", FixtureResponse::Text(200, "media"));
    server.Route("/media/big/*", FixtureResponse::Text(200, "big media"));

    HttpClient client;
    // Runs one request to its end. The callback writes into the local result, and the loop does
    // not leave before that is set, so the captured reference stays valid. The second check skips
    // a wait of up to 20 ms when Poll has just delivered the answer.
    auto get = [&](const std::string& path) {
        std::optional<HttpResponse> result;
        client.Start({HttpMethod::Get, server.Url(path), {}, ""}, [&](HttpResponse&& r) { result = std::move(r); });
        while (!result) {
            client.Poll();
            if (!result) client.Wait(20ms);
        }
        return result->body;
    };
    EXPECT_EQ(get("/a"), "queued for /a");
    // The queue for /a held one answer and is now used up, so the route answers from here on, with
    // or without a query. The general queue stays untouched as long as a route fits.
    EXPECT_EQ(get("/a"), "route /a");
    EXPECT_EQ(get("/a?x=1"), "route /a");
    EXPECT_EQ(get("/media/x.png"), "media");
    // Both patterns fit this path; the longer one wins although it was added later.
    EXPECT_EQ(get("/media/big/x.png"), "big media");
    EXPECT_EQ(get("/b"), "general 1");
    EXPECT_EQ(get("/c"), "general 2");
    EXPECT_EQ(get("/c"), "Not Found");
    EXPECT_EQ(server.RequestCount(), 8u);

    server.Stop();
    std::optional<HttpResponse> refused;
    client.Start({HttpMethod::Get, server.Url("/a"), {}, ""}, [&](HttpResponse&& r) { refused = std::move(r); });
    while (!refused) {
        client.Poll();
        if (!refused) client.Wait(20ms);
    }
    // With the server stopped the failure still comes through the callback, with no HTTP status.
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->status, 0);
}

}  // namespace
}  // namespace vesk
