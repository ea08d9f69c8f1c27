#pragma once
// The inlier mask of one standard picture pair as a text, to compare runs of separate processes.
#include <string>

namespace MatchingTest {

std::string MaskDigestOfStandardPair();

}  // namespace MatchingTest
