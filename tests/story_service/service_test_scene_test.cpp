// The "ServiceTest" developer panel: each button's request and log line.
#include <gtest/gtest.h>

#include "platform/ui/rich_text.h"
#include "platform/ui/ui_controls.h"
#include "story_client_harness.h"
#include "story_service/buttons_api.h"
#include "story_service/story_urls.h"

namespace vesk {
namespace {
using test::StoryClientTest;

// One list answer with a single story, used both as the served body and as the expected log text.
// It holds no token or password member, so the logged line must repeat it byte for byte. Its id 3
// is also the story number the button test types in, and there the expected list of related
// stories is empty.
const std::string kList = R"({"data":[{"id":3,"attributes":{"title":"Gate","tag":"place"}}]})";

// Drives the real panel scene against the loopback server. Open brings the scene up signed in with
// empty records, a test then adds its routes and types into the fields, and PressAndWait turns one
// button press into the log line it produced.
class ServiceTestScene : public StoryClientTest {
protected:
    // The order matters: the login route and the settings with the server's address must be in
    // place before the scene loads, because the client signs in as soon as the scene runs. The
    // function returns void because ASSERT_TRUE needs that.
    void Open() {
        server.Route("/api/auth/local", FixtureResponse::Json(test::LoginOk()));
        AppData settings;
        settings.serverIp = server.BaseUrl();
        SaveSystem::Save(app.engine(), settings);
        app.RegisterAppScenes();
        app.Load("ServiceTest");
        client = app.Object("StrapiAPI").GetComponent<StrapiAPI>();
        ASSERT_TRUE(app.RunUntil([&] { return client->isLoggedIn; }, 5.0));
        // The sign-in leaves its own log lines and a request behind. Dropping them here lets the
        // tests compare exact request lists and counts.
        app.ClearRecords();
        server.ClearRecord();
    }
    // Presses a button and runs until a log line starts with `prefix`.
    std::string PressAndWait(const std::string& button, const std::string& prefix, double seconds = 5.0) {
        app.Press(button);
        // The wait looks through the whole record, so an older line with the same prefix would end
        // it at once; a test that presses one button twice needs a fresh record in between. The
        // result is ignored because a timeout shows up in the return value.
        app.RunUntil([&] { return !LogsStartingWith(prefix).empty(); }, seconds);
        auto lines = LogsStartingWith(prefix);
        return lines.empty() ? "<none>" : lines.back();
    }
};

TEST_F(ServiceTestScene, HasItsFieldsButtonsAndStatusLine) {
    Open();
    for (const char* name : {"nodeId", "anchorId", "latitude", "longitude", "radius"})
        EXPECT_NE(app.Object(name).GetComponent<InputField>(), nullptr) << name;
    for (const char* name : {"BtnGetAllStories", "BtnGetAllStoriesByTag", "BtnGetStorieConnection",
                             "BtnGetStoriesByLocation", "SetStory", "BtnCreateStory", "SwitchToHome"})
        EXPECT_NE(app.Object(name).GetComponent<Button>(), nullptr) << name;
    auto* panel = app.Object("ButtonsAPI").GetComponent<ButtonsAPI>();
    // Comparing pointers proves that the panel is wired to this very field; a check against null
    // would also pass if latitude and longitude were swapped.
    EXPECT_EQ(panel->lati_input, app.Object("latitude").GetComponent<InputField>());
    EXPECT_EQ(panel->strapiAPI, client);
    // This text was put up by the sign-in inside Open and is still on screen after the records
    // were cleared.
    EXPECT_EQ(app.TextOf("SnackBar"), "Strapi login successful");
    EXPECT_NE(client->defaultImage, nullptr);
}

TEST_F(ServiceTestScene, EachButtonSendsItsRequestAndLogsTheAnswerWithItsPrefix) {
    Open();
    // The route matches the path without its query, so the list, tag and location requests all
    // land here together with the POST that creates a story. The method tells them apart.
    server.Route("/api/stories", [](const RecordedRequest& r) {
        return r.method == "POST" ? FixtureResponse::Json(R"({"data":{"id":40}})") : FixtureResponse::Json(kList);
    });
    server.Route("/api/stories/3", [](const RecordedRequest& r) {
        // The GET answer has to carry a tag, since the related-stories button takes the tag for
        // its second request from it.
        return r.method == "PUT" ? FixtureResponse::Json(R"({"data":{"id":3,"attributes":{"anchor_id":"ua-1"}}})")
                                 : FixtureResponse::Json(R"({"data":{"id":3,"attributes":{"tag":"place"}}})");
    });
    server.Route("/api/upload", FixtureResponse::Json(R"([{"id":7}])"));
    // The leading zero is deliberate: the expected targets end in /api/stories/3, so the typed
    // text must go through a number before it reaches the URL.
    app.Type("nodeId", "03");
    app.Type("anchorId", "ua-1");
    app.Type("latitude", "44.391");
    app.Type("longitude", "8.98");
    // Must differ from the 1000 metres in the expected location URL, or a request built from this
    // field would go unnoticed.
    app.Type("radius", "250");

    struct Case {
        std::string button, prefix, answer;
        std::vector<std::string> targets;  // method and target of each request
    };
    // The targets are compared as a whole list, so a repeated, missing or reordered request fails
    // too. Two buttons send two requests: the related stories need the story's tag first, and a
    // new story is posted after its picture upload.
    const std::vector<Case> cases = {
        {"BtnGetAllStories",
         "All stories response: ",
         kList,
         {"GET /api/stories?populate=*&_sort=id:desc&pagination[limit]=10"}},
        {"BtnGetAllStoriesByTag",
         "All stories by tag response: ",
         kList,
         {"GET /api/stories?sort[0]=id:desc&pagination[limit]=10&filters[tag][$eq]=place&populate=*"}},
        {"BtnGetStorieConnection",
         "Related Stories JSON: ",
         "[]",
         {"GET /api/stories/3", "GET /api/stories?populate=*&_sort=id:desc&_limit=50&filters[tag][$eq]=place"}},
        // The box comes from the settings' distance (1 km), not from the radius field.
        {"BtnGetStoriesByLocation",
         "GetStoriesByLocation response: ",
         kList,
         {"GET " + StoriesByLocationUrl("", 44.391f, 8.98f, 1000)}},
        {"SetStory",
         "SetStory response: ",
         R"({"data":{"id":3,"attributes":{"anchor_id":"ua-1"}}})",
         {"PUT /api/stories/3"}},
        {"BtnCreateStory",
         "Story creation response: ",
         R"({"data":{"id":40}})",
         {"POST /api/upload", "POST /api/stories"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Both records are emptied for each button, so that the requests gathered below belong to
        // this press alone.
        app.ClearRecords();
        server.ClearRecord();
        // The line is logged once the final answer is in, so by the time this returns the button's
        // requests have been recorded and can be read without another wait.
        EXPECT_EQ(PressAndWait(c.button, c.prefix), c.prefix + c.answer);
        std::vector<std::string> sent;
        for (const auto& r : server.Requests()) sent.push_back(r.method + " " + r.target);
        EXPECT_EQ(sent, c.targets);
    }
}

TEST_F(ServiceTestScene, SetStoryWritesTheTypedNumbersBackInGeneralNotation) {
    Open();
    server.Route("/api/stories/3", FixtureResponse::Json("{}"));
    // Spaces around the number and its leading zero must both vanish: " 03 " has to reach the
    // route for story 3.
    app.Type("nodeId", " 03 ");
    app.Type("anchorId", "Lat44.1Lon8.9Alt0");
    app.Type("latitude", "44.3910");
    app.Type("longitude", "-8.5e0");
    EXPECT_EQ(PressAndWait("SetStory", "SetStory response: "), "SetStory response: {}");
    auto puts = server.RequestsTo("/api/stories/3");
    ASSERT_EQ(puts.size(), 1u);
    // The body is compared as text, so member order counts as well. "44.3910" loses its trailing
    // zero and "-8.5e0" its exponent, while the anchor id goes out unchanged although it contains
    // numbers.
    EXPECT_EQ(puts[0].body, R"({"data":{"latitude":"44.391","longitude":"-8.5","altitude":"0",)"
                            R"("anchor_id":"Lat44.1Lon8.9Alt0","object_transform":[{"x":0,"y":0,"z":0}]}})");
}

TEST_F(ServiceTestScene, AFieldThatIsNotANumberStopsTheButtonBeforeAnythingIsSent) {
    Open();
    struct Case {
        const char* name;
        std::string latitude, longitude, radius, nodeId;
        const char* button;
    };
    // Each row spoils one field and keeps the others valid, so a request that gets through points
    // at that field's check. 1e300 fits a double but not a float, whose largest value is about
    // 3.4e38, and "nan" is a text that common number parsers accept.
    const std::vector<Case> cases = {
        {"empty latitude", "", "8.98", "100", "3", "BtnGetStoriesByLocation"},
        {"invalid radius", "44.39", "8.98", "far", "3", "BtnGetStoriesByLocation"},
        {"empty radius", "44.39", "8.98", "", "3", "BtnGetStoriesByLocation"},
        {"longitude out of float range", "44.39", "1e300", "1", "3", "BtnGetStoriesByLocation"},
        {"comma decimal", "44,39", "8.98", "1", "3", "BtnGetStoriesByLocation"},
        {"story id not a number", "44.39", "8.98", "1", "three", "SetStory"},
        {"set story without latitude", "", "8.98", "1", "3", "SetStory"},
        {"nan", "nan", "8.98", "1", "3", "SetStory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.Type("latitude", c.latitude);
        app.Type("longitude", c.longitude);
        app.Type("radius", c.radius);
        app.Type("nodeId", c.nodeId);
        server.ClearRecord();
        app.Press(c.button);
        // There is no log line to wait for, so the test gives a wrongly sent request one virtual
        // second to appear.
        app.Run(1.0);
        EXPECT_EQ(server.RequestCount(), 0u);
    }
}

TEST_F(ServiceTestScene, AFinalFailureLogsThePrefixAloneAndAStoryWithoutTagLogsNothing) {
    Open();
    server.Route("/api/stories", FixtureResponse::Status(500));
    server.Route("/api/stories/3", FixtureResponse::Json(R"({"data":{"id":3,"attributes":{"tag":null}}})"));
    // Pressed first and not waited for; its outcome is checked after the slower failing request
    // below has ended.
    app.Press("BtnGetStorieConnection");
    // A status 500 is retried with two-second gaps before the client gives up, hence 20 seconds
    // instead of the default five. The expected line is the bare prefix because there is no answer
    // to append.
    EXPECT_EQ(PressAndWait("BtnGetAllStories", "All stories response: ", 20.0), "All stories response: ");
    app.Run(2.0);
    EXPECT_TRUE(LogsStartingWith("Related Stories JSON").empty());
    // Shows that the button did fetch the story, so the missing log line comes from the null tag
    // and not from a press that had no effect.
    EXPECT_EQ(server.RequestsTo("/api/stories/3").size(), 1u);
}

// The panel logs whole answers: a token member in one is masked like in the
// client's own lines, and the rest of the answer is logged as it came.
TEST_F(ServiceTestScene, AnswersAreLoggedWithTheirTokenMembersMasked) {
    Open();
    const std::string token = test::kTestToken;
    const std::string answer =
        R"({"data":[{"id":1,"attributes":{"title":"An example","tag":"place"}}],"jwt":")" + token + R"("})";
    // The same answer with nothing but the token value replaced. The title and tag are there to
    // show that the rest survives.
    const std::string masked = R"({"data":[{"id":1,"attributes":{"title":"An example","tag":"place"}}],"jwt":"***"})";
    // Answers the paths that have no route of their own, so one token-bearing body serves every
    // button. The upload keeps its own route because creating a story needs a picture id from it.
    server.SetFallback([answer](const RecordedRequest&) { return FixtureResponse::Json(answer); });
    server.Route("/api/upload", FixtureResponse::Json(R"([{"id":7}])"));
    app.Type("nodeId", "3");
    // The values are arbitrary, but they must be numbers: a field that does not parse stops the
    // button before it sends anything.
    app.Type("latitude", "1");
    app.Type("longitude", "2");
    app.Type("radius", "3");
    const std::vector<std::pair<std::string, std::string>> buttons = {
        {"BtnGetAllStories", "All stories response: "},
        {"BtnGetAllStoriesByTag", "All stories by tag response: "},
        {"BtnGetStoriesByLocation", "GetStoriesByLocation response: "},
        {"SetStory", "SetStory response: "},
        {"BtnCreateStory", "Story creation response: "},
    };
    for (const auto& [button, prefix] : buttons) {
        SCOPED_TRACE(button);
        app.ClearRecords();
        const std::string line = PressAndWait(button, prefix);
        EXPECT_EQ(line, prefix + masked);
        // The screen shows the same masked line.
        EXPECT_EQ(app.TextOf("AnswerText"), line);
        // Looks at every line logged since the press, including those of the client itself, and
        // not just at the panel's answer line.
        for (const auto& l : app.logs()) EXPECT_EQ(l.text.find(token), std::string::npos) << l.text;
    }
}

TEST_F(ServiceTestScene, ALongAnswerIsCutOnScreenAndKeptWholeInTheLog) {
    Open();
    // Two-byte characters, so that the cut must fall between them.
    std::string title;
    while (title.size() < 2 * ButtonsAPI::kMaxShownAnswer) title += "\xC3\xA9";
    const std::string answer = R"({"data":[{"id":1,"attributes":{"title":")" + title + R"("}}]})";
    server.Route("/api/stories", FixtureResponse::Json(answer));
    const std::string line = PressAndWait("BtnGetAllStories", "All stories response: ");
    EXPECT_EQ(line, "All stories response: " + answer);
    const std::string shown = app.TextOf("AnswerText");
    // The extra 100 bytes leave room for what surrounds the cut answer, such as the note on how
    // many bytes remain.
    EXPECT_LT(shown.size(), ButtonsAPI::kMaxShownAnswer + 100);
    // The prefix takes 22 bytes and the next 18 are plain JSON before the title, so this
    // comparison stays clear of the cut.
    EXPECT_EQ(shown.substr(0, 40), line.substr(0, 40));
    EXPECT_NE(shown.find("more bytes in the log)"), std::string::npos);
    // Cut between characters: every lead byte keeps its continuation.
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        // The cast is needed where char is signed: there the byte 0xC3 reads as a negative number,
        // would not equal 0xC3, and the check would pass without testing anything.
        if (static_cast<unsigned char>(shown[i]) == 0xC3) {
            EXPECT_EQ(static_cast<unsigned char>(shown[i + 1]), 0xA9) << i;
        }
    }
}

TEST_F(ServiceTestScene, GoingBackHomeDropsTheAnswersStillToCome) {
    Open();
    // A failing answer keeps the client in its retry cycle, so there is still work pending when
    // the scene is left.
    server.Route("/api/stories", FixtureResponse::Status(500));
    app.Press("BtnGetAllStories");
    app.Run(0.5);
    app.Press("SwitchToHome");
    // Long enough for several retries two seconds apart. The single recorded request below then
    // shows that the retries ended with the scene.
    app.Run(12.0);
    EXPECT_EQ(app.scene().name(), "Home");
    EXPECT_TRUE(LogsStartingWith("All stories response").empty());
    EXPECT_EQ(server.RequestsTo("/api/stories").size(), 1u);
}

TEST_F(ServiceTestScene, IsReachableFromTheSettingsScene) {
    // Open is not used here: this test needs no sign-in and no server, so the scenes are
    // registered by hand and the client pointer stays null.
    app.RegisterAppScenes();
    app.Load("Settings");
    app.Press("OpenServiceTest");
    // The scene change is given two frames to take effect before the name is read.
    app.Frames(2);
    EXPECT_EQ(app.scene().name(), "ServiceTest");
}

}  // namespace
}  // namespace vesk
