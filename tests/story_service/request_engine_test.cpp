// The request engine: five attempts two seconds apart in virtual time, the
// log line of every attempt, the token, rejected configurations, and what
// happens to waiting requests when the scene is left.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net/http_awaitable.h"
#include "story_client_harness.h"

namespace vesk {
namespace {
using namespace std::chrono_literals;
using test::Answers;
using test::StoryClientTest;

class RequestEngineTest : public StoryClientTest {};

const std::string kList = R"({"data":[{"id":1,"attributes":{"title":"A"}}],"meta":{}})";

TEST_F(RequestEngineTest, FourFailuresOfEveryKindThenSuccessOnTheFifthAttempt) {
    // The token must be there before the first request, because the checks at the end expect it on
    // all five attempts.
    LogIn();
    server.Enqueue("/api/stories", FixtureResponse::Status(404));
    server.Enqueue("/api/stories", FixtureResponse::Status(500));
    server.Enqueue("/api/stories", FixtureResponse::Reset(R"({"data":[{"id")", 5000));
    server.Enqueue("/api/stories", FixtureResponse::Status(400));
    server.Route("/api/stories", FixtureResponse::Json(kList));
    Answers answers;
    // The answer's line (made off the frame loop) is logged before what its callback logs.
    client->GetAllStories(50, [this, record = answers.Callback()](Result<std::string> answer) {
        app.engine().log().Info("answer handled");
        record(std::move(answer));
    });
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    std::vector<std::string> lines;
    for (const auto& line : app.logs()) lines.push_back(line.text);
    const auto handled = std::find(lines.begin(), lines.end(), "answer handled");
    // The line before the callback's own is read below, so the callback's line must exist and must
    // not be the first.
    ASSERT_NE(handled, lines.begin());
    ASSERT_NE(handled, lines.end());
    EXPECT_EQ(*(handled - 1), "Response: " + kList);

    auto errors = LogsStartingWith("HTTP error: ");
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "HTTP error: HTTP/1.1 404 Not Found. Retrying (1/5)...");
    EXPECT_EQ(errors[1], "HTTP error: HTTP/1.1 500 Internal Server Error. Retrying (2/5)...");
    // The reason of a broken transfer is the transport's own wording. The test checks the fixed
    // end here and, by the length on the next line, that some reason stands in front of it.
    EXPECT_TRUE(errors[2].ends_with(". Retrying (3/5)...")) << errors[2];
    EXPECT_GT(errors[2].size(), std::string("HTTP error: . Retrying (3/5)...").size()) << errors[2];
    EXPECT_EQ(errors[3], "HTTP error: HTTP/1.1 400 Bad Request. Retrying (4/5)...");
    EXPECT_EQ(LogsStartingWith("Response: "), std::vector<std::string>{"Response: " + kList});
    EXPECT_FALSE(app.Logged("Max retries reached. Request failed."));
    // One callback with the final body: the four failures are not reported to the caller one by
    // one.
    EXPECT_EQ(answers.received, (std::vector<std::optional<std::string>>{kList}));

    // Two seconds of virtual time between an attempt's failure and the next one.
    auto times = TimesOf("HTTP error: ");
    // Four failures give three gaps. The upper bound of 3 s shows that the wait stays the same and
    // does not grow with the number of attempts.
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 2.0 - 1e-6);
        EXPECT_LT(times[i] - times[i - 1], 3.0);
    }
    auto requests = server.RequestsTo("/api/stories");
    ASSERT_EQ(requests.size(), 5u);
    // Each retry is a complete request of its own, with the same target and the token header
    // again.
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.target, "/api/stories?populate=*&_sort=id:desc&pagination[limit]=50");
        EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + test::kTestToken);
    }
}

