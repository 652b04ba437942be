// The vesk-headless contract: options, script commands, output lines, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

namespace {

// Runs the built vesk-headless program as a child process and judges it from outside, by its
// output, error text, exit code and save file. Each test has a fresh directory that serves as the
// data directory and also holds the script and the captured error text. Exec writes the script,
// runs the command and returns output and exit code; Stderr reads what the latest run left, so it
// has to be called before the next one. The directory lasts for the whole test, which lets a
// second run see the settings of the first.
struct RunResult {
    std::string out;
    int code = -1;
};

class HeadlessRunner : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vesk-headless-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // An empty script and no script are different: with useScript false the --script option is
    // left out, and the program runs for its time limit instead. The arguments reach the shell as
    // they are, so one string can hold several options.
    RunResult Exec(const std::string& args, const std::string& script = "", bool useScript = true) {
        std::string cmd = std::string(VESK_BINARY_DIR) + "/bin/vesk-headless --data-dir " + dir.string() + " " + args;
        if (useScript) {
            // The temporary stream is closed at the end of this statement, so the script is on
            // disk before the program starts.
            std::ofstream(dir / "script.vesk") << script;
            cmd += " --script " + (dir / "script.vesk").string();
        }
        cmd += " 2>" + (dir / "stderr.txt").string();
        RunResult r;
        FILE* p = popen(cmd.c_str(), "r");
        // The pipe is read to its end before pclose, since a program with much to print would
        // block on a full pipe.
        std::array<char, 4096> buf;
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
        int status = pclose(p);
        // A program ended by a signal has no exit code and gives -1, which matches no code the
        // tests expect.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    std::string Stderr() {
        std::ifstream f(dir / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(HeadlessRunner, WithoutAScriptRunsTenSecondsAndReachesHomeAtFour) {
    RunResult r = Exec("", "", false);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("0.000 [scene] Start\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0.000 [permission] android.permission.CAMERA\n"), std::string::npos);
    EXPECT_NE(r.out.find("4.000 [scene] Home\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "Vesk_save.dat"));
}

TEST_F(HeadlessRunner, PauseHoldsTheAppWhileTheScriptsTimeGoesOn) {
    // Home comes after four seconds of the app's own time: two seconds in the
    // background put it two seconds later on the script's clock.
    RunResult r = Exec("", "wait 1\npause\nwait 2\nresume\nwait 3.5\n");
    ASSERT_EQ(r.code, 0) << Stderr();
    EXPECT_NE(r.out.find("1.000 [lifecycle] pause\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3.000 [lifecycle] resume\n"), std::string::npos) << r.out;
    // One second before the pause and three after the resume at 3.000 make the four, hence 6.000.
    // The script lasts 6.5 s, half a second longer than needed.
    EXPECT_NE(r.out.find("6.000 [scene] Home\n"), std::string::npos) << r.out;
}

TEST_F(HeadlessRunner, ScriptChangesSettingsAndASecondRunSeesThem) {
    // The welcome panel covers the menu on the first run: it is closed first.
    RunResult first =
        Exec("",
             "wait 4.5\npress AckCloseBtn\nwait 0.5\npress SwitchToSettings\nwait 0.5\nslide kgDistanceSlider 2.5\n"
             "type storyIpValue http://127.0.0.1:61000\nset showAck off\npress SwitchToHome\nwait 0.2\n");
    ASSERT_EQ(first.code, 0) << Stderr();
    EXPECT_NE(first.out.find("[scene] Settings"), std::string::npos);
    EXPECT_NE(first.out.find("[info] Data saved on exit."), std::string::npos);

    // The saved settings come from the same directory. The panel needs no closing press this time,
    // because the first run turned it off.
    RunResult second = Exec("", "wait 4.5\npress SwitchToSettings\nwait 0.1\ndump\n");
    ASSERT_EQ(second.code, 0) << Stderr();
    EXPECT_NE(second.out.find("kgDistanceValue: 2.5"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("storyIpValue: http://127.0.0.1:61000"), std::string::npos);
    EXPECT_NE(second.out.find("showAck [off]"), std::string::npos);
    EXPECT_NE(second.out.find("kgDistanceSlider =2.5"), std::string::npos);
    EXPECT_EQ(second.out.find("ackObj"), std::string::npos);  // the panel stays closed
}

TEST_F(HeadlessRunner, ScriptErrorsNameTheLineAndExitWithTwo) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"wait 1\nfly away\n", "script line 2"},
        {"# comment\n\npress NoSuchButton\n", "script line 3"},
        {"wait soon\n", "script line 1"},
        {"load Nowhere\n", "script line 1"},
        {"load Settings\nawait kgDistanceSlider 1\nawait NeverThere 0.5\n", "script line 3"},
        {"load Settings\nawait kgDistanceSlider 1\nawait-gone kgDistanceSlider 0.5\n", "did not go in time"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.script);
        RunResult r = Exec("", c.script);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
    }
    EXPECT_EQ(Exec("--fps nope", "", false).code, 2);
    EXPECT_EQ(Exec("--grant camera,microphone", "", false).code, 2);
}

TEST_F(HeadlessRunner, SecondsAndGrantOptions) {
    RunResult r = Exec("--seconds 2 --grant none", "", false);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.find("[scene] Home"), std::string::npos);
    // Refusing the camera means location is never asked for.
    EXPECT_EQ(r.out.find("ACCESS_FINE_LOCATION"), std::string::npos);
    RunResult awaited = Exec("",
                             "await AckCloseBtn 10\npress AckCloseBtn\nawait-gone AckCloseBtn 5\nwait 0.5\npress "
                             "SwitchToSettings\nawait resetButton\nquit\n");
    EXPECT_EQ(awaited.code, 0);
    EXPECT_NE(awaited.out.find("4.000 [scene] Home"), std::string::npos);
    EXPECT_NE(awaited.out.find("[scene] Settings"), std::string::npos);
    // Forty steps of 0.1 s end just where Home is due: the change must follow the seconds, not the
    // number of frames, and the frame at the time limit must still run.
    RunResult fast = Exec("--fps 10 --seconds 4", "", false);
    EXPECT_NE(fast.out.find("4.000 [scene] Home"), std::string::npos) << fast.out;
}

TEST_F(HeadlessRunner, LineBreaksInTextsAreWrittenEscaped) {
    RunResult r = Exec("", "load Home\nwait 0.1\ndump\nquit\n");
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("AckText: Vesk shows short"), std::string::npos);
    // The output holds a backslash and the letter n, which keeps a text with line breaks on one
    // line of the dump.
    EXPECT_NE(r.out.find("reality.\\n\\nThe AR"), std::string::npos);
}

