/*
 * Exercises the curl-based HTTP client against a local fixture server that records what it
 * receives and plays back prepared answers. A test queues or routes an answer, starts a request
 * and then alternates Poll and Wait. Callbacks run inside Poll on the calling thread, so the
 * locals they capture need no locking; a digest is the exception and is made on another thread. An
 * error status keeps its code and body, while a transport failure comes back with status 0 and a
 * message. Several checks quote curl's own wording, so another libcurl may need other strings.
 */
#include "platform/net/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <thread>

#include "platform/net/http_form.h"
#include "support/http_fixture.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Drives the client as the frame loop does until the callback has run.
HttpResponse Send(HttpClient& client, HttpRequest request) {
    // Filled by the callback and used as the completion flag. The loop looks at it again after
    // Poll, so that it does not sleep in Wait once the answer is there.
    std::optional<HttpResponse> result;
    client.Start(std::move(request), [&](HttpResponse&& response) { result = std::move(response); });
    const auto giveUp = std::chrono::steady_clock::now() + 30s;  // a hang guard, not a timing check
    while (!result && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        if (!result) client.Wait(50ms);
    }
    if (!result) ADD_FAILURE() << "request did not complete";
    // After a timeout the caller gets a default response; the failure is already recorded and the
    // caller's own checks still run.
    return result.value_or(HttpResponse{});
}

// Like Send, but for conditions that span several requests. done is called up to twice per round,
// so it should be cheap and free of side effects. The final ASSERT leaves just this helper; the
// calling test goes on.
void PollUntil(HttpClient& client, const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        if (!done()) client.Wait(20ms);
    }
    ASSERT_TRUE(done()) << "did not finish";
}

// client is declared after server and is therefore destroyed first, so its connections close while
// the server still exists.
class HttpClientTest : public ::testing::Test {
protected:
    HttpFixtureServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, GetSendsHeadersAndTargetAsGivenAndReturnsBodyAndHeaders) {
    server.Enqueue(FixtureResponse::Json(R"({"data":[]})").WithHeader("X-Answer", "42"));
    // The query mixes percent-encoded and plain brackets: the target has to arrive byte for byte,
    // neither decoded nor encoded again.
    HttpResponse response = Send(client, {HttpMethod::Get,
                                          server.Url("/api/stories?filters%5Btag%5D%5B%24eq%5D=place&sort[0]=id"),
                                          {{"Authorization", "Bearer abc"}, {"X-Empty", ""}},
                                          ""});

    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.error, "");
    EXPECT_EQ(response.body, R"({"data":[]})");
    ASSERT_NE(FindHttpHeader(response.headers, "x-answer"), nullptr);
    EXPECT_EQ(*FindHttpHeader(response.headers, "x-answer"), "42");

    auto request = server.LastRequest().value();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/stories?filters%5Btag%5D%5B%24eq%5D=place&sort[0]=id");
    EXPECT_EQ(request.Header("Authorization"), "Bearer abc");
    // libcurl by default drops a header given as a name and colon without a value, so this checks
    // that the empty one is really sent. A missing header would not compare equal to an empty
    // string.
    EXPECT_EQ(request.Header("X-Empty"), "");
    EXPECT_EQ(request.body, "");
}

// Compresses in a single call. deflateBound plus 32 spare bytes leaves room for the whole stream,
// so deflate with Z_FINISH must report Z_STREAM_END at once; the string is then cut to the bytes
// written.
std::string Gzipped(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);  // 15 + 16: a gzip stream
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST_F(HttpClientTest, CompressedAnswersAreOfferedAndArriveDecoded) {
    std::string json = R"({"data":[)";
    for (int i = 0; i < 200; ++i) json += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + "}";
    json += "]}";
    const std::string packed = Gzipped(json);
    ASSERT_LT(packed.size(), json.size() / 4);
    server.Enqueue(FixtureResponse::Text(200, packed, "application/json").WithHeader("Content-Encoding", "gzip"));
    server.Enqueue(FixtureResponse::Json(json));  // a server that does not compress: as before

    // The queue is used up in order: the first pass gets the gzip answer, the second the plain
    // one, and both must give the same body.
    for (int i = 0; i < 2; ++i) {
        HttpResponse response = Send(client, {HttpMethod::Get, server.Url("/api/stories"), {}, ""});
        EXPECT_TRUE(response.ok) << response.error;
        EXPECT_EQ(response.body, json);
        EXPECT_THAT(server.LastRequest().value().Header("Accept-Encoding").value_or(""), HasSubstr("gzip"));
    }
    // A body that claims gzip and is not: a clear transport failure, not garbage.
    server.Enqueue(
        FixtureResponse::Text(200, "not gzip at all", "application/json").WithHeader("Content-Encoding", "gzip"));
    HttpResponse broken = Send(client, {HttpMethod::Get, server.Url("/api/stories"), {}, ""});
    EXPECT_FALSE(broken.ok);
    // The server did send 200, but a body that cannot be decoded counts as a transport failure,
    // and those report 0.
    EXPECT_EQ(broken.status, 0);
    EXPECT_THAT(broken.error, HasSubstr("Error while processing content unencoding"));
}

