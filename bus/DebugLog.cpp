#include "bus/DebugLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "bus/HublineSettings.h"

namespace {

constexpr std::size_t kLineBufferSize = 16 * 1024;

std::mutex& PathLock() {
    static std::mutex lock;
    return lock;
}

// One writer at a time, so the size check, the move to ".1" and the append see one file.
std::mutex& WriteLock() {
    static std::mutex lock;
    return lock;
}

std::string& ConfiguredPath() {
    static std::string path;
    return path;
}

// Creates the folders above a file so the first line of a fresh install has somewhere to go.
void CreateParentFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return;
        }
    }
}

// The dated line for a text, cut to the line buffer; a text's own last line feed is dropped so that
// every entry is one line.
std::string DatedLine(const char* text) {
    std::string body(text);
    if (!body.empty() && body.back() == '\n') {
        body.pop_back();
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char line[kLineBufferSize];
    int length = std::snprintf(line, sizeof(line), "%02d-%02d-%02d %02d:%02d:%02d [info] %s\n",
                               local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec, body.c_str());
    if (length <= 0) {
        return {};
    }
    std::size_t size = static_cast<std::size_t>(length) < sizeof(line) ? static_cast<std::size_t>(length)
                                                                       : sizeof(line) - 1;
    return std::string(line, size);
}

// A file that the next line would take past the cap becomes the one older copy.
void MoveAsideWhenFull(const std::string& path, std::size_t adding) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return;
    }
    if (static_cast<std::size_t>(status.st_size) + adding <= kDebugLogCapBytes) {
        return;
    }
    std::rename(path.c_str(), (path + ".1").c_str());
}

}  // namespace

void DebugLogTo(const std::string& path, const char* text) {
    if (text == nullptr || text[0] == '\0' || path.empty()) {
        return;
    }
    std::string line = DatedLine(text);
    if (line.empty()) {
        return;
    }
    std::lock_guard<std::mutex> guard(WriteLock());
    CreateParentFolders(path);
    MoveAsideWhenFull(path, line.size());
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

std::string DebugLogPath() {
    std::lock_guard<std::mutex> guard(PathLock());
    if (ConfiguredPath().empty()) {
        ConfiguredPath() = BusDebugLogPath(HublineSettings());
    }
    return ConfiguredPath();
}

void SetDebugLogPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(PathLock());
    ConfiguredPath() = path;
}

void DebugLog(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    DebugLogTo(DebugLogPath(), text);
}
