// The curator's kept sign-in and what the story client does with it: the
// curator token instead of the shared account's login, the fall-back when the
// server refuses it, the create's idempotency key, and the request limits
// that end a stalled answer as a failed attempt.
#include "story_service/curator_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/engine/file_io.h"
#include "platform/engine/image.h"
#include "platform/media/image_codec.h"
#include "platform/ui/ui_graphics.h"
#include "shell/save_system.h"
#include "story_client_harness.h"
#include "story_service/curator_sign_in.h"

namespace vesk {
namespace {
using namespace std::chrono_literals;
using test::Answers;
using test::StoryClientTest;

// Has to differ from the shared account's test token, because the tests tell from the
// Authorization header which of the two accounts made a request.
constexpr const char* kCuratorToken = "curator.jwt.TOKEN-42";
const std::string kList = R"({"data":[{"id":1,"attributes":{"title":"A"}}],"meta":{}})";

// The session file is read when the client starts, so tests that want the curator token call
// KeepSession before StartClient or LogIn.
class CuratorSessionTest : public StoryClientTest {
protected:
    // A failed ASSERT in this helper returns from the helper alone; the calling test records the
    // failure and carries on.
    void KeepSession(const std::string& serverUrl) {
        ASSERT_TRUE(SaveCuratorSession(app.engine(), {serverUrl, "cura", kCuratorToken}));
    }
    bool SessionFileExists() { return std::filesystem::exists(CuratorSessionPath(app.engine())); }
};

TEST_F(CuratorSessionTest, TheFileIsPrivateHoldsNoPasswordAndADamagedOneReadsAsSignedOut) {
    // Saved with a trailing slash on purpose: the lookup further down leaves it out and still has
    // to match.
    KeepSession("http://127.0.0.1:1/");
    struct stat info {};
    ASSERT_EQ(::stat(CuratorSessionPath(app.engine()).c_str(), &info), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto loaded = LoadCuratorSession(app.engine());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->username, "cura");
    EXPECT_EQ(loaded->token, kCuratorToken);
    // The same server written with or without a trailing slash; another is not it.
    EXPECT_TRUE(LoadCuratorSessionFor(app.engine(), "http://127.0.0.1:1"));
    // The port alone differs, and that is enough to make it another server.
    EXPECT_FALSE(LoadCuratorSessionFor(app.engine(), "http://127.0.0.1:2"));

    // Four kinds of damage: JSON that breaks off, an array where an object belongs, a complete
    // object whose token is empty, and two bytes that are not text. The last one needs its
    // explicit length, since a leading zero byte would otherwise give an empty string.
    for (const std::string& damaged :
         {std::string("{\"serverUrl\":\"x\""), std::string("[]"),
          std::string(R"({"serverUrl":"x","username":"u","token":""})"), std::string("\x00\xff", 2)}) {
        ASSERT_TRUE(ReplaceFile(CuratorSessionPath(app.engine()), damaged));
        EXPECT_FALSE(LoadCuratorSession(app.engine())) << damaged;
    }
    // Clearing is tried twice, once with the file present and once with it gone, and has to
    // succeed both times.
    ASSERT_TRUE(ClearCuratorSession(app.engine()));
    EXPECT_FALSE(SessionFileExists());
    EXPECT_TRUE(ClearCuratorSession(app.engine())) << "no file is no failure";
}

TEST_F(CuratorSessionTest, ASessionForTheSameServerIsUsedInsteadOfTheSharedLogin) {
    KeepSession(server.BaseUrl());
    // The shared login could succeed here. If the client tried it, the request would be recorded
    // and the emptiness check below would catch it.
    server.Route("/api/auth/local", FixtureResponse::Json(test::LoginOk()));
    server.Route("/api/stories", FixtureResponse::Json(kList));
    StartClient();
    EXPECT_TRUE(client->isLoggedIn);
    EXPECT_TRUE(client->usesCuratorToken());
    Answers answers;
    client->GetAllStories(5, answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    EXPECT_TRUE(server.RequestsTo("/api/auth/local").empty()) << "no shared login while a curator is signed in";
    // The size is asserted first because the next line indexes the first request.
    ASSERT_EQ(server.RequestsTo("/api/stories").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/api/stories")[0].Header("Authorization"), std::string("Bearer ") + kCuratorToken);
    EXPECT_EQ(SnackbarTexts().back(), "Signed in as curator cura");
}

// A session counts for the server it was made on. For a different one the client takes the shared
// login and leaves the file alone, so the sign-in still holds when the address is switched back.
TEST_F(CuratorSessionTest, ASessionForAnotherServerLeavesTheSharedLoginAsItIs) {
    KeepSession("http://127.0.0.1:1");
    LogIn();
    EXPECT_FALSE(client->usesCuratorToken());
    EXPECT_EQ(client->accessToken(), test::kTestToken);
    EXPECT_TRUE(SessionFileExists()) << "the other server's session is kept";
}

// The chain under test: the list request with the curator token gets a 401, the session file is
// removed, the shared account logs in, and the same request is sent again with the new token. The
// caller sees one good answer and nothing of the detour.
TEST_F(CuratorSessionTest, ARefusedCuratorTokenFallsBackToTheSharedAccountAndSaysTheSignInExpired) {
    KeepSession(server.BaseUrl());
    server.Route("/api/auth/local", FixtureResponse::Json(test::LoginOk()));
    // The answer depends on the token, so the list can arrive only if the client really changed it
    // between the two requests.
    server.Route("/api/stories", [](const RecordedRequest& r) {
        return r.Header("Authorization") == std::string("Bearer ") + kCuratorToken ? FixtureResponse::Status(401)
                                                                                   : FixtureResponse::Json(kList);
    });
    StartClient();
    Answers answers;
    client->GetAllStories(5, answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    EXPECT_EQ(answers.received, (std::vector<std::optional<std::string>>{kList}));
    auto requests = server.RequestsTo("/api/stories");
    // Two requests mean that the refused token was not tried again.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("Authorization"), std::string("Bearer ") + test::kTestToken);
    EXPECT_EQ(server.RequestsTo("/api/auth/local").size(), 1u);
    EXPECT_FALSE(client->usesCuratorToken());
    EXPECT_FALSE(SessionFileExists());
    // The login that follows must not cover this message with one of its own, so the last snackbar
    // is the one compared.
    EXPECT_EQ(SnackbarTexts().back(), StrapiAPI::kCuratorExpiredMessage) << "still said after the visitor's login";
    EXPECT_TRUE(app.Logged("Strapi Login Successful."));
}

// One key across retries lets a server recognise a repeated create whose first answer was lost,
// instead of making a second story. A new create needs a new key, or it would be taken for that
// repeat.
TEST_F(CuratorSessionTest, EveryAttemptOfOneCreateCarriesTheSameIdempotencyKeyAndTheNextCreateANewOne) {
    LogIn();
    // 2 * 2 pixels with 4 channels are the 16 bytes given here.
    client->defaultImage = MakeTexture(Image{2, 2, std::vector<std::uint8_t>(16, 90)});
    server.Route("/api/upload", FixtureResponse::Json(R"([{"id":7}])"));
    // The first create meets a 502, then a dropped connection, and succeeds on the routed answer:
    // three attempts. The second create succeeds at once, which makes four requests.
    server.Enqueue("/api/stories", FixtureResponse::Status(502));
    server.Enqueue("/api/stories", FixtureResponse::Drop());
    server.Route("/api/stories", FixtureResponse::Json(R"({"data":{"id":3,"attributes":{}}})"));
    Answers answers;
    client->CreateStory("T", "C", "0", "0", "0", nullptr, "t", true, answers.Callback());
    // The first create has to be finished before the second starts. Otherwise the last recorded
    // request might not belong to the second one, as the checks below assume.
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    client->CreateStory("T2", "C", "0", "0", "0", nullptr, "t", true, answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 2));

    auto creates = server.RequestsTo("/api/stories");
    ASSERT_GE(creates.size(), 4u);
    const auto first = creates[0].Header("Idempotency-Key");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 32u);
    // Compares all but the last request, which is the second create's. Writing i + 1 < size()
    // avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < creates.size(); ++i) EXPECT_EQ(creates[i].Header("Idempotency-Key"), first);
    EXPECT_NE(creates.back().Header("Idempotency-Key"), first);
    EXPECT_FALSE(server.RequestsTo("/api/upload")[0].HasHeader("Idempotency-Key"));
}

TEST_F(CuratorSessionTest, AnAnswerThatTricklesEndsAsAFailedAttemptAndTheRetriesFollow) {
    LogIn();
    // One byte a second: without a limit each attempt would take minutes.
    server.Route("/api/stories", FixtureResponse::Json(kList).Trickled(1000ms));
    // Shorter than the one second between two bytes, so each attempt ends by the limit and not by
    // a finished answer.
    client->requestTimeout = 300ms;
    Answers answers;
    client->GetAllStories(5, answers.Callback());
    // Five attempts of 0.3 s take 1.5 s by themselves; the long allowance leaves room for the
    // pauses between them.
    ASSERT_TRUE(RunUntilAnswers(answers, 1, 60.0));
    // The caller hears once, with an empty answer, after the last attempt and not after each one.
    EXPECT_EQ(answers.received, (std::vector<std::optional<std::string>>{std::nullopt}));
    auto errors = LogsStartingWith("HTTP error: ");
    // One error line per attempt, five in all.
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_NE(errors[0].find("timed out"), std::string::npos) << errors[0];
    EXPECT_TRUE(app.Logged("Max retries reached. Request failed."));
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// The settings scene's curator sign-in against a fixture server: a refusal
// and an unreachable server said in plain words, a sign-in kept as a session
// without the password, the password never in a log line or an event, and a
// sign-out that removes the session.
TEST(CuratorSignInScene, SignsInKeepsOnlyTheSessionAndSignsOut) {
    HttpFixtureServer server;
    // Gives the scene an address that refuses connections, for the unreachable case, while the
    // fixture server above handles the later steps.
    RefusingPort nowhere;
    test::TestApp app{{}, /*withHttp=*/true};
    // Contains & and = so that form encoding matters: they have to go out as %26 and %3D, or the &
    // would end the password field early.
    const std::string password = "pa55-W0rd&=secret";
    server.Route("/api/auth/local", [password](const RecordedRequest& r) {
        return r.body == "identifier=cura&password=" + std::string("pa55-W0rd%26%3Dsecret")
                   ? FixtureResponse::Json(R"({"jwt":"CUR-TOKEN-1","user":{"id":4}})")
                   : FixtureResponse::Json(R"({"error":{"status":400,"message":"Invalid identifier or password"}})",
                                           400);
    });
    // Saved before the scene loads, so that it opens with the unreachable address.
    AppData settings = AppData::Defaults(app.engine().deployment());
    settings.serverIp = nowhere.BaseUrl();
    ASSERT_TRUE(SaveSystem::Save(app.engine(), settings));
    app.RegisterAppScenes();
    app.Load("Settings");
    EXPECT_EQ(app.TextOf("curatorStatus"), CuratorSignIn::kSignedOutText);

    // Pressed while both fields are still empty, which gives a hint and not a failed sign-in.
    app.Press("curatorSignIn");
    EXPECT_EQ(app.TextOf("curatorStatus"), "Type your curator name and password first.");
    app.Type("curatorIdentifier", "cura");
    app.Type("curatorPassword", password);
    // The field's visible text shows one star per character.
    EXPECT_EQ(app.Object("curatorPasswordText").GetComponent<Text>()->text(), std::string(password.size(), '*'));
    app.Press("curatorSignIn");
    ASSERT_TRUE(app.RunUntil([&] { return app.TextOf("curatorStatus").starts_with("Sign-in failed"); }, 10));
    EXPECT_EQ(app.TextOf("curatorStatus"),
              "Sign-in failed: the story server at " + nowhere.BaseUrl() + " cannot be reached.");

    // The address as edited in the scene, before it is saved.
    app.Type("storyIpValue", server.BaseUrl());
    app.Type("curatorPassword", "wrong");
    app.Press("curatorSignIn");
    // The previous message starts with the same words, so this wait relies on the press having
    // replaced it straight away.
    ASSERT_TRUE(app.RunUntil([&] { return app.TextOf("curatorStatus").starts_with("Sign-in failed: the"); }, 10));
    EXPECT_EQ(app.TextOf("curatorStatus"), "Sign-in failed: the name or the password is wrong.");
    EXPECT_FALSE(LoadCuratorSession(app.engine()));

    app.Type("curatorPassword", password);
    app.Press("curatorSignIn");
    ASSERT_TRUE(app.RunUntil([&] { return app.TextOf("curatorStatus").starts_with("Signed in"); }, 10));
    EXPECT_EQ(app.TextOf("curatorStatus"), "Signed in as curator cura on " + server.BaseUrl() + ".");
    EXPECT_EQ(app.TextOf("curatorPassword"), "") << "the password is not kept on screen either";
    auto session = LoadCuratorSession(app.engine());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->serverUrl, server.BaseUrl());
    EXPECT_EQ(session->username, "cura");
    EXPECT_EQ(session->token, "CUR-TOKEN-1");
    // Reads at most 65536 bytes. The result has two levels, and both are checked before the text
    // is used.
    auto file = ReadFileBounded(CuratorSessionPath(app.engine()), 1 << 16);
    ASSERT_TRUE(file && *file);
    EXPECT_EQ((*file)->find(password), std::string::npos);
    // Covers the refused and the accepted sign-in alike: neither sends a token.
    for (const auto& request : server.RequestsTo("/api/auth/local")) EXPECT_FALSE(request.HasHeader("Authorization"));

    app.Press("curatorSignOut");
    EXPECT_EQ(app.TextOf("curatorStatus"), "Signed out: stories are read as a visitor.");
    EXPECT_FALSE(LoadCuratorSession(app.engine()));
    // Runs last and without clearing the records in between, so the scan covers the failed
    // attempts, the sign-in and the sign-out.
    for (const auto& line : app.logs()) {
        EXPECT_EQ(line.text.find(password), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("CUR-TOKEN-1"), std::string::npos) << line.text;
    }
    for (const auto& event : app.events()) EXPECT_EQ(event.text.find(password), std::string::npos) << event.text;
}

}  // namespace
}  // namespace vesk
