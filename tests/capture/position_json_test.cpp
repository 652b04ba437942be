/*
 * Compares the text PositionJson writes for a position character by character, then parses it to
 * see that no float has changed, and checks that NaN and infinity give an error.
 */
#include "capture/position_json.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/net/json_util.h"

namespace vesk {
namespace {

TEST(PositionJsonTest, MembersInOrderThatReadBackToTheSameFloats) {
    const std::vector<std::pair<Vec3, std::string>> cases = {
        {{1.5f, 0, -2}, R"({"x":1.5,"y":0,"z":-2})"},
        {{0.1f, -0.0f, 1e-7f}, R"({"x":0.1,"y":-0,"z":1e-07})"},
        {{123456.79f, 3.4028235e38f, -1.17549435e-38f}, R"({"x":123456.79,"y":3.4028235e+38,"z":-1.1754944e-38})"},
    };
    for (const auto& [position, text] : cases) {
        const Result<std::string> json = PositionJson(position);
        ASSERT_TRUE(json) << json.error();
        // This is the check that catches a lost sign of zero, since -0 and 0 compare equal as
        // floats below.
        EXPECT_EQ(*json, text);
        const Json read = Json::parse(*json);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read[std::string(1, "xyz"[i])].get<float>(), position[i]) << text << " member " << i;
    }
    for (const Vec3& p :
         {Vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0), Vec3(0, std::numeric_limits<float>::infinity(), 0)})
        EXPECT_EQ(PositionJson(p).error(), "the camera position is not a finite number");
}

}  // namespace
}  // namespace vesk
