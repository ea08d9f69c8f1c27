#include "sdkshelf/panekit/PaneCallLog.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "sdkshelf/wirelink/CallLog.h"

namespace Panekit {
namespace {

struct Log {
    std::mutex mutex;
    std::string text;
    // The file PANEKIT_CALL_LOG names, opened at the first line: an end-to-end test reads the calls
    // there, while the host runs.
    std::FILE* file = nullptr;
    bool fileOpened = false;
};

void WriteToFile(Log& log, const std::string& line) {
    if (!log.fileOpened) {
        log.fileOpened = true;
        const char* path = std::getenv("PANEKIT_CALL_LOG");
        log.file = path == nullptr || *path == '\0' ? nullptr : std::fopen(path, "a");
    }
    if (log.file != nullptr) {
        std::fprintf(log.file, "%s\n", line.c_str());
        std::fflush(log.file);
    }
}

// The log lives in the library's own storage and is never destroyed: drawing threads may still
// write while the process ends. Its lines are freed when the library is unloaded (or the process
// ends), since a host that unloads the library leaves nothing that could still reach them.
Log& TheLog() {
    alignas(Log) static unsigned char storage[sizeof(Log)];
    static Log* log = new (storage) Log;
    return *log;
}

struct LogRelease {
    ~LogRelease() {
        Log& log = TheLog();
        std::lock_guard<std::mutex> lock(log.mutex);
        std::string().swap(log.text);
        if (log.file != nullptr) {
            std::fclose(log.file);
            log.file = nullptr;
        }
    }
};
const LogRelease release;

}  // namespace

std::string PaneCallLog::Text() {
    Log& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.text;
}

void PaneCallLog::Clear() {
    Log& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.text.clear();
}

void PaneCallLog::Append(const std::string& line) {
    Log& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    Wirelink::CallLog::AppendNewest(log.text, line);
    WriteToFile(log, line);
}

void PaneCallLog::Put(std::ostringstream& out, const wpRect* r) {
    if (r == nullptr) {
        out << "clip none";
        return;
    }
    out << "clip " << r->left << ' ' << r->top << ' ' << r->right << ' ' << r->bottom;
}

void PaneCallLog::Put(std::ostringstream& out, const wpPen* pen) {
    if (pen == nullptr) {
        out << "pen none";
        return;
    }
    out << "pen " << pen->red << ' ' << pen->green << ' ' << pen->blue << ' ' << pen->alpha << ' ' << pen->size
        << ' ' << std::string(pen->font, strnlen(pen->font, sizeof(pen->font)));
}

void PaneCallLog::Put(std::ostringstream& out, const char* text) {
    out << '"' << (text == nullptr ? "" : text) << '"';
}

}  // namespace Panekit
