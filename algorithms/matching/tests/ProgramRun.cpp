/*
 * Runs an installed program over a named channel and returns its reply as text, or an empty string
 * when the start or the read fails.
 */
#include "algorithms/matching/tests/ProgramRun.h"

#include <cstdlib>
#include <vector>

#include "framework/CFileMapProcess.h"

namespace MatchingTest {

std::string InstallFolder() {
    const char* out = std::getenv("PP_OUT_DIR");
    return out != nullptr ? out : "";
}

std::string RunHelper(const std::string& channel, const std::string& program, const void* request, std::size_t size,
                      std::size_t replyBytes) {
    Foundation::CFileMapProcess server;
    if (!server.Run(channel, InstallFolder() + "/" + program, request, size)) {
        return "";
    }
    // The extra zero byte ends the text even when the reply fills all replyBytes.
    std::vector<char> reply(replyBytes + 1, 0);
    if (!server.ReadData(reply.data(), replyBytes)) {
        return "";
    }
    server.Close();
    return std::string(reply.data());
}

}  // namespace MatchingTest