TEST_F(HttpClientTest, PostAndPutSendTheBodyInAnyLetterCaseOfTheMethod) {
    struct Case {
        std::string method;
        std::string sentMethod;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"POST", "POST", R"({"data":{"title":"T"}})"},
        {"post", "POST", "x"},
        {"PUT", "PUT", R"({"data":{"anchor_id":"a"}})"},
        {"Put", "PUT", std::string(300000, 'p')},  // large: no 100-continue round trip, no chunking
        {"POST", "POST", ""},
        {"put", "PUT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " with " + std::to_string(c.body.size()) + " bytes");
        server.Enqueue(FixtureResponse::Json("{}", 201));
        HttpResponse response = Send(
            client,
            {*ParseHttpMethod(c.method), server.Url("/api/stories/3"), {{"Content-Type", "application/json"}}, c.body});
        EXPECT_TRUE(response.ok);
        EXPECT_EQ(response.status, 201);
        auto request = server.LastRequest().value();
        EXPECT_EQ(request.method, c.sentMethod);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        // Expected for the empty bodies too, where it is 0, so that the server knows at once that
        // nothing follows.
        EXPECT_EQ(request.Header("Content-Length"), std::to_string(c.body.size()));
        // For large uploads libcurl may add Expect: 100-continue and hold the body back for a
        // reply; the 300000-byte case would bring that out.
        EXPECT_FALSE(request.HasHeader("Expect"));
        EXPECT_FALSE(request.HasHeader("Transfer-Encoding"));
    }
}

TEST_F(HttpClientTest, StatusFromFourHundredIsAFailureWithTheStatusLineAsError) {
    struct Case {
        FixtureResponse answer;
        bool ok;
        long status;
        std::string error;
    };
    FixtureResponse teapot = FixtureResponse::Text(418, "short and stout");
    teapot.reason = "I'm a teapot";
    // The border lies between 399 and 400. For failures the error is the status line as received,
    // for successes it is empty.
    const std::vector<Case> cases = {
        {FixtureResponse::Status(404), false, 404, "HTTP/1.1 404 Not Found"},
        {FixtureResponse::Json(R"({"error":{"status":400}})", 400), false, 400, "HTTP/1.1 400 Bad Request"},
        {FixtureResponse::Status(500), false, 500, "HTTP/1.1 500 Internal Server Error"},
        {teapot, false, 418, "HTTP/1.1 418 I'm a teapot"},
        {FixtureResponse::Status(399), true, 399, ""},
        {FixtureResponse::Status(204), true, 204, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.Enqueue(c.answer);
        HttpResponse response = Send(client, {HttpMethod::Get, server.Url("/x"), {}, ""});
        EXPECT_EQ(response.ok, c.ok);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error, c.error);
        // A 204 has no body by definition, so there is nothing to compare.
        if (c.status != 204) {
            EXPECT_EQ(response.body, c.answer.body);  // error bodies are kept too
        }
    }
}

TEST_F(HttpClientTest, RefusedConnectionGivesCurlsMessageAndStatusZero) {
    RefusingPort refusing;
    HttpResponse response = Send(client, {HttpMethod::Get, refusing.BaseUrl() + "/api/auth/local", {}, ""});
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    // curl puts the elapsed time between these two parts of its message, so they are checked
    // separately.
    EXPECT_THAT(response.error, StartsWith("Failed to connect to 127.0.0.1 port " + std::to_string(refusing.Port())));
    EXPECT_THAT(response.error, HasSubstr("Couldn't connect to server"));
}

