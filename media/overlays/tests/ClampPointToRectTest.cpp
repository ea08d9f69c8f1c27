/*
 * Runs a table of points through Avcore::ClampPointToRect and compares both coordinates with the
 * expected ones. The rectangle counts by its size alone, not its position: corners 10,10 and
 * 110,60 allow 0..100 by 0..50, so (120.5, 70) becomes (100, 50).
 */
#include "media/overlays/ClampPointToRect.h"

#include <gtest/gtest.h>

namespace {

struct ClampCase {
    Avcore::wpPoint point;
    wpRect rect;
    Avcore::wpPoint expected;
};

TEST(ClampPointToRectTest, KeepsPointsInsideTheRectanglesOwnArea) {
    const wpRect window{10, 10, 110, 60};
    const ClampCase cases[] = {
        {{-3, 50}, window, {0, 50}},
        {{120.5f, 70}, window, {100, 50}},
        {{0, 0}, window, {0, 0}},
        {{99.5f, 49.75f}, window, {99.5f, 49.75f}},  // inside: unchanged, not rounded
        {{100, 50}, window, {100, 50}},
        {{5, 5}, wpRect{110, 60, 10, 10}, {5, 5}},             // reversed corners: same extent
        {{200, 200}, wpRect{0, 0, 100.7f, 50.2f}, {100, 50}},  // the extent cut to a whole number
        {{3, 3}, wpRect{0, 0, 0, 0}, {0, 0}},
    };
    for (const ClampCase& c : cases) {
        const Avcore::wpPoint clamped = Avcore::ClampPointToRect(c.point, c.rect);
        // The input point is printed on a mismatch to tell which row failed; the rows after it
        // still run.
        EXPECT_FLOAT_EQ(clamped.x, c.expected.x) << c.point.x << "," << c.point.y;
        EXPECT_FLOAT_EQ(clamped.y, c.expected.y) << c.point.x << "," << c.point.y;
    }
}

}  // namespace
