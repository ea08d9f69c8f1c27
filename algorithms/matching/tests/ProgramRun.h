#pragma once
// Runs a helper program of the install folder as the media component does: the channel created,
// the request written, the program run to its end, the reply read.
#include <string>

namespace MatchingTest {

// The reply text (up to replyBytes); empty when the run failed.
std::string RunHelper(const std::string& channel, const std::string& program, const void* request, std::size_t size,
                      std::size_t replyBytes);

std::string InstallFolder();

}  // namespace MatchingTest