// The line scripts/bench.sh reads: after the script, the frames asked for,
// then the program stops. The dump's lines stand where the script wrote them.
TEST_F(HeadlessRunner, BenchFramesReportsTheTailAfterTheScript) {
    RunResult r = Exec("--bench-frames 30", "load Home\nwait 0.1\ndump\n");
    ASSERT_EQ(r.code, 0) << Stderr();
    const std::size_t scene = r.out.find("[scene] Home\n"), dump = r.out.find("\nCanvas\n"),
                      bench = r.out.find(" [bench] scene=Home size=1080x1920 frames=30 frame_ms p50=");
    ASSERT_NE(scene, std::string::npos) << r.out;
    ASSERT_NE(dump, std::string::npos) << r.out;
    ASSERT_NE(bench, std::string::npos) << r.out;
    EXPECT_LT(scene, dump);
    EXPECT_LT(dump, bench);
    std::smatch m;
    // The match results point into this string, so it needs a name and must outlive them.
    const std::string tail = r.out.substr(bench);
    ASSERT_TRUE(std::regex_search(tail, m,
                                  std::regex("frame_ms p50=([0-9.]+) p95=([0-9.]+) p99=([0-9.]+) max=([0-9.]+) "
                                             "app_ms p50=[0-9.]+ p95=[0-9.]+ p99=[0-9.]+ max=[0-9.]+\n$")))
        << tail;
    // Real timings differ from run to run, so only their order is checked: p50 up to p95, and p99
    // up to the maximum.
    EXPECT_LE(std::stod(m[1]), std::stod(m[2]));
    EXPECT_LE(std::stod(m[3]), std::stod(m[4]));
}

}  // namespace
