#pragma once
// The library's print log. A kept line gets a bracketed prefix and goes to standard output, to every
// registered hook and to the optional rotated log file.
#include <cstdarg>
#include <string>

#include "infra/base/Delegate.h"
#include "infra/base/SystemTime.h"

namespace General::Infra {

enum PrintLogLevel {
    kLogLevelNone = 0,
    kLogLevelFatal = 1,
    kLogLevelError = 2,
    kLogLevelWarn = 3,
    kLogLevelInfo = 4,
    kLogLevelTrace = 5,
    kLogLevelDebug = 6,
};

using LineTime = SystemTime;
using LogHook = TDelegate<void(const char*)>;

constexpr int kLogLineCapacity = 8192;

// Returns the length of the line, 0 when it was dropped.
int printLog(int level, const char* module, const char* sourceFile, const char* function, int line,
             const char* versionTag, const char* format, ...) __attribute__((format(printf, 7, 8)));
int vprintLog(int level, const char* module, const char* sourceFile, const char* function, int line,
              const char* versionTag, const char* format, va_list args) __attribute__((format(printf, 7, 0)));
int infof(const char* format, ...) __attribute__((format(printf, 1, 2)));
int warnf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void setPrintLogLevel(int level);
int getPrintLogLevel();

// False when an equal hook is registered already / when none is.
bool addLogHook(const LogHook& hook);
bool removeLogHook(void* function, void* object, int kind);
bool removeLogHook(const Delegate& hook);

int formatLogPrefix(char* buffer, int capacity, int level, const char* module, const char* file,
                    const char* function, int line, const char* versionTag, LineTime* timeOut);
// 0, or -1 when nothing was written.
int writeLogFile(const char* line, int length, const LineTime* time);
void nextLogFileName(const LineTime* date, std::string& name);
void pruneLogFiles();

void setConsoleColor(int attribute);
void restoreConsoleColor();

// Settings of the file sink. The path starts empty: nothing is written until a path is given.
struct LogFileSettings {
    std::string path;           // the log file; rotated copies get "_YYYY-MM-DD_<n>" appended
    std::string searchPattern;  // a folder pattern that finds the file and its rotated copies
    bool singleFile = true;
    bool dailyRotation = false;
    int maxFileSize = 0;  // bytes
    int maxFiles = 0;     // 0 keeps every file
    bool fileLoggingOff = false;
};
void setLogFileSettings(const LogFileSettings& settings);
LogFileSettings getLogFileSettings();
// Rotated files in a folder ("" for defaultLogFolder()): path <folder>/<fileName>, rotating by size.
void setLogFolder(const std::string& folder, const std::string& fileName = "Portico.log",
                  int maxFileSize = 10 * 1024 * 1024, int maxFiles = 10);
// $XDG_DATA_HOME/pushport/log, else ~/.local/share/pushport/log.
std::string defaultLogFolder();

// Sources of the time and thread id of a line; null restores the system's. Tests inject them.
using LogClock = LineTime (*)();
using LogThreadId = int (*)();
void setLogClock(LogClock clock);
void setLogThreadId(LogThreadId threadId);
// Whether the next line gets a prefix (the previous line ended).
bool isLogAtLineStart();

}  // namespace General::Infra

// The library's own reports: module and version tag "Unknown", this source file, function and line.
#define INFRA_LOG(level, ...)                                                                               \
    ::General::Infra::printLog((level), "Unknown", __FILE_NAME__, __PRETTY_FUNCTION__, __LINE__, "Unknown", \
                               __VA_ARGS__)
#define INFRA_FATAL(...) INFRA_LOG(::General::Infra::kLogLevelFatal, __VA_ARGS__)
#define INFRA_ERROR(...) INFRA_LOG(::General::Infra::kLogLevelError, __VA_ARGS__)
#define INFRA_WARN(...) INFRA_LOG(::General::Infra::kLogLevelWarn, __VA_ARGS__)
#define INFRA_INFO(...) INFRA_LOG(::General::Infra::kLogLevelInfo, __VA_ARGS__)
#define INFRA_TRACE(...) INFRA_LOG(::General::Infra::kLogLevelTrace, __VA_ARGS__)
#define INFRA_DEBUG(...) INFRA_LOG(::General::Infra::kLogLevelDebug, __VA_ARGS__)