TEST_F(HttpClientTest, AnswerBrokenOffIsATransportFailure) {
    struct Case {
        const char* what;
        FixtureResponse answer;
        const char* errorPart;
    };
    // CutOff and Reset send 1000 bytes of an announced 5000, which leaves the 4000 that curl
    // reports as missing; Drop ends the connection without an answer.
    const std::vector<Case> cases = {
        {"closed mid-body", FixtureResponse::CutOff(std::string(1000, 'a'), 5000),
         "transfer closed with 4000 bytes remaining"},
        {"reset mid-body", FixtureResponse::Reset(std::string(1000, 'a'), 5000), "Connection reset by peer"},
        {"dropped", FixtureResponse::Drop(), "Empty reply from server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new client each time: curl retries a dropped reused connection once.
        HttpClient fresh;
        server.Enqueue(c.answer);
        HttpResponse response = Send(fresh, {HttpMethod::Get, server.Url("/media.png"), {}, ""});
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.status, 0);
        EXPECT_FALSE(response.error.empty());
        EXPECT_THAT(response.error, HasSubstr(c.errorPart));
        // The 1000 bytes that did arrive are thrown away, so a caller cannot take a partial body
        // for a whole one.
        EXPECT_EQ(response.body, "");
    }
}

// A server that stalls or trickles (a byte a second) never holds a request
// for long: the total limit and the low-speed cut end it as a failure.
TEST_F(HttpClientTest, AStalledOrTricklingAnswerEndsAsAFailure) {
    struct Case {
        const char* what;
        FixtureResponse answer;
        std::chrono::milliseconds total;
        const char* errorPart;
    };
    // The first body is 202 bytes, over three minutes at a byte a second, and its total of 0
    // leaves the low-speed rule to end it. The second sends nothing for 5 seconds and is ended by
    // its 300 ms total.
    const std::vector<Case> cases = {
        {"a byte a second, under the low-speed limit", FixtureResponse::Json(std::string(200, ' ') + "{}").Trickled(1s),
         0ms, "Operation too slow"},
        {"no answer within the total", FixtureResponse::Json("{}").After(5s), 300ms, "Operation timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Enqueue(c.answer);
        HttpRequest request{HttpMethod::Get, server.Url("/api/stories"), {}, ""};
        request.timeout = c.total;
        // The speed must stay under the limit for this long before curl gives up; one second keeps
        // the test short.
        request.lowSpeedTime = 1s;
        const auto start = std::chrono::steady_clock::now();
        HttpResponse response = Send(client, std::move(request));
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.status, 0);
        EXPECT_THAT(response.error, HasSubstr(c.errorPart));
        // Less than the 5-second delay of the second case, so sitting out the answer would fail
        // here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    }
    // In libcurl a total timeout or low-speed limit of 0 means none at all, so the defaults must
    // be above zero to protect requests that set nothing.
    HttpRequest defaults;
    EXPECT_GT(defaults.connectTimeout.count(), 0);
    EXPECT_GT(defaults.timeout.count(), 0);
    EXPECT_GT(defaults.lowSpeedLimit, 0);
}

TEST_F(HttpClientTest, RedirectsAreFollowedOverHttpOnly) {
    server.Enqueue("/old", FixtureResponse::Redirect("/new", 301));
    server.Enqueue("/new", FixtureResponse::Json(R"({"moved":true})"));
    HttpResponse moved = Send(client, {HttpMethod::Get, server.Url("/old"), {}, ""});
    EXPECT_TRUE(moved.ok);
    EXPECT_EQ(moved.body, R"({"moved":true})");
    EXPECT_EQ(FindHttpHeader(moved.headers, "Location"), nullptr);  // headers of the final answer only
    EXPECT_EQ(server.RequestsTo("/new").size(), 1u);

    server.Route("/loop", FixtureResponse::Redirect("/loop"));
    HttpResponse loop = Send(client, {HttpMethod::Get, server.Url("/loop"), {}, ""});
    EXPECT_FALSE(loop.ok);
    EXPECT_THAT(loop.error, HasSubstr("Maximum (10) redirects followed"));
    // The first request plus ten followed redirects make 11; the next redirect is refused.
    EXPECT_EQ(server.RequestsTo("/loop").size(), 11u);

    // Following these would let a server's answer make the client read local files or speak other
    // protocols.
    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/file", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(target);
        server.Enqueue("/elsewhere", FixtureResponse::Redirect(target));
        HttpResponse refused = Send(client, {HttpMethod::Get, server.Url("/elsewhere"), {}, ""});
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.status, 0);
        EXPECT_THAT(refused.error, HasSubstr("not supported"));
    }
}

