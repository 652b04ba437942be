// Every file the app writes into its data directory, cut off at several
// points (what a write that is not atomic leaves after a crash): the next
// start still comes up, reads the file as empty (never as a part), and the
// next write makes it whole again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/engine/engine.h"
#include "platform/net/http_cache.h"
#include "platform/sim/sim_ar_cloud.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_phone.h"
#include "shell/save_system.h"
#include "story_service/curator_session.h"
#include "support/test_app.h"

namespace vesk {
namespace {
namespace fs = std::filesystem;
using test::TestApp;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct AppFile {
    std::string what;
    std::function<fs::path()> path;     // where it lies once written
    std::function<void()> write;        // through the app's own writer
    std::function<std::string()> read;  // as the next start reads it, summed up
    std::string empty;                  // the summary of a start without the file
};

std::vector<AppFile> AppFiles(Engine& engine) {
    auto data = [&engine] { return engine.paths().persistentDataPath(); };
    auto in = [data](std::string name) { return [data, name] { return fs::path(data()) / name; }; };
    return {
        {"settings", in("Vesk_save.dat"),
         [&engine] {
             AppData custom;
             custom.kgMaxDistance = 7.5f;
             custom.serverIp = "http://10.0.0.9:60000";
             custom.showAck = false;
             SaveSystem::Save(engine, custom);
         },
         [&engine] {
             auto d = SaveSystem::Load(engine);
             return d ? std::to_string(d->kgMaxDistance) + " " + d->serverIp + (d->showAck ? " ack" : "")
                      : std::string("defaults");
         },
         "defaults"},
        {"curator session", in("curator_session.json"),
         [&engine] {
             (void)SaveCuratorSession(engine, {"http://10.0.0.9:60000", "cura", "tok.en.42"});
         },
         [&engine] {
             auto s = LoadCuratorSession(engine);
             return s ? s->serverUrl + " " + s->username + " " + s->token : std::string("signed out");
         },
         "signed out"},
        {"preferences", in("preferences.json"),
         [data, &engine] {
             FilePreferences prefs(data() + "/preferences.json", engine.log());
             prefs.SetString("geospatial_mode", "supported");
             prefs.SetInt("launches", 3);
             prefs.Save();
         },
         [data, &engine] {
             FilePreferences prefs(data() + "/preferences.json", engine.log());
             return prefs.GetString("geospatial_mode", "-") + " " + std::to_string(prefs.GetInt("launches", 0));
         },
         "- 0"},
        {"cloud-anchor store", in("sim_cloud_anchors.json"),
         [data, &engine] {
             SimCloudAnchorStore store(data() + "/sim_cloud_anchors.json", engine.log());
             for (int i = 0; i < 3; ++i) {
                 SimCloudAnchorStore::Entry e;
                 e.id = "ua-" + std::to_string(i);
                 e.pose.position = {float(i), 0, 2};
                 e.hostedAt = 1.8e9;
                 e.expiresAt = 1.9e9;
                 store.Add(e);
             }
             store.Save();
         },
         [data, &engine] {
             SimCloudAnchorStore store(data() + "/sim_cloud_anchors.json", engine.log());
             store.Load();
             std::string ids;
             for (const auto& e : store.entries()) ids += e.id + "@" + std::to_string(int(e.pose.position.x));
             return std::to_string(store.entries().size()) + " " + ids;
         },
         "0 "},
        // One entry of the map's tile cache, in a file named after its URL.
        {"tile cache entry",
         [data] {
             std::error_code ec;
             for (const auto& e : fs::directory_iterator(data() + "/tile_cache", ec))
                 if (e.path().extension() == ".entry") return e.path();
             return fs::path();
         },
         [data] {
             HttpCache cache(data() + "/tile_cache", 1u << 20, [] { return 1.7e9; });
             HttpResponse tile;
             tile.ok = true;
             tile.status = 200;
             tile.headers = {{"Cache-Control", "max-age=86400"}, {"Content-Type", "image/png"}};
             tile.body = std::string(3000, 't');
             cache.Store("http://127.0.0.1:1/14/8613/5911.png", tile);
         },
         [data] {
             HttpCache cache(data() + "/tile_cache", 1u << 20, [] { return 1.7e9; });
             auto entry = cache.Find("http://127.0.0.1:1/14/8613/5911.png");
             return entry ? std::to_string(entry->response.body.size()) : std::string("miss");
         },
         "miss"},
    };
}

TEST(AppFiles, ACutOffFileNeverStopsTheNextStartAndTheNextWriteRepairsIt) {
    TestApp app;
    for (const AppFile& f : AppFiles(app.engine())) {
        SCOPED_TRACE(f.what);
        f.write();
        const fs::path path = f.path();
        const std::string whole = Read(path);
        const std::string full = f.read();
        ASSERT_GT(whole.size(), 8u);
        ASSERT_NE(full, f.empty);
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(cut);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
            // All of it or nothing (a JSON file is whole without its last line break).
            const std::string got = f.read();
            EXPECT_TRUE(got == f.empty || got == full) << got;
            f.write();
            EXPECT_EQ(Read(path), whole);
            EXPECT_EQ(f.read(), full);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        }
    }

    // The app starts on the cut-off files: the phone and the AR world
    // read theirs when they are installed, the start scene the settings.
    InstallSimPhone(app.engine());
    InstallSimAR(app.engine());
    app.RegisterAppScenes();
    app.Load("Start");
    app.Run(4.5);
    EXPECT_EQ(app.scene().name(), "Home");
    EXPECT_TRUE(app.Logged("No save file found. Creating a new save file"));
    EXPECT_EQ(SaveSystem::Load(app.engine()), AppData{});
}

}  // namespace
}  // namespace vesk
