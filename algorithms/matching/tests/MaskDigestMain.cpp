// Prints the mask digest of the standard pair on the last line of standard output.
#include <cstdio>

#include "algorithms/matching/tests/MaskDigest.h"

int main() {
    const std::string digest = MatchingTest::MaskDigestOfStandardPair();
    std::fflush(stdout);
    std::printf("\n%s\n", digest.c_str());
    return 0;
}
