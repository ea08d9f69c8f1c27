// The point-matching program as the calibration tests script it: it reads the request path from its
// channel (named by MATCH_TEST_CHANNEL), keeps a copy of the request file beside itself, writes the
// script's "result" text as "result.txt" into the request's folder and answers with the script's
// reply, in which "$DIR" stands for that folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/CFileMapProcess.h"

int main(int, char** argv) {
    const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
    const char* channel = std::getenv("MATCH_TEST_CHANNEL");
    Foundation::CFileMapProcess map;
    if (channel == nullptr || !map.OpenFileMemo(channel)) {
        return 2;
    }
    std::vector<char> request(257, 0);
    if (!map.ReadData(request.data(), request.size() - 1)) {
        return 3;
    }
    const std::filesystem::path config(request.data());
    std::filesystem::copy_file(config, folder / "config.txt", std::filesystem::copy_options::overwrite_existing);
    std::ifstream resultIn(folder / "result-script.txt");
    const std::string result((std::istreambuf_iterator<char>(resultIn)), std::istreambuf_iterator<char>());
    std::ofstream(config.parent_path() / "result.txt") << result;
    std::ifstream replyIn(folder / "reply-script.txt");
    std::string reply((std::istreambuf_iterator<char>(replyIn)), std::istreambuf_iterator<char>());
    const std::string dir = config.parent_path().string();
    for (size_t at = reply.find("$DIR"); at != std::string::npos; at = reply.find("$DIR")) {
        reply.replace(at, 4, dir);
    }
    return map.WriteData(reply.c_str(), reply.size() + 1) ? 0 : 4;
}
