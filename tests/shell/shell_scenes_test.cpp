// The start scene, the home menu, the settings screen and the snackbar, on
// the simulated phone with virtual time.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/engine/app_paths.h"
#include "platform/services/services.h"
#include "platform/sim/sim_phone.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "shell/home_page.h"
#include "shell/save_system.h"
#include "shell/snackbar_text_manager.h"
#include "support/test_app.h"

namespace vesk {
namespace {
using test::TestApp;

// Gives the time of the first load of that scene, so a later visit does not change the answer. A
// scene that never loaded gives -1, which callers test as a negative time.
double SceneLoadTime(const TestApp& app, const std::string& name) {
    for (auto& e : app.events())
        if (e.kind == "scene" && e.text == name) return e.time;
    return -1;
}

// Keeps the order of the recorded events, so comparing the lists also checks which permission was
// asked for first.
std::vector<std::string> Requested(const TestApp& app) {
    std::vector<std::string> out;
    for (auto& e : app.EventsOf("permission")) out.push_back(e.text);
    return out;
}

TEST(StartScene, FirstLaunchFadesInAndOutWritesDefaultsAndLoadsHomeAtFourSeconds) {
    TestApp app;
    app.RegisterAppScenes();
    app.Load("Start");
    auto* fade = app.Object("fadeImage").GetComponent<UIImage>();
    // The alpha is read at 0.5, 1.5 and 3.5 s. It is half gone after 0.5 s, zero at 1.5 s and half
    // back at 3.5 s, which fits a fade of one second at either end of a four second scene. The
    // tolerance of 0.03 leaves room for the frame the reading falls on.
    app.Run(0.5);
    EXPECT_NEAR(fade->fadeAlpha(), 0.5f, 0.03f);
    app.Run(1.0);
    EXPECT_FLOAT_EQ(fade->fadeAlpha(), 0);
    app.Run(2.0);  // 3.5 s: half way out
    EXPECT_NEAR(fade->fadeAlpha(), 0.5f, 0.03f);
    // Carries the clock to 4.5 s, past the scene change. The fade pointer belongs to the start
    // scene, so it is not used from here on.
    app.Run(1.0);
    EXPECT_NEAR(SceneLoadTime(app, "Home"), 4.0, 1e-6);
    EXPECT_TRUE(app.Logged("Save file not found" + SaveSystem::FilePath(app.engine())));
    EXPECT_TRUE(app.Logged("No save file found. Creating a new save file"));
    // Read back through SaveSystem, so the defaults are shown to be on disk and not just in the
    // memory of the scene.
    auto saved = SaveSystem::Load(app.engine());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, AppData{});
    EXPECT_EQ(Requested(app), (std::vector<std::string>{kPermissionCamera, kPermissionFineLocation}));
    // The home scene finds the file and shows the panel.
    EXPECT_TRUE(app.Maybe("ackObj"));
}

TEST(StartScene, PermissionFlows) {
    struct Case {
        const char* name;
        // The first set holds what the phone grants when asked, the second what it has granted
        // before the app starts. A permission in the second set must not be asked for again.
        std::set<std::string> grant, grantedAtStart;
        std::vector<std::string> requested;
    } cases[] = {
        {"camera refused: location never asked", {}, {}, {kPermissionCamera}},
        {"both granted already", {}, {kPermissionCamera, kPermissionFineLocation}, {}},
        {"location refused", {kPermissionCamera}, {}, {kPermissionCamera, kPermissionFineLocation}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimPhoneOptions phone;
        phone.grantOnRequest = c.grant;
        phone.grantedAtStart = c.grantedAtStart;
        // A new app for each case, since the events pile up in the app and an earlier case would
        // add its own requests.
        TestApp app(phone);
        app.RegisterAppScenes();
        app.Load("Start");
        app.Run(4.1);
        EXPECT_EQ(Requested(app), c.requested);
        // The same time for every case: neither a refusal nor a skipped question delays or hastens
        // the scene change.
        EXPECT_NEAR(SceneLoadTime(app, "Home"), 4.0, 1e-6);
    }
}

TEST(StartScene, PausedClockHoldsTheFadesAndTheSceneChange) {
    TestApp app;
    app.RegisterAppScenes();
    app.Load("Start");
    // Stops scaled time only. The times of the events run on, so after ten seconds of standstill
    // the home scene should load at about 14 s and not at 4 s.
    app.engine().time().setTimeScale(0);
    app.Run(10);
    // Negative means not loaded, see SceneLoadTime.
    EXPECT_LT(SceneLoadTime(app, "Home"), 0);
    app.engine().time().setTimeScale(1);
    app.Run(4.1);
    EXPECT_GT(SceneLoadTime(app, "Home"), 10);
}

TEST(StartScene, EmptyBackgroundFolderIsLoggedOnceAndStartUpGoesOn) {
    TestApp app;
    // Has to be set before the scene loads, because the start scene looks for its pictures under
    // this path.
    app.engine().paths().SetAssetsPath(app.dataDir().string());  // no pictures there
    app.RegisterAppScenes();
    app.Load("Start");
    app.Run(4.1);
    EXPECT_EQ(app.CountLogged("No sprites found in the 'backgrounds' folder in Resources."), 1);
    EXPECT_NEAR(SceneLoadTime(app, "Home"), 4.0, 1e-6);
}

// Settings of a user who has closed the welcome panel before.
void HideWelcomePanel(TestApp& app) {
    AppData settings = AppData::Defaults(app.engine().deployment());
    // Starts from the defaults of the deployment so that only the flag differs. Call it before
    // Home is loaded, as that scene decides from the file whether to show the panel.
    settings.showAck = false;
    SaveSystem::Save(app.engine(), settings);
}

// A settings file that cannot be replaced (here a folder stands in its
// place, which binds root too): the user is told, in the scene that saved
// when it can, else in the next one.
TEST(HomeScene, AFailedSettingsSaveIsToldOnTheSnackbar) {
    TestApp app;
    // Creates a directory under the very name of the settings file, so a save cannot put a file
    // there.
    std::filesystem::create_directories(SaveSystem::FilePath(app.engine()));
    app.RegisterAppScenes();
    app.Load("Home");
    // Closing the panel saves the flag, and Home is still the current scene, so the message
    // appears at once.
    app.Press("AckCloseBtn");
    EXPECT_EQ(app.TextOf("SnackBar"), SaveSystem::kNotSavedMessage);

    app.Press("SwitchToSettings");
    app.Frames(1);
    app.Press("SwitchToHome");  // the settings are saved on the way out
    // The save happens while Settings is being left, so its message has to be carried over and
    // shown by the scene that comes next.
    app.Frames(2);
    EXPECT_EQ(app.scene().name(), "Home");
    EXPECT_EQ(app.TextOf("SnackBar"), SaveSystem::kNotSavedMessage);
    EXPECT_GE(app.CountLogged("Data saved on exit."), 1);
}

TEST(HomeScene, AcknowledgementPanelStaysClosedAcrossLaunchesUntilSettingsTurnItOn) {
    TestApp app;
    app.RegisterAppScenes();
    app.Load("Home");
    ASSERT_TRUE(app.Maybe("ackObj"));
    app.Press("AckCloseBtn");
    EXPECT_FALSE(app.Maybe("ackObj"));
    // One press gives one vibration, although it also closes the panel and writes the file.
    EXPECT_EQ(app.EventsOf("vibrate").size(), 1u);
    // Home was loaded without a settings file, so this file comes from closing the panel.
    ASSERT_TRUE(SaveSystem::Load(app.engine()));
    EXPECT_FALSE(SaveSystem::Load(app.engine())->showAck);

    // A second launch: start scene, then home without the panel.
    app.Load("Start");
    // The app object and its data directory are the same as before, so the start scene finds the
    // stored flag and must not replace it with defaults.
    app.Run(4.1);
    EXPECT_EQ(app.scene().name(), "Home");
    EXPECT_FALSE(app.Maybe("ackObj"));

    app.Press("SwitchToSettings");
    app.Frames(1);
    // The toggle comes up off from the stored false, and the press turns it on. Leaving the scene
    // stores that, and Home reads it as it loads.
    app.Press("showAck");
    app.Press("SwitchToHome");
    app.Frames(1);
    EXPECT_TRUE(app.Maybe("ackObj"));
}

TEST(HomeScene, EveryButtonVibratesAndLoadsItsScene) {
    struct Case {
        const char* button;
        const char* scene;
    } cases[] = {{"SwitchToIndoorScene", "Indoor"},
                 {"SwitchToOutdoorScene", "Outdoor"},
                 {"SwitchToMapScene", "Map"},
                 {"SwitchToStoryScene", "Story"},
                 {"SwitchToImmersiveScene", "Immersive"},
                 {"SwitchToRecordingScene", "Record"},
                 {"SwitchToSettings", "Settings"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A new app for each button, so the count of one vibration below belongs to this press
        // alone.
        TestApp app;
        app.RegisterAppScenes();
        HideWelcomePanel(app);  // it covers the menu
        app.Load("Home");
        app.Press(c.button);
        EXPECT_EQ(app.scene().name(), "Home");  // loads at the end of the frame
        app.Frames(1);
        EXPECT_EQ(app.scene().name(), c.scene);
        EXPECT_EQ(app.EventsOf("vibrate").size(), 1u);
        EXPECT_EQ(app.EventsOf("vibrate")[0].text, "10");
    }
}

TEST(PlaceholderScenes, LeadBackHome) {
    TestApp app;
    app.RegisterAppScenes();
    // All five share one app, and each Load starts from the Home scene that the round before
    // returned to, or from the scene that was skipped.
    for (const char* name : {"Indoor", "Outdoor", "Map", "Immersive", "Record"}) {
        SCOPED_TRACE(name);
        app.Load(name);
        if (!app.Maybe("SwitchToHome")) continue;  // built by its own subsystem by now
        app.Press("SwitchToHome");
        app.Frames(1);
        EXPECT_EQ(app.scene().name(), "Home");
    }
}

TEST(HomeScene, WithoutAPanelAckCloseDoesNothingAndExitKeepsTheScene) {
    TestApp app;
    app.RegisterAppScenes();
    app.Load("Home");
    auto* home = app.scene().FindObjectOfType<HomePage>();
    // Hidden first and then detached, so the page has no panel left to close. The handler is
    // called directly because the test is about the handler with a null field, not about the
    // button.
    home->ackObj->SetActive(false);
    home->ackObj = nullptr;
    home->AckCloseBtn();
    EXPECT_TRUE(app.EventsOf("vibrate").empty());
    // With no panel there is nothing to acknowledge, so the handler must not store a changed flag
    // either.
    EXPECT_FALSE(SaveSystem::Load(app.engine()));  // nothing written
    app.Press("Exit");
    app.Frames(2);
    // Exit sends the app to the background once and loads no scene, so a return finds Home as it
    // was.
    EXPECT_EQ(app.EventsOf("background").size(), 1u);
    EXPECT_EQ(app.scene().name(), "Home");
}

TEST(HomeScene, PressesWorkOnADeviceWithoutAVibrator) {
    SimPhoneOptions phone;
    phone.hasVibrator = false;
    TestApp app(phone);
    app.RegisterAppScenes();
    HideWelcomePanel(app);
    app.Load("Home");
    app.Press("SwitchToSettings");
    app.Frames(1);
    // The scene change must not depend on the vibration: without the hardware the press still
    // works and records no vibrate event.
    EXPECT_EQ(app.scene().name(), "Settings");
    EXPECT_TRUE(app.EventsOf("vibrate").empty());
}

TEST(SettingsScene, EditsAreSavedWhenTheSceneIsLeft) {
    TestApp app;
    app.RegisterAppScenes();
    app.Load("Settings");
    EXPECT_TRUE(app.Logged("No saved data found."));
    // Whole numbers are shown without a decimal point, and 2.5 below keeps one digit.
    EXPECT_EQ(app.TextOf("kgDistanceValue"), "1");
    EXPECT_FALSE(SaveSystem::Load(app.engine()));  // nothing written yet

    app.Object("kgDistanceSlider").GetComponent<Slider>()->setValue(2.5f);
    app.Type("storyIpValue", "http://10.1.2.3:60000");
    // The flag is on by default, so one press stores false.
    app.Press("showAck");
    EXPECT_EQ(app.TextOf("kgDistanceValue"), "2.5");
    app.Press("SwitchToHome");
    app.Frames(1);
    EXPECT_TRUE(app.Logged("Data saved on exit."));
    auto saved = SaveSystem::Load(app.engine());
    ASSERT_TRUE(saved);
    EXPECT_FLOAT_EQ(saved->kgMaxDistance, 2.5f);
    EXPECT_EQ(saved->serverIp, "http://10.1.2.3:60000");
    EXPECT_FALSE(saved->showAck);

    // Coming back shows the stored values; an emptied address is stored empty.
    app.Load("Settings");
    EXPECT_TRUE(app.Logged("Data loaded successfully."));
    EXPECT_EQ(app.TextOf("storyIpValue"), "http://10.1.2.3:60000");
    EXPECT_FALSE(app.Object("showAck").GetComponent<Toggle>()->isOn());
    app.Type("storyIpValue", "");
    // Left by loading a scene directly and not with the button, so the save is tied to leaving the
    // scene and not to a press.
    app.Load("Home");
    ASSERT_TRUE(SaveSystem::Load(app.engine()));
    // An empty address is a value of its own; falling back to the default here would undo what the
    // user typed.
    EXPECT_EQ(SaveSystem::Load(app.engine())->serverIp, "");
}

// The slider runs from 0.5 to 20 in steps of 0.5: a stored distance off its
// range or step is shown and kept as it is, and only a move of the slider
// changes it. Showing the record never writes into it (the address and the
// flag included).
TEST(SettingsScene, StoredValuesTheSliderCannotHoldAreShownAndKeptUntilTheSliderMoves) {
    // One value between two steps, one below the range and one above it. Had the slider written
    // its own position back, 1.2 would have become 1, 0.25 would have become 0.5 and 50 would have
    // become 20.
    const std::pair<float, const char*> cases[] = {{1.2f, "1.2"}, {0.25f, "0.25"}, {50.0f, "50"}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(shown);
        TestApp app;
        AppData custom;
        custom.kgMaxDistance = stored;
        custom.serverIp = "http://10.0.0.7:60000";
        custom.showAck = false;
        SaveSystem::Save(app.engine(), custom);
        app.RegisterAppScenes();

        app.Load("Settings");
        EXPECT_EQ(app.TextOf("kgDistanceValue"), shown);
        EXPECT_EQ(app.TextOf("storyIpValue"), custom.serverIp);
        app.Load("Home");
        ASSERT_TRUE(SaveSystem::Load(app.engine()));
        // Compares the whole record after a visit without edits, so a change to the address or the
        // flag would fail here as well.
        EXPECT_EQ(*SaveSystem::Load(app.engine()), custom);

        app.Load("Settings");
        // Lies on a step within the range, so the slider holds it exactly. It is also exact as a
        // float, which is why the check below can use plain equality.
        app.Object("kgDistanceSlider").GetComponent<Slider>()->setValue(3.5f);
        EXPECT_EQ(app.TextOf("kgDistanceValue"), "3.5");
        app.Load("Home");
        ASSERT_TRUE(SaveSystem::Load(app.engine()));
        EXPECT_EQ(SaveSystem::Load(app.engine())->kgMaxDistance, 3.5f);
        // Moving the slider replaces the distance alone; the other two fields keep what was
        // stored.
        EXPECT_EQ(SaveSystem::Load(app.engine())->serverIp, custom.serverIp);
        EXPECT_FALSE(SaveSystem::Load(app.engine())->showAck);
    }
}

TEST(SettingsScene, ResetRestoresTheDefaultsWhichLeavingTheSceneStores) {
    TestApp app;
    AppData custom;
    custom.kgMaxDistance = 7;
    custom.serverIp = "http://example.invalid:1";
    custom.showAck = false;
    SaveSystem::Save(app.engine(), custom);
    app.RegisterAppScenes();
    app.Load("Settings");
    EXPECT_EQ(app.TextOf("kgDistanceValue"), "7");
    // Changes the values on the screen and leaves the file alone. The check that follows still
    // finds 7 on disk while the label already shows 1.
    app.Press("resetButton");
    EXPECT_TRUE(app.Logged("Reset to default values"));
    EXPECT_EQ(SaveSystem::Load(app.engine())->kgMaxDistance, 7);  // not written yet
    EXPECT_EQ(app.TextOf("kgDistanceValue"), "1");
    // The defaults reach the disk here, on the way out, by the same path as ordinary edits.
    app.Load("Home");
    EXPECT_EQ(*SaveSystem::Load(app.engine()), AppData{});
}

TEST(SettingsScene, ATruncatedFileMeansDefaultsAndLeavingRepairsIt) {
    TestApp app;
    {
        // The block closes the stream, which flushes the bytes before the app reads the file.
        std::ofstream f(SaveSystem::FilePath(app.engine()), std::ios::binary);
        // The length is given because the text starts with a zero byte; built from the literal
        // alone, the string would be empty and the file would hold nothing.
        f << std::string("\x00\x01\x00", 3);
    }
    app.RegisterAppScenes();
    app.Load("Settings");
    // The same message as for a missing file: the settings screen treats both as having no data
    // and starts from the defaults.
    EXPECT_TRUE(app.Logged("No saved data found."));
    app.Load("Home");
    EXPECT_EQ(*SaveSystem::Load(app.engine()), AppData{});
}

TEST(Snackbar, ShowsStateTextsAndFreeTexts) {
    TestApp app;
    app.RegisterAppScenes();
    app.Load("Home");
    auto& obj = app.scene().CreateObject("snack");
    auto& text = obj.AddComponent<Text>();
    // Makes each change of this text an event of the kind counted at the end. The count of five
    // holds only if nothing else in the scene records that kind during the test.
    text.eventKind = "snackbar";
    auto& snackbar = obj.AddComponent<SnackbarTextManager>();
    snackbar.snackBarText = &text;
    // Fixes the size of the table, so adding or removing a message means changing this number too.
    EXPECT_EQ(snackbar.messageDictionary.size(), 27u);

    snackbar.SnackbarTextUpdate(SnackbarState::NoAR);
    EXPECT_EQ(text.text(), "There is no AR content nearby.\n Go back to the main app to find some.");
    snackbar.SnackbarTextUpdate(SnackbarState::ARCoreErr);
    EXPECT_EQ(text.text(), "ARCore encountered an error state {0}. Please start the app again.");
    snackbar.SnackbarTextUpdate(SnackbarState::CloudAnchorHostingInstruction);
    // The leading space is part of the stored message, and the update must not trim it.
    EXPECT_EQ(text.text()[0], ' ');
    snackbar.SnackbarTextUpdate("free text");
    EXPECT_EQ(text.text(), "free text");
    // A number without a message clears the text and does not leave the previous one standing. The
    // value -1 checks the same on the other side.
    snackbar.SnackbarTextUpdate(static_cast<SnackbarState>(27));
    EXPECT_EQ(text.text(), "");
    snackbar.SnackbarTextUpdate(static_cast<SnackbarState>(-1));
    EXPECT_EQ(text.text(), "");
    auto shown = app.EventsOf("snackbar");
    // Three states, the free text and the first clear make five. Counting from zero, the free text
    // is number 3.
    ASSERT_EQ(shown.size(), 5u);  // the second clear is no change
    EXPECT_EQ(shown[3].text, "free text");
    // The free function gives the message without a component or a scene.
    EXPECT_EQ(SnackbarText(SnackbarState::ChoosingNode), "Choose a nearby place or story.");
    EXPECT_EQ(SnackbarText(SnackbarState::LoginErr), "Login Error");
}

}  // namespace
}  // namespace vesk