TEST_F(RequestEngineTest, ARequestThatAlwaysFailsCallsBackWithNothingAfterFiveAttempts) {
    LogIn();
    server.Route("/api/stories", FixtureResponse::Status(500));
    Answers answers;
    // Taken before the request starts, so that the check on the total time below includes all
    // waits.
    const double start = app.now();
    client->GetAllStoriesByTag(10, "place", answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    app.Run(5.0);  // and never again

    std::vector<std::string> errors;
    for (const auto& l : app.logs())
        if (l.level == LogLevel::Error) errors.push_back(l.text);
    std::vector<std::string> want;
    for (int i = 1; i <= 5; ++i)
        want.push_back("HTTP error: HTTP/1.1 500 Internal Server Error. Retrying (" + std::to_string(i) + "/5)...");
    // The fifth failure is logged in the same wording as the others, and this line follows it.
    // Comparing the whole list shows that nothing else was logged as an error.
    want.push_back("Max retries reached. Request failed.");
    EXPECT_EQ(errors, want);
    // Giving up is reported as one callback with no value, so a caller can tell a failure from an
    // empty body.
    EXPECT_EQ(answers.received, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(server.RequestsTo("/api/stories").size(), 5u);
    // Five attempts have four waits between them, 4 * 2 s = 8 s. The bound is only a lower one,
    // since the requests themselves take time as well.
    EXPECT_GE(TimesOf("Max retries reached.")[0] - start, 8.0 - 1e-6);
    EXPECT_FALSE(app.Logged("Response: "));
}

TEST_F(RequestEngineTest, AnUnreachableServerFailsEveryAttemptInTransport) {
    RefusingPort refusing;
    // The login fails against the same address, and the story request goes out regardless of that.
    // Login failures are logged as "Request failed: ", so the filter below counts the story
    // request alone.
    StartClient(refusing.BaseUrl());
    Answers answers;
    client->GetAllStories(50, answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    auto errors = LogsStartingWith("HTTP error: ");
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_NE(errors[0].find("127.0.0.1"), std::string::npos) << errors[0];
    EXPECT_TRUE(errors[4].ends_with("Retrying (5/5)..."));
    EXPECT_EQ(answers.received, (std::vector<std::optional<std::string>>{std::nullopt}));
}

// The engine hands over any body that arrived whole: parsing is the caller's.
TEST_F(RequestEngineTest, SlowOddAndOversizedAnswers) {
    LogIn();
    server.Route("/slow", FixtureResponse::Json(kList).After(1500ms));
    server.Route("/html", FixtureResponse::Html());
    // The length is given explicitly because the body holds a zero byte, at which a string built
    // from the bare literal would end: 3 bytes plus the 7 letters make 10.
    server.Route("/bytes", FixtureResponse::Bytes(std::string("\xFF\xFE\x00garbage", 10), "application/json"));
    // The body given is 1024 bytes, next to a length of 300 * 1024 * 1024 = 314572800.
    server.Route("/huge", FixtureResponse::CutOff(std::string(1024, 'x'), 300u * 1024 * 1024));
    Answers slow, html, bytes, huge;
    // Calls the engine's routine directly, as these paths belong to no query method. It does its
    // work only once it is handed to StartRoutine, and the four then run side by side.
    client->StartRoutine(client->_SendRequestWithCallback(server.Url("/slow"), "GET", {}, {}, slow.Callback()));
    client->StartRoutine(client->_SendRequestWithCallback(server.Url("/html"), "GET", {}, {}, html.Callback()));
    client->StartRoutine(client->_SendRequestWithCallback(server.Url("/bytes"), "GET", {}, {}, bytes.Callback()));
    client->StartRoutine(client->_SendRequestWithCallback(server.Url("/huge"), "GET", {}, {}, huge.Callback()));
    // Waits for the two slowest only. The huge request needs five attempts with four waits, at
    // least 8 s of virtual time, while the HTML and byte bodies are accepted on their first
    // attempt.
    ASSERT_TRUE(app.RunUntil([&] { return !slow.received.empty() && !huge.received.empty(); }, 30.0));

    EXPECT_EQ(slow.received, (std::vector<std::optional<std::string>>{kList}));  // no time-out, one attempt
    EXPECT_EQ(server.RequestsTo("/slow").size(), 1u);
    ASSERT_EQ(html.received.size(), 1u);
    EXPECT_NE(html.received[0]->find("<html>"), std::string::npos);
    EXPECT_EQ(bytes.received, (std::vector<std::optional<std::string>>{std::string("\xFF\xFE\x00garbage", 10)}));
    // A body far beyond the client's limit is a failure of every attempt.
    EXPECT_EQ(huge.received, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(server.RequestsTo("/huge").size(), 5u);
}

TEST_F(RequestEngineTest, MethodAndBodyCombinations) {
    LogIn();
    server.SetFallback(
        [](const RecordedRequest& r) { return FixtureResponse::Json("{\"method\":\"" + r.method + "\"}"); });
    HttpForm form;
    // The space and the & have to be encoded, giving a%20b=c%26d; a raw & would split the value
    // into two fields.
    form.AddField("a b", "c&d");
    const std::string json = R"({"data":{"x":"\u00e9"}})";
    struct Case {
        std::string method;
        std::optional<std::string> json;
        std::optional<HttpForm> form;
        std::string rejection;  // empty: sent
        std::string sentMethod, contentType, body;
    };
    // Method names are accepted in any letter case and sent in capitals. POST takes exactly one of
    // JSON and form, so both or neither is refused. PUT takes JSON only, and other names,
    // including an empty one, are unsupported. Rows for refused requests leave the last three
    // fields empty.
    const std::vector<Case> cases = {
        {"GET", {}, {}, "", "GET", "", ""},
        {"get", {}, {}, "", "GET", "", ""},
        {"POST", json, {}, "", "POST", "application/json", json},
        {"post", {}, form, "", "POST", "application/x-www-form-urlencoded", "a%20b=c%26d"},
        {"Put", json, {}, "", "PUT", "application/json", json},
        {"POST", json, form, "Invalid POST request configuration."},
        {"POST", {}, {}, "Invalid POST request configuration."},
        {"PUT", {}, form, "PUT request requires JSON data."},
        {"PUT", {}, {}, "PUT request requires JSON data."},
        {"DELETE", json, {}, "Unsupported HTTP method: DELETE"},
        {"", {}, {}, "Unsupported HTTP method: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + (c.json ? " json" : "") + (c.form ? " form" : ""));
        app.ClearRecords();
        server.ClearRecord();
        Answers answers;
        client->StartRoutine(
            client->_SendRequestWithCallback(server.Url("/api/things"), c.method, c.json, c.form, answers.Callback()));
        // Runs a fixed time, because a refused request never calls back and waiting for an answer
        // would not end.
        app.Run(0.5);
        if (!c.rejection.empty()) {
            // A refused configuration ends at once with a single error line: nothing is sent,
            // nothing is retried, and the callback is not called, not even without a value. Code
            // that waits for the callback must therefore pass a valid combination.
            EXPECT_EQ(server.RequestCount(), 0u);
            EXPECT_TRUE(answers.received.empty());
            ASSERT_EQ(app.logs().size(), 1u);
            EXPECT_EQ(app.logs()[0].level, LogLevel::Error);
            EXPECT_EQ(app.logs()[0].text, c.rejection);
            continue;
        }
        // Must hold before LastRequest is dereferenced, as there may be no last request.
        ASSERT_EQ(server.RequestCount(), 1u);
        auto r = *server.LastRequest();
        EXPECT_EQ(r.method, c.sentMethod);
        EXPECT_EQ(r.body, c.body);
        // The GET rows leave the content type empty, which here means that it is not checked.
        if (!c.contentType.empty()) {
            EXPECT_EQ(r.Header("Content-Type"), c.contentType);
        }
        EXPECT_EQ(answers.received.size(), 1u);
    }
}

TEST_F(RequestEngineTest, NoAuthorizationHeaderBeforeATokenExistsButUploadsSendBearerAlone) {
    // The login is refused on all its attempts, so no token ever exists. The fallback answers the
    // paths without a route, which lets the story calls succeed while the upload gets its own 403.
    server.Route("/api/auth/local", FixtureResponse::Status(400));
    server.SetFallback([](const RecordedRequest&) { return FixtureResponse::Json(R"({"data":[]})"); });
    server.Route("/api/upload", FixtureResponse::Status(403));
    StartClient();
    Answers answers;
    client->GetAllStories(50, answers.Callback());
    client->GetStoriesByLocation(44.39f, 8.98f, answers.Callback());
    client->SetStory("3", "1", "2", "3", "a", Vec3(0), answers.Callback());
    client->CreateStory("T", "C", "0", "0", "0", MakeTexture(Image{1, 1, {1, 2, 3, 255}}), "t", true,
                        answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 3));
    // Gives the login time for its three attempts one second apart, and lets a second upload or a
    // late story request appear before the checks.
    app.Run(4.0);
    ASSERT_FALSE(client->isLoggedIn);

    // Goes through all requests, the login's included. Only the upload sets its header without
    // looking whether there is a token.
    for (const auto& r : server.Requests()) {
        SCOPED_TRACE(r.method + " " + r.target);
        if (r.path == "/api/upload") {
            // "Bearer " with nothing after it (the trailing blank is not part of a header value on the wire).
            EXPECT_EQ(r.Header("Authorization"), "Bearer");
        } else {
            EXPECT_FALSE(r.HasHeader("Authorization"));
        }
    }
    // An upload is tried once, unlike the five attempts of the request engine, and its failure
    // ends the creation before the story itself is posted.
    EXPECT_EQ(server.RequestsTo("/api/upload").size(), 1u);
    EXPECT_TRUE(app.Logged("Image upload error: HTTP/1.1 403 Forbidden"));
    for (const auto& r : server.RequestsTo("/api/stories")) EXPECT_NE(r.method, "POST");  // no story created
}

TEST_F(RequestEngineTest, ARetryPicksUpATokenObtainedMeanwhile) {
    // The delay makes sure that the story request goes out before the login has answered.
    server.Route("/api/auth/local", FixtureResponse::Json(test::LoginOk()).After(400ms));
    // Answers by looking at the header: 403 without a token, the list with one. The request can
    // succeed only if a retry builds its headers anew instead of repeating those of the first
    // attempt.
    server.Route("/api/stories", [](const RecordedRequest& r) {
        return r.HasHeader("Authorization") ? FixtureResponse::Json(kList) : FixtureResponse::Status(403);
    });
    StartClient();
    Answers answers;
    client->GetAllStories(5, answers.Callback());  // before the login has answered
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    auto requests = server.RequestsTo("/api/stories");
    // The wait of two seconds before the retry outlasts the login's delay of 400 ms, so the second
    // attempt already has the token and no third is needed.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[1].Header("Authorization"), std::string("Bearer ") + test::kTestToken);
    EXPECT_EQ(LogsStartingWith("HTTP error: "),
              std::vector<std::string>{"HTTP error: HTTP/1.1 403 Forbidden. Retrying (1/5)..."});
    EXPECT_EQ(answers.received, (std::vector<std::optional<std::string>>{kList}));
}

TEST_F(RequestEngineTest, LeavingTheSceneDropsWaitingAndInFlightRequests) {
    LogIn();
    server.Route("/api/stories", FixtureResponse::Status(500));
    // Answers that would come long after the scene has gone (the server's
    // delays are real time, the app's virtual: under load half a virtual
    // second can outlast a shorter delay).
    server.Route("/slow", FixtureResponse::Json(kList).After(60s));
    server.Route("/api/upload", FixtureResponse::Json(R"([{"id":7}])").After(60s));
    Answers retrying, inFlight, created;
    client->GetAllStories(50, retrying.Callback());
    client->StartRoutine(client->_SendRequestWithCallback(server.Url("/slow"), "GET", {}, {}, inFlight.Callback()));
    client->CreateStory("T", "C", "0", "0", "0", MakeTexture(Image{1, 1, {1, 2, 3, 255}}), "t", true,
                        created.Callback());
    app.Run(0.5);  // the first GET failed and waits; the slow GET and the upload are in flight
    // Makes sure the scene is left in the intended state: the first request has failed once and is
    // inside its two-second wait.
    ASSERT_EQ(LogsStartingWith("HTTP error: ").size(), 1u);

    app.engine().scenes().LoadScene("Elsewhere");
    // Longer than the 8 s of waits that five attempts take, so a retry that survived the change of
    // scene would show up in the counts below.
    app.Run(12.0);
    // Requests dropped with their scene do not call back at all, not even to report a failure.
    // This holds for one waiting to retry, one in flight and one in the middle of a chain.
    EXPECT_TRUE(retrying.received.empty());
    EXPECT_TRUE(inFlight.received.empty());
    EXPECT_TRUE(created.received.empty());
    EXPECT_EQ(server.RequestsTo("/api/stories").size(), 1u);  // no retry, no story created
    EXPECT_EQ(LogsStartingWith("HTTP error: ").size(), 1u);
    EXPECT_FALSE(app.Logged("Response: " + kList));
    // The two slow answers would take a minute, so a count of zero means that the transfers were
    // cancelled and not merely ignored when they finish.
    EXPECT_EQ(app.engine().services().Get<HttpClient>()->InFlight(), 0u);
}

TEST_F(RequestEngineTest, SettingsGiveTheBaseUrlAndTheSearchRadius) {
    server.Route("/api/auth/local", FixtureResponse::Json(test::LoginOk()));
    server.SetFallback([](const RecordedRequest&) { return FixtureResponse::Json(R"({"data":[]})"); });
    StartClient(std::nullopt, 2.5f);
    EXPECT_EQ(client->search_url, server.BaseUrl());
    // The radius is the stored distance times 1000: 2.5 gives 2500.
    EXPECT_FLOAT_EQ(client->SearchRadius, 2500.0f);
    EXPECT_EQ(client->data.kgMaxDistance, 2.5f);
    Answers answers;
    client->GetStoriesByLocation(0, 0, answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    auto sent = server.RequestsTo("/api/stories");
    ASSERT_EQ(sent.size(), 1u);
    // The bounds are the position plus and minus 2500 / 111000 = 0.0225225..., written with 15
    // significant digits. At 0, 0 they are just the offset itself with either sign, the same for
    // latitude and longitude.
    EXPECT_EQ(sent[0].target,
              "/api/stories?populate=*&filters[latitude][$gte]=-0.0225225225225225"
              "&filters[latitude][$lte]=0.0225225225225225&filters[longitude][$gte]=-0.0225225225225225"
              "&filters[longitude][$lte]=0.0225225225225225&pagination[limit]=50");
}

TEST_F(RequestEngineTest, WithoutASettingsFileTheDefaultsAreUsedAndNothingIsWritten) {
    // Loads the scene directly instead of through StartClient, which supplies the address and the
    // distance by way of settings.
    app.Load("ClientOnly");
    client = app.Object("StrapiAPI").GetComponent<StrapiAPI>();
    // With no file, the address comes from the deployment, and the radius is the default of 1000.
    EXPECT_EQ(client->search_url, app.engine().deployment().storyServerUrl);
    EXPECT_FLOAT_EQ(client->SearchRadius, 1000.0f);
    EXPECT_TRUE(app.Logged("Save file not found" + SaveSystem::FilePath(app.engine())));
    // Loading still finds nothing after the client has run, so falling back to the defaults did
    // not create a file.
    EXPECT_FALSE(SaveSystem::Load(app.engine()));
}

}  // namespace
}  // namespace vesk
