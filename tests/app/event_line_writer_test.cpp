// The programs' event lines, written on a thread of their own: in the order
// they were handed over, formatted as the frame loop would have, and none
// left behind.
#include "app/event_line_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vesk {
namespace {

TEST(EventLineWriter, WritesEveryLineInOrderAndNoneIsLeftBehind) {
    std::ostringstream out;
    std::string expected;
    {
        EventLineWriter writer(out, true);
        for (int i = 0; i < 2000; ++i) {
            writer.Event(i / 1000.0, "info", "line " + std::to_string(i));
            expected += std::to_string(i / 1000) + "." +
                        (i % 1000 < 10    ? "00"
                         : i % 1000 < 100 ? "0"
                                          : "") +
                        std::to_string(i % 1000) + " [info] line " + std::to_string(i) + "\n";
            if (i % 500 == 0) {
                writer.Line("  dump " + std::to_string(i));
                expected += "  dump " + std::to_string(i) + "\n";
            }
        }
        writer.Event(2.5, "snackbar", "two\nlines");
        expected += "2.500 [snackbar] two\\nlines\n";
        writer.Flush();
        EXPECT_EQ(out.str(), expected);  // Flush: everything handed over is out
        writer.Event(3, "scene", "Home");
        expected += "3.000 [scene] Home\n";
    }  // the destructor writes what is still waiting
    EXPECT_EQ(out.str(), expected);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// What a server sends can be anything: control bytes never reach the
// terminal raw, bytes that are not UTF-8 (a compressed body) are written as
// \xNN, and a 50 MB answer costs a line of 64 KB that says how long it was.
TEST(EventLineWriter, EscapesControlAndBinaryBytesAndCutsLongTexts) {
    std::ostringstream out;
    {
        EventLineWriter writer(out, false);
        writer.Event(1, "info", std::string("a\0b\x1B[31mred\x7F tab\tok caf\xC3\xA9 \xC2\x9B", 28));
        writer.Event(2, "info", std::string("Response: \x1F\x8B\x08\x00\xFF", 15));
        std::string huge(50u * 1024 * 1024, 'x');
        huge[100] = '\n';
        writer.Event(3, "info", huge);
    }
    std::istringstream lines(out.str());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "1.000 [info] a\\x00b\\x1B[31mred\\x7F tab\tok caf\xC3\xA9 \\xC2\\x9B");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "2.000 [info] Response: \\x1F\\x8B\\x08\\x00\\xFF");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(line.ends_with("x\xE2\x80\xA6 [cut: 52428800 bytes]")) << line.substr(line.size() - 60);
    EXPECT_LT(line.size(), 70u * 1024);
    EXPECT_NE(line.find("\\n"), std::string::npos);
    EXPECT_FALSE(std::getline(lines, line)) << "one line each";
}

}  // namespace
}  // namespace vesk
