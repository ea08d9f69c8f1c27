// A small helper program for the channel tests: it opens the channel named by FILEMAP_TEST_CHANNEL
// (its own name otherwise), reads the request as text, and writes "echo:" and the request back.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/CFileMapProcess.h"

int main(int, char** argv) {
    // A copy that only runs on, for the tests that end a running copy.
    if (std::getenv("FILEMAP_TEST_LINGER") != nullptr) {
        ::sleep(30);
        return 0;
    }
    const char* channel = std::getenv("FILEMAP_TEST_CHANNEL");
    std::string name = channel != nullptr ? channel : argv[0];
    Foundation::CFileMapProcess map;
    if (!map.OpenFileMemo(name)) {
        return 2;
    }
    std::vector<char> request(256, 0);
    if (!map.ReadData(request.data(), request.size() - 1)) {
        return 3;
    }
    const std::string reply = "echo:" + std::string(request.data());
    return map.WriteData(reply.c_str(), reply.size() + 1) ? 0 : 4;
}
