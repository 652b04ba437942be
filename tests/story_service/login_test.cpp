// The client's login when its scene starts: three attempts, their log lines
// and snackbar texts, against a fixture server that scripts each answer.
#include <gtest/gtest.h>

#include <functional>

#include "story_client_harness.h"

namespace vesk {
namespace {
using test::StoryClientTest;

// Adds nothing to the base fixture, which supplies server, app, client and the log helpers.
// GoogleTest builds a new fixture for each TEST_F, so a route or setting made in one test does not
// reach the next.
class LoginTest : public StoryClientTest {};

// Runs the cases one after another on the same server and app. A login is three attempts, each
// leaving one error line, followed by one final error line, so a case that gives up yields four
// errors.
TEST_F(LoginTest, EveryKindOfFailedAttemptIsCountedAndTheThirdGivesUp) {
    struct Case {
        const char* name;
        FixtureResponse answer;
        std::string line;  // the log line of each failed attempt ("" + prefix: starts with)
        bool prefixOnly;
        std::string snackbar;  // shown after each failed attempt
        bool waitsASecond;     // a failed transfer waits 1 s before the next attempt
    };
    // The cases fall into two groups. An HTTP error status or a broken transfer is logged with its
    // reason and followed by a wait. A transfer that succeeds but holds unreadable JSON, or no
    // non-empty string under jwt at the top level, gets a fixed text and no wait.
    const std::vector<Case> cases = {
        {"400", FixtureResponse::Json(R"({"error":{"status":400}})", 400), "Request failed: HTTP/1.1 400 Bad Request",
         false, "Request failed: HTTP/1.1 400 Bad Request", true},
        {"500", FixtureResponse::Status(500), "Request failed: HTTP/1.1 500 Internal Server Error", false,
         "Request failed: HTTP/1.1 500 Internal Server Error", true},
        {"reset mid-body", FixtureResponse::Reset(R"({"jwt":"abc)", 4000), "Request failed: ", true, "", true},
        {"html page", FixtureResponse::Html(), "Strapi Login Error", false, "Login Error", false},
        {"json null", FixtureResponse::JsonNull(), "Strapi Login Error", false, "Login Error", false},
        {"non-utf8", FixtureResponse::Json("{\"jwt\":\"\xFF\xFE\"}"), "Strapi Login Error", false, "Login Error",
         false},
        {"no jwt", FixtureResponse::Json(R"({"user":{"id":1}})"), "Token not found in response.", false,
         "Token not found in response.", false},
        {"jwt a number", FixtureResponse::Json(R"({"jwt":12345})"), "Token not found in response.", false,
         "Token not found in response.", false},
        {"jwt null", FixtureResponse::Json(R"({"jwt":null})"), "Token not found in response.", false,
         "Token not found in response.", false},
        {"jwt empty", FixtureResponse::Json(R"({"jwt":""})"), "Token not found in response.", false,
         "Token not found in response.", false},
        {"array", FixtureResponse::Json(R"([{"jwt":"x"}])"), "Token not found in response.", false,
         "Token not found in response.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so requests and log lines of the previous case must be gone
        // before the client starts, or the exact counts below would add up across cases.
        server.ClearRecord();
        server.Route("/api/auth/local", c.answer);
        app.ClearRecords();
        StartClient();
        // The slowest cases need three waits of one second, about 3 s in all. The remaining
        // virtual time would let a fourth attempt show up in the request count.
        app.Run(6.0);

        EXPECT_EQ(server.RequestsTo("/api/auth/local").size(), 3u);
        std::vector<std::string> errors;
        for (const auto& l : app.logs())
            if (l.level == LogLevel::Error) errors.push_back(l.text);
        // Three attempts plus the final line. This has to be an ASSERT, because the code below
        // indexes errors up to 3 and the times taken with the same filter.
        ASSERT_EQ(errors.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            // The text of a broken transfer comes from the transport and is not fixed here, so the
            // test asks only for the prefix and at least one character of reason after it.
            if (c.prefixOnly) {
                EXPECT_TRUE(errors[i].starts_with(c.line) && errors[i].size() > c.line.size()) << errors[i];
            } else {
                EXPECT_EQ(errors[i], c.line);
            }
        }
        EXPECT_EQ(errors[3], "Login failed after multiple attempts.");
        // The status line shows each attempt's text (a repeat of the same text
        // is no change), then the final one.
        auto shown = SnackbarTexts();
        // Three equal texts in a row count as one change, so a case can show as few as two
        // entries: the attempt's text and the final one.
        ASSERT_GE(shown.size(), 2u);
        // For the prefix-only case the snackbar column is empty. The expected text is then the
        // first logged error itself, which ties the snackbar to the log line whatever the
        // transport said.
        EXPECT_EQ(shown.front(), c.prefixOnly ? errors[0] : c.snackbar);
        EXPECT_EQ(shown.back(), "Login failed after multiple attempts.");
        EXPECT_EQ(app.TextOf("SnackBar"), "Login failed after multiple attempts.");
        EXPECT_FALSE(client->isLoggedIn);
        EXPECT_EQ(client->accessToken(), "");

        // A failed transfer waits one second (virtual) before the next try and
        // before giving up; a bad answer is retried at once.
        std::vector<double> times;
        for (const auto& l : app.logs())
            if (l.level == LogLevel::Error) times.push_back(l.time);
        // Gaps 1 and 2 lie between attempts, gap 3 between the third failure and the line that
        // gives up. The same bounds apply to all three, so the wait also follows the last attempt.
        for (int i = 1; i < 4; ++i) {
            const double gap = times[i] - times[i - 1];
            if (c.waitsASecond) {
                // The small tolerance absorbs floating-point rounding when two time stamps are
                // subtracted; a gap of 0.9999995 still passes as one second.
                EXPECT_GE(gap, 1.0 - 1e-6);
                EXPECT_LT(gap, 1.5);
            } else {
                EXPECT_LT(gap, 0.5);
            }
        }
    }
}

TEST_F(LoginTest, AnUnreachableServerGetsThreeAttemptsAboutASecondApart) {
    RefusingPort refusing;
    // The client gets the address of the refusing port instead of the fixture server's, so no
    // route is scripted and each attempt fails before there is a status line.
    StartClient(refusing.BaseUrl());
    app.Run(5.0);
    auto failed = LogsStartingWith("Request failed: ");
    // Stops the test before failed[0] and times[2] are read if fewer attempts were logged.
    ASSERT_EQ(failed.size(), 3u);
    // The wording of a refused connection is left open; only the address has to appear in it, so
    // that the log tells which host was tried.
    EXPECT_NE(failed[0].find("127.0.0.1"), std::string::npos) << failed[0];
    auto times = TimesOf("Request failed: ");
    EXPECT_GE(times[1] - times[0], 1.0 - 1e-6);
    EXPECT_GE(times[2] - times[1], 1.0 - 1e-6);
    EXPECT_EQ(app.CountLogged("Login failed after multiple attempts."), 1);
    EXPECT_EQ(SnackbarTexts().back(), "Login failed after multiple attempts.");
    EXPECT_FALSE(client->isLoggedIn);
}

TEST_F(LoginTest, SucceedsAfterFailedAttemptsAndNeverLogsInAgain) {
    // Enqueued answers are used up first, in order, and the route serves what comes after them.
    // The three logins therefore get 500, then the HTML page, then the token.
    server.Enqueue("/api/auth/local", FixtureResponse::Status(500));
    server.Enqueue("/api/auth/local", FixtureResponse::Html());
    server.Route("/api/auth/local", FixtureResponse::Json(test::LoginOk()));
    StartClient();
    ASSERT_TRUE(app.RunUntil([&] { return client->isLoggedIn; }, 5.0));
    // Keeps running after the success so that a further login would be seen. The request count of
    // exactly 3 below relies on this extra time.
    app.Run(10.0);

    EXPECT_EQ(client->accessToken(), test::kTestToken);
    EXPECT_EQ(server.RequestsTo("/api/auth/local").size(), 3u);
    EXPECT_EQ(app.CountLogged("Strapi Login Successful."), 1);
    // All three texts differ, so none is swallowed as a repeat and the list shows the full
    // sequence, without the give-up text.
    EXPECT_EQ(SnackbarTexts(), (std::vector<std::string>{"Request failed: HTTP/1.1 500 Internal Server Error",
                                                         "Login Error", "Strapi login successful"}));
    EXPECT_FALSE(app.Logged("Login failed after multiple attempts."));
}

TEST_F(LoginTest, TheFormCarriesTheDeploymentCredentialsEncodedAndNoAuthorization) {
    server.Route("/api/auth/local", FixtureResponse::Json(test::LoginOk()));
    StartClient();
    ASSERT_TRUE(app.RunUntil([&] { return client->isLoggedIn; }, 5.0));
    auto requests = server.RequestsTo("/api/auth/local");
    // One request means the first answer was accepted; it also guards the access to requests[0].
    ASSERT_EQ(requests.size(), 1u);
    const auto& login = requests[0];
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.target, "/api/auth/local");
    EXPECT_EQ(login.Header("Content-Type"), "application/x-www-form-urlencoded");
    // Reserved characters are percent-encoded in the values: a space is %20 and not a plus sign,
    // and a percent sign is itself encoded, so a literal %20 travels as %2520. A character outside
    // ASCII is sent as its UTF-8 bytes, here %C3%BC. Without this, the part %26x%3D1 would reach
    // the server as a separate field x=1.
    EXPECT_EQ(login.body, "identifier=cur%20ator%26x%3D1&password=p%40ss%3Dw%26rd%2B%C3%BC%2520secret");
    EXPECT_FALSE(login.HasHeader("Authorization"));
    EXPECT_EQ(client->url, server.BaseUrl() + "/api/auth/local");
}

TEST_F(LoginTest, WithoutASnackbarTheLoginOnlyLogs) {
    // Registers a scene holding the client alone, so the login has to cope with finding no
    // snackbar object to write to.
    app.engine().scenes().Register("NoSnackbar",
                                   [](Scene& scene) { scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>(); });
    AppData settings;
    settings.serverIp = server.BaseUrl();
    // Saved before the scene is loaded, because the client takes the server address from the
    // settings when its scene starts.
    SaveSystem::Save(app.engine(), settings);
    server.Route("/api/auth/local", FixtureResponse::JsonNull());
    app.Load("NoSnackbar");
    app.Run(3.0);
    // A JSON null is a bad answer and is retried without a wait, so three attempts fit easily into
    // the 3 s above.
    EXPECT_EQ(app.CountLogged("Strapi Login Error"), 3);
    EXPECT_TRUE(SnackbarTexts().empty());
}

// The token and the password are masked where they are (a token member of an
// answer, an Authorization header quoted in a status line), not wherever
// their letters occur: with the password "e", ordinary words keep their e's.
TEST_F(LoginTest, SecretsAreMaskedWhereTheyAreAndOrdinaryTextIsLeftAlone) {
    app.engine().deployment().storyPassword = "e";
    const std::string token = test::kTestToken;
    server.Route("/api/auth/local", FixtureResponse::Json(test::LoginOk()));
    FixtureResponse quoted = FixtureResponse::Status(401);
    // Puts the token into the reason phrase, which the engine copies into its log line. The first
    // story request gets this answer from the queue; the retry gets the list from the route.
    quoted.reason = "Unexpected Authorization: Bearer " + token;
    server.Enqueue("/api/stories", quoted);
    server.Route("/api/stories", FixtureResponse::Json(R"({"data":[{"id":1,"attributes":{"title":"An example"}}],)"
                                                       R"("jwt":")" +
                                                       token + R"("})"));
    StartClient();
    ASSERT_TRUE(app.RunUntil([&] { return client->isLoggedIn; }, 5.0));
    test::Answers answers;
    client->GetAllStories(50, answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));

    // The scheme and the token are replaced together by one mask, while the words around them keep
    // every e although the password is that letter.
    EXPECT_EQ(LogsStartingWith("HTTP error: "),
              std::vector<std::string>{"HTTP error: HTTP/1.1 401 Unexpected Authorization: ***. Retrying (1/5)..."});
    // Only the value of the jwt member is masked. The title and the JSON structure stay as they
    // were, so the line remains readable as JSON.
    EXPECT_EQ(
        LogsStartingWith("Response: "),
        std::vector<std::string>{R"(Response: {"data":[{"id":1,"attributes":{"title":"An example"}}],"jwt":"***"})"});
    EXPECT_TRUE(app.Logged("Strapi Login Successful."));
    // Sweeps all recorded log lines and events, so a leak through a line that the exact
    // comparisons above do not cover fails too.
    for (const auto& line : app.logs()) EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
    for (const auto& e : app.events()) EXPECT_EQ(e.text.find(token), std::string::npos) << e.text;
    // The callback gets the answer as the server sent it.
    ASSERT_TRUE(answers.received[0]);
    EXPECT_NE(answers.received[0]->find(token), std::string::npos);
}

}  // namespace
}  // namespace vesk