TEST_F(HttpClientTest, RequestsOtherThanHttpGetPostPutFailInsidePoll) {
    // The third request has a valid address but a line break inside a header value, which would
    // start a new header line on the wire. As it points at the fixture server, the request count
    // of 0 below shows that it was refused before sending.
    const std::vector<HttpRequest> refused = {
        {HttpMethod::Get, "file:///etc/passwd", {}, ""},
        {HttpMethod::Get, "not a url", {}, ""},
        {HttpMethod::Get, server.Url("/x"), {{"X-Injected", "a\r\nHost: elsewhere"}}, ""},
    };
    for (const HttpRequest& request : refused) {
        SCOPED_TRACE(std::string(HttpMethodName(request.method)) + " " + request.url);
        bool called = false;
        HttpResponse result;
        client.Start(request, [&](HttpResponse&& response) {
            called = true;
            result = std::move(response);
        });
        // Even an immediate refusal is held back for Poll, so a caller has the request id in hand
        // before its callback can run.
        EXPECT_FALSE(called);  // never from inside Start
        PollUntil(client, [&] { return called; });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.status, 0);
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpClientTest, BodyLimitEndsTheTransferWithAClearError) {
    // Set once on the client, it holds for the requests that follow and is inclusive: 1000 bytes
    // pass, 1001 do not.
    client.SetMaxResponseBytes(1000);
    struct Case {
        const char* what;
        FixtureResponse answer;
        bool ok;
    };
    // A chunked answer announces no length, so its limit must be applied while bytes come in. The
    // claimed 4,000,000,000 does not fit a signed 32-bit integer. With the 500 the limit's error
    // takes the place of the status line.
    const std::vector<Case> cases = {
        {"exactly the limit", FixtureResponse::Text(200, std::string(1000, 'a')), true},
        {"one byte over, announced", FixtureResponse::Text(200, std::string(1001, 'a')), false},
        {"over, chunked", FixtureResponse::Text(200, std::string(20000, 'a')).Chunked(), false},
        {"claims gigabytes", FixtureResponse::CutOff("abc", 4'000'000'000u), false},
        {"error status over the limit", FixtureResponse::Text(500, std::string(5000, 'e')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Enqueue(c.answer);
        HttpResponse response = Send(client, {HttpMethod::Get, server.Url("/big"), {}, ""});
        EXPECT_EQ(response.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(response.error, "Response body too large");
            EXPECT_EQ(response.status, 0);
            EXPECT_EQ(response.body, "");
        }
    }
}

TEST_F(HttpClientTest, ChunkedAnswersArriveWhole) {
    std::string body;
    // 23890 bytes of running numbers, so a lost, repeated or swapped chunk changes the text.
    for (int i = 0; i < 5000; ++i) body += std::to_string(i) + ",";
    server.Enqueue(FixtureResponse::Text(200, body).Chunked());
    HttpResponse response = Send(client, {HttpMethod::Get, server.Url("/list"), {}, ""});
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.body, body);
}

TEST_F(HttpClientTest, ADigestIsMadeOffTheFrameLoopAndArrivesWithItsAnswer) {
    // The story client's log line of a large answer is made this way; made
    // inside Poll, it would cost the frame that reads the answer again.
    server.Route("/list", FixtureResponse::Json(R"({"data":[1,2]})"));
    server.Route("/missing", FixtureResponse::Status(404));
    // Starts as the id that stands for no thread, which lets the checks below tell a digest that
    // did not run from one that ran on this thread. It is read after Send has returned, when the
    // finished digest has arrived with the answer.
    std::thread::id madeOn;
    auto digest = [&madeOn](const HttpResponse& response) {
        madeOn = std::this_thread::get_id();
        return std::to_string(response.status) + " " + response.body;
    };
    HttpRequest list{HttpMethod::Get, server.Url("/list"), {}, ""};
    list.digest = digest;
    const HttpResponse answer = Send(client, list);
    EXPECT_EQ(answer.digest, std::optional<std::string>(R"(200 {"data":[1,2]})"));
    EXPECT_EQ(answer.body, R"({"data":[1,2]})");  // the body itself as it came
    EXPECT_NE(madeOn, std::thread::id());
    EXPECT_NE(madeOn, std::this_thread::get_id());

    HttpRequest missing{HttpMethod::Get, server.Url("/missing"), {}, ""};
    missing.digest = digest;
    EXPECT_THAT(Send(client, missing).digest.value_or(""), StartsWith("404 "));
    // A request that never reached the network, and one without a digest.
    HttpRequest refused{HttpMethod::Get, server.Url("/list"), {{"X-Injected", "a\r\nHost: elsewhere"}}, ""};
    refused.digest = digest;
    // No answer came from the network, so there is nothing to digest, and the field stays nullopt
    // instead of holding an empty string.
    EXPECT_EQ(Send(client, refused).digest, std::nullopt);
    EXPECT_EQ(Send(client, {HttpMethod::Get, server.Url("/list"), {}, ""}).digest, std::nullopt);
}

TEST_F(HttpClientTest, CancelledCallbackNeverRuns) {
    server.Route("/slow", FixtureResponse::Json("{}").After(200ms));
    bool cancelledRan = false;
    RequestId slow =
        client.Start({HttpMethod::Get, server.Url("/slow"), {}, ""}, [&](HttpResponse&&) { cancelledRan = true; });
    EXPECT_NE(slow, 0u);
    // A request counts from Start on, before the first Poll.
    EXPECT_EQ(client.InFlight(), 1u);
    client.Poll();
    client.Cancel(slow);
    EXPECT_EQ(client.InFlight(), 0u);
    client.Cancel(slow);       // twice: harmless
    client.Cancel(slow + 99);  // unknown: harmless

    // A rejected request, cancelled before the Poll that would report it.
    bool rejectedRan = false;
    // The refusal is already waiting to be reported; Cancel has to drop it from there as well.
    client.Cancel(
        client.Start({HttpMethod::Get, "file:///etc/passwd", {}, ""}, [&](HttpResponse&&) { rejectedRan = true; }));

    // Polls for at least 200 ms on the same route, which gives the cancelled transfer time to show
    // up if it were still alive.
    HttpResponse later = Send(client, {HttpMethod::Get, server.Url("/slow"), {}, ""});
    EXPECT_TRUE(later.ok);
    EXPECT_FALSE(cancelledRan);
    EXPECT_FALSE(rejectedRan);
}

TEST_F(HttpClientTest, CallbacksMayCancelEachOtherAndStartNewRequests) {
    // Whichever finishes first cancels the other, also when both finish in the
    // same Poll: exactly one of the two callbacks runs.
    server.Route("/a", FixtureResponse::Json("{}").After(50ms));
    server.Route("/b", FixtureResponse::Json("{}").After(50ms));
    int ran = 0;
    RequestId a = 0;
    RequestId b = 0;
    // The callbacks capture a and b by reference and run inside Poll, so both ids are set by then,
    // although b is still 0 when this one is created.
    a = client.Start({HttpMethod::Get, server.Url("/a"), {}, ""}, [&](HttpResponse&&) {
        ++ran;
        client.Cancel(b);
        client.Cancel(a);  // its own, already finished id
    });
    b = client.Start({HttpMethod::Get, server.Url("/b"), {}, ""}, [&](HttpResponse&&) {
        ++ran;
        client.Cancel(a);
    });
    PollUntil(client, [&] { return server.RequestCount() == 2; });  // both requests on the wire
    // Nothing polls during this sleep: the answers, due after 50 ms, pile up so that the next Poll
    // is likely to find both finished.
    std::this_thread::sleep_for(200ms);                             // both answers waiting in the socket buffers
    PollUntil(client, [&] { return client.InFlight() == 0; });
    EXPECT_EQ(ran, 1);

    // A callback chaining a second request, as the related-stories lookup does.
    server.Enqueue("/story", FixtureResponse::Json(R"({"tag":"place"})"));
    server.Enqueue("/related", FixtureResponse::Json("[1,2]"));
    std::string chained;
    client.Start({HttpMethod::Get, server.Url("/story"), {}, ""}, [&](HttpResponse&& first) {
        // In {"tag":"place"} the value begins at offset 8 and has five letters. Starting a request
        // here means that Poll must cope with its set of transfers growing while it reports
        // results.
        client.Start({HttpMethod::Get, server.Url("/related?tag=" + first.body.substr(8, 5)), {}, ""},
                     [&](HttpResponse&& second) { chained = second.body; });
    });
    PollUntil(client, [&] { return !chained.empty(); });
    EXPECT_EQ(chained, "[1,2]");
    EXPECT_EQ(server.LastRequest()->target, "/related?tag=place");
}

TEST_F(HttpClientTest, SequentialRequestsReuseOneConnection) {
    server.Route("/api/stories", FixtureResponse::Json(R"({"data":[]})"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Send(client, {HttpMethod::Get, server.Url("/api/stories"), {}, ""}).ok);
    }
    EXPECT_TRUE(Send(client, {HttpMethod::Post, server.Url("/api/stories"), {}, "{}"}).ok);
    // A finished transfer has to leave its connection open for the next one, and the change from
    // GET to POST must not break that.
    EXPECT_EQ(server.ConnectionCount(), 1u);
    for (const RecordedRequest& request : server.Requests()) EXPECT_EQ(request.connection, 1u);
}

TEST_F(HttpClientTest, ParallelRequestsAllComplete) {
    server.Route("/n*", [](const RecordedRequest& request) { return FixtureResponse::Json(request.query); });
    std::vector<std::string> bodies(12);
    int done = 0;
    for (int i = 0; i < 12; ++i) {
        // i is captured by value because the loop moves on before the callbacks run; bodies and
        // done are shared by reference. Answers may come in any order, so each is stored under its
        // own index.
        client.Start({HttpMethod::Get, server.Url("/n?" + std::to_string(i)), {}, ""}, [&, i](HttpResponse&& response) {
            bodies[i] = response.body;
            ++done;
        });
    }
    EXPECT_EQ(client.InFlight(), 12u);
    PollUntil(client, [&] { return done == 12; });
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bodies[i], std::to_string(i));
    EXPECT_EQ(client.InFlight(), 0u);
    client.Wait(1h);  // nothing in flight: returns at once
}

TEST_F(HttpClientTest, DestroyingTheClientDropsTransfersWithoutCallbacks) {
    server.Route("/slow", FixtureResponse::Json("{}").After(100ms));
    bool ran = false;
    {
        // Destroyed with the transfer under way. ran lives outside the block, so a callback made
        // by the destructor would be seen.
        HttpClient shortLived;
        shortLived.Start({HttpMethod::Get, server.Url("/slow"), {}, ""}, [&](HttpResponse&&) { ran = true; });
        shortLived.Poll();
    }
    EXPECT_FALSE(ran);
}

TEST_F(HttpClientTest, FormLoginRoundTripsEveryCharacter) {
    // Holds the form's own separators, a plus, a percent sign, a space, quotes and non-ASCII
    // characters, so a missing escape would change or split the field.
    const std::string password = "p&s=w+r%d ü€/?#\"'\\";
    HttpForm form;
    form.AddField("identifier", "curator@example.org");
    form.AddField("password", password);
    HttpRequest request{HttpMethod::Post, server.Url("/api/auth/local"), {}, ""};
    SetFormBody(request, form);
    server.Enqueue(FixtureResponse::Json(R"({"jwt":"t"})"));
    EXPECT_TRUE(Send(client, request).ok);

    auto sent = server.LastRequest().value();
    EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");
    // A space becomes %20 and not a plus, while a real plus becomes %2B. Non-ASCII characters are
    // escaped per UTF-8 byte: ü is C3 BC, € is E2 82 AC.
    EXPECT_EQ(sent.body,
              "identifier=curator%40example.org&password=p%26s%3Dw%2Br%25d%20%C3%BC%E2%82%AC%2F%3F%23%22%27%5C");
    EXPECT_FALSE(sent.HasHeader("Authorization"));
}

}  // namespace
}  // namespace vesk
