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
            expected += std::to_string(i / 1000) + "." + (i % 1000 < 10 ? "00" : i % 1000 < 100 ? "0" : "") +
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
