// Names and text forms of the AR framework's values.
#include "platform/ar/ar_types.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ARTypes, PoseTextAndStateNames) {
    // The quaternion is built with w first but printed x, y, z, w, so the identity's 1 comes last.
    // Positions get two decimals, rotations five.
    EXPECT_EQ(ToString(Pose{{0.1234f, -1.2f, 0.5f}, Quat(1, 0, 0, 0)}),
              "((0.12, -1.20, 0.50), (0.00000, 0.00000, 0.00000, 1.00000))");
    // A small negative rounds to zero but keeps its sign, and large values are written without an
    // exponent.
    EXPECT_EQ(FormatPosition({-0.004f, 2, 1e4f}), "(-0.00, 2.00, 10000.00)");
    EXPECT_STREQ(ToString(ARSessionState::SessionTracking), "SessionTracking");
    EXPECT_STREQ(ToString(ARSessionState::NeedsInstall), "NeedsInstall");
    EXPECT_STREQ(ToString(PromiseState::Cancelled), "Cancelled");
    EXPECT_STREQ(ToString(FeatureMapQuality::Sufficient), "Sufficient");
    // Each value from 0 to this last one must survive the trip to text and back; a state placed
    // after it would not be covered.
    for (int i = 0; i <= static_cast<int>(CloudAnchorState::ErrorHostingServiceUnavailable); ++i) {
        const auto state = static_cast<CloudAnchorState>(i);
        CloudAnchorState back = CloudAnchorState::None;
        ASSERT_TRUE(ParseCloudAnchorState(ToString(state), back)) << ToString(state);
        EXPECT_EQ(back, state);
    }
    CloudAnchorState unused;
    // Parsing is case-sensitive.
    EXPECT_FALSE(ParseCloudAnchorState("errorinternal", unused));
    EXPECT_FALSE(IsError(CloudAnchorState::TaskInProgress));
    EXPECT_TRUE(IsError(CloudAnchorState::ErrorCloudIdNotFound));
}

}  // namespace
}  // namespace vesk
