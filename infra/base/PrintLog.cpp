/*
 * Turns a printf-style call into one log line and delivers it. vprintLog filters by level and
 * module, builds prefix and text in a stack buffer, then passes the result to standard output, the
 * hooks, the file sink and the byte statistics, in that order. The state is one lazily made
 * singleton in which hooks, file and statistics have a mutex each. The file sink opens its file at
 * the first line written, moves it to a dated name when it is due for rotation and then deletes
 * the oldest copy if there are too many. New file settings close the stream and start that cycle
 * again.
 */
#include "infra/base/PrintLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "infra/base/CFileFind.h"
#include "infra/base/CGuard.h"
#include "infra/base/CThread.h"
#include "infra/base/FileSystem.h"
#include "infra/base/Singleton.h"
#include "platform/StaticTls.h"

namespace General::Infra {

namespace {

struct LevelStyle {
    const char* name;
    int colour;
};

// Indexed by level. The names carry their own trailing blank, which separates them from the module
// in the plain style; the colour is an index for ansiColour.
constexpr LevelStyle kLevels[7] = {
    {"", 0x00},      {"fatal ", 0x05}, {"error ", 0x04}, {"warn ", 0x06},
    {"info ", 0x02}, {"trace ", 0x07}, {"debug ", 0x03},
};

// A level outside 0 to 6, such as 9 or -1, gets the nameless entry 0 instead of reading past the
// table.
const LevelStyle& levelStyle(int level) {
    if (level < 0 || level > 6) {
        return kLevels[0];
    }
    return kLevels[level];
}

// The initial values give the plain style with time, level, module, version, thread id, file and
// line. Members ending in Hidden or Off remove a part, the others add one.
struct PrefixOptions {
    bool taggedStyle = false;
    bool dateShown = false;
    bool timeHidden = false;
    bool millisecondsShown = false;
    bool levelHidden = false;
    bool moduleHidden = false;
    bool versionHidden = false;
    bool threadIdHidden = false;
    bool fileHidden = false;
    bool lineHidden = false;
    bool functionShown = false;
    bool coloursOff = false;
};

LineTime systemLineTime() {
    return getLocalSystemTime();
}
int systemThreadId() {
    return CThread::currentThreadId();
}

// Process-wide state of the print log. The settings without an operation of their own keep their
// initial values; they are read without a lock.
struct PrintLogState {
    std::atomic<int> printLevel{kLogLevelInfo};
    // 0 drops every line, 1 lets the module switches take part, and other values such as the
    // initial 2 leave the decision to the level.
    int filterMode = 2;
    bool moduleFilter = false;
    std::map<std::string, bool> moduleSwitches;
    bool ignoreVersionTags = false;
    // Describes the output as a whole, not one thread: false while the last text written had no
    // newline, which makes the next call continue that line without a prefix.
    std::atomic<bool> atLineStart{true};
    PrefixOptions options;
    std::atomic<int> savedAttributes{0x07};
    // 0 from the moment a prefix sets a colour until the line's end resets it.
    std::atomic<int> colourRestored{1};
    // Neither pointer may be null, as formatLogPrefix calls them unchecked; the setters put the
    // system function in place of null.
    std::atomic<LogClock> clock{&systemLineTime};
    std::atomic<LogThreadId> threadId{&systemThreadId};

    CMutex hookMutex;
    std::vector<LogHook> hooks;

    // Guards the file fields below. writeLogFile holds it while a rotation calls nextLogFileName
    // and pruneLogFiles, which enter it again on the same thread, so it has to be a re-entrant
    // lock.
    CMutex fileMutex;
    LogFileSettings fileSettings;
    FILE* stream = nullptr;
    // Bytes counted by the sink itself, compared with maxFileSize before a write.
    int currentSize = 0;
    // The date on which the current file was started or opened; it names the rotated copy and
    // reveals a change of day. Year 0 means no date was taken yet.
    int fileYear = 0;
    int fileMonth = 0;
    int fileDay = 0;
    // While false, the next write first deals with a file left at the path by an earlier run.
    bool firstWriteDone = false;

    CMutex statisticsMutex;
    bool statistics = false;
    std::map<std::string, uint64_t> statisticsTable;

    ~PrintLogState() {
        if (stream != nullptr) {
            fclose(stream);
        }
    }
};

PrintLogState* state() {
    return Singleton<PrintLogState>::instance([] { return new PrintLogState(); });
}

// Reports of the file layer made while the file sink works go to the other sinks only.
PP_THREAD_LOCAL bool t_insideFileSink = false;

// Accepts both separators, so "a/b\c.cpp" gives "c.cpp". The result points into the argument and
// lives no longer than it; null gives an empty string.
const char* cutToFileName(const char* path) {
    if (path == nullptr) {
        return "";
    }
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') {
            name = p + 1;
        }
    }
    return name;
}

// snprintf at the current end; the position never passes the last byte of the buffer.
void appendPart(char* buffer, int capacity, int& position, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void appendPart(char* buffer, int capacity, int& position, const char* format, ...) {
    if (position >= capacity - 1) {
        return;
    }
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(buffer + position, capacity - position, format, args);
    va_end(args);
    if (written > 0) {
        // vsnprintf returns the length it wanted, not what it stored. With capacity 16 and
        // position 10, a 20-character part returns 20 and the position stops at 15, after which
        // further parts are skipped.
        position = std::min(position + written, capacity - 1);
    }
}

// "Unknown" is the tag INFRA_LOG passes for want of a real one, so it counts as no tag.
bool isPlainBlankTag(const char* tag) {
    return tag == nullptr || tag[0] == '\0' || std::strcmp(tag, "Unknown") == 0;
}

// In the attribute bit 0 is blue, bit 1 green and bit 2 red, while ANSI numbers red 1 and blue 4.
// Hence 0x04 (error) maps to 31, red. The mask keeps the index inside the table.
const char* ansiColour(int attribute) {
    static const char* const kCodes[8] = {"\033[30m", "\033[34m", "\033[32m", "\033[36m",
                                          "\033[31m", "\033[35m", "\033[33m", "\033[37m"};
    return kCodes[attribute & 0x07];
}

void printSinkMessage(const char* what, int line) {
    // Read before anything else, since printf may change errno; callers have to report directly
    // after the failed call. The message goes straight to standard output, not back into the log
    // whose sink is at work.
    const int error = errno;
    printf("[%s:%d]%s faild,errno:%d, errmesg:%s\n", __FILE_NAME__, line, what, error, strerror(error));
}

bool sameDate(const PrintLogState& s, const LineTime& time) {
    return s.fileYear == time.year && s.fileMonth == time.month && s.fileDay == time.day;
}

void takeDate(PrintLogState& s, const LineTime& time) {
    s.fileYear = time.year;
    s.fileMonth = time.month;
    s.fileDay = time.day;
}

// "w+" empties the file, so the count restarts at 0. The caller must have closed the old stream,
// and on failure the stream stays null, which makes the next write try to open it again.
bool reopenEmpty(PrintLogState& s) {
    s.stream = fopen(s.fileSettings.path.c_str(), "w+");
    s.currentSize = 0;
    if (s.stream == nullptr) {
        printSinkMessage("fopen", __LINE__);
        return false;
    }
    return true;
}

// Renames the open file to its next dated name and starts a new one; false when no file is open.
bool rotate(PrintLogState& s, const LineTime& lineTime) {
    // The copy is named after the day its content began, not after the incoming line: a file
    // started on 1 May and rotated by the first line of 2 May becomes "_YYYY-05-01_0".
    LineTime fileDate{};
    fileDate.year = s.fileYear;
    fileDate.month = s.fileMonth;
    fileDate.day = s.fileDay;
    std::string rotatedName;
    nextLogFileName(&fileDate, rotatedName);
    // An open stream would follow the file to its new name, so it is closed here and the path
    // opened afresh.
    fclose(s.stream);
    s.stream = nullptr;
    if (::rename(s.fileSettings.path.c_str(), rotatedName.c_str()) != 0) {
        printSinkMessage("rename", __LINE__);
        // The old file stays in use and is appended to. Size and date are left as they were, so
        // the next write attempts the rotation again.
        s.stream = fopen(s.fileSettings.path.c_str(), "a+");
        if (s.stream == nullptr) {
            printSinkMessage("fopen", __LINE__);
            return false;
        }
        return true;
    }
    // Runs between the rename and the reopening, when the live file does not exist and is not
    // counted. With maxFiles 10, ten copies can therefore remain beside the new file.
    pruneLogFiles();
    takeDate(s, lineTime);
    return reopenEmpty(s);
}

void firstWrite(PrintLogState& s, const LineTime& time) {
    // Set before the work, so a failed rename is not repeated for each line.
    s.firstWriteDone = true;
    struct stat info {};
    if (::stat(s.fileSettings.path.c_str(), &info) != 0) {
        return;
    }
    if (s.fileSettings.singleFile) {
        // A single file is continued, so its present size has to count towards the limit. The
        // clamp keeps a size beyond int, say 3 GiB, from turning negative.
        s.currentSize = static_cast<int>(std::min<off_t>(info.st_size, INT_MAX));
        return;
    }
    // A leftover file is moved aside under the date of the line being written, because the date of
    // its own content is not known here.
    std::string rotatedName;
    nextLogFileName(&time, rotatedName);
    if (::rename(s.fileSettings.path.c_str(), rotatedName.c_str()) != 0) {
        printSinkMessage("rename", __LINE__);
    }
    pruneLogFiles();
}

// Expects fileMutex to be held. The order matters: leftovers are handled before the file is
// opened, and rotation is decided before the line is written, so the line lands in the new file.
int writeLogFileLocked(PrintLogState& s, const char* line, int length, const LineTime& time) {
    if (s.fileSettings.path.empty() || s.fileSettings.fileLoggingOff) {
        return -1;
    }
    if (!s.firstWriteDone) {
        firstWrite(s, time);
    }
    bool justOpened = false;
    if (s.stream == nullptr) {
        s.stream = fopen(s.fileSettings.path.c_str(), "a+");
        if (s.stream == nullptr) {
            printSinkMessage("fopen", __LINE__);
            return -1;
        }
        // A stream opened just now takes the line's date and is exempt from rotation in this call.
        takeDate(s, time);
        justOpened = true;
    }
    const bool rotating = !s.fileSettings.singleFile;
    bool rotationDue = false;
    if (rotating && s.fileSettings.dailyRotation && s.fileYear != 0 && !justOpened && !sameDate(s, time)) {
        rotationDue = true;
    }
    // Checked before writing, so a file may exceed the limit by its last line: with limit 100 and
    // size 95, a 20-byte line makes 115 and the next write rotates. In rotating mode a limit of 0
    // turns rotation by size off.
    if (s.currentSize >= s.fileSettings.maxFileSize) {
        if (!rotating) {
            fclose(s.stream);
            if (!reopenEmpty(s)) {
                return -1;
            }
        } else if (!justOpened && s.fileSettings.maxFileSize != 0) {
            rotationDue = true;
        }
    }
    if (rotationDue && !rotate(s, time)) {
        return -1;
    }
    const size_t written = fwrite(line, 1, static_cast<size_t>(length), s.stream);
    s.currentSize += static_cast<int>(written);
    // Hands the line to the system at once, so it survives a later crash of the process.
    fflush(s.stream);
    return 0;
}

// Works on a copy so that no lock is held during the calls and a hook may add or remove hooks. A
// hook removed by another thread meanwhile can still receive this line.
void callHooks(PrintLogState& s, const char* line) {
    std::vector<LogHook> hooks;
    {
        CGuard guard(s.hookMutex);
        hooks = s.hooks;
    }
    for (const auto& hook : hooks) {
        if (!hook.empty()) {
            hook(line);
        }
    }
}

void countBytes(PrintLogState& s, const char* module, int length) {
    if (!s.statistics || module == nullptr) {
        return;
    }
    CGuard guard(s.statisticsMutex);
    uint64_t& count = s.statisticsTable[module];
    // The sum stops at 4294967295, the largest 32-bit value, instead of growing on in the 64-bit
    // counter.
    count = std::min<uint64_t>(count + static_cast<uint64_t>(length), 4294967295ull);
}

// A module without an entry in the switches is kept; it takes an explicit false to drop one.
bool moduleDropped(const PrintLogState& s, const char* module) {
    if (s.filterMode != 1 || !s.moduleFilter || module == nullptr) {
        return false;
    }
    auto it = s.moduleSwitches.find(module);
    return it != s.moduleSwitches.end() && !it->second;
}

}  // namespace

int vprintLog(int level, const char* module, const char* sourceFile, const char* function, int line,
              const char* versionTag, const char* format, va_list args) {
    // After the exit handler has deleted the state, state() would build a new one. Log calls from
    // destructors that run later end here instead.
    if (Singleton<PrintLogState>::destroyed()) {
        return 0;
    }
    PrintLogState& s = *state();
    // Lower numbers are more severe: print level 4 keeps fatal to info and drops trace (5) and
    // debug (6).
    if (level > s.printLevel.load(std::memory_order_relaxed) || s.filterMode == 0) {
        return 0;
    }
    if (moduleDropped(s, module)) {
        return 0;
    }
    const char* tag = (versionTag != nullptr && !s.ignoreVersionTags) ? versionTag : "";
    const char* file = cutToFileName(sourceFile);

    char buffer[kLogLineCapacity] = {};
    LineTime time{};
    // One byte of capacity is held back, so the prefix ends at 8190 at the latest and the text
    // still has room for a character and the terminator.
    const int prefixLength =
        formatLogPrefix(buffer, kLogLineCapacity - 1, level, module, file, function, line, tag, &time);
    int length = prefixLength;
    bool cut = false;
    if (format != nullptr) {
        const int room = kLogLineCapacity - prefixLength;
        // With a prefix of 40 the room is 8152: a text of 8151 characters just fits, one of 9000
        // is cut and the length becomes 8191.
        const int textLength = vsnprintf(buffer + prefixLength, room, format, args);
        if (textLength > 0) {
            cut = textLength >= room;
            length = cut ? kLogLineCapacity - 1 : prefixLength + textLength;
        }
    }
    // A cut text has lost its ending, so it counts as a finished line and the next call gets a
    // prefix. Otherwise the last character decides: "a" followed by "b\n" shares one prefix.
    s.atLineStart.store(cut || (length > 0 && buffer[length - 1] == '\n'));

    fputs(buffer, stdout);
    callHooks(s, buffer);

    // The colour lasts until the line ends, so continued parts keep it. The second test resets a
    // colour that was set before colours were turned off.
    if (s.atLineStart.load() && (!s.options.coloursOff || s.colourRestored.load() == 0)) {
        restoreConsoleColor();
        s.colourRestored.store(1);
    }
    // A report made during a file write, on the same thread, would otherwise start a second write
    // in the middle of the first.
    if (!t_insideFileSink) {
        writeLogFile(buffer, length, &time);
    }
    countBytes(s, module, length);
    return length;
}

int printLog(int level, const char* module, const char* sourceFile, const char* function, int line,
             const char* versionTag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vprintLog(level, module, sourceFile, function, line, versionTag, format, args);
    va_end(args);
    return length;
}

// Forms the whole body of a variadic function whose last named parameter is called format. The
// fixed arguments make the prefix end in "Unknown:0]", and the final semicolon comes from the
// place of use.
#define INFRA_SHORT_LOG(level)                                                          \
    va_list args;                                                                       \
    va_start(args, format);                                                             \
    const int length = vprintLog(level, "Unknown", "Unknown", "", 0, "", format, args); \
    va_end(args);                                                                       \
    return length

int infof(const char* format, ...) {
    INFRA_SHORT_LOG(kLogLevelInfo);
}
int warnf(const char* format, ...) {
    INFRA_SHORT_LOG(kLogLevelWarn);
}
int errorf(const char* format, ...) {
    INFRA_SHORT_LOG(kLogLevelError);
}

#undef INFRA_SHORT_LOG

// The value is stored as given; 0 silences the levels 1 to 6.
void setPrintLogLevel(int level) {
    state()->printLevel.store(level);
}

int getPrintLogLevel() {
    return state()->printLevel.load();
}

// Hooks are called in the order in which they were added. The comparison and the insertion share
// one lock, so two threads cannot both add the same hook.
bool addLogHook(const LogHook& hook) {
    PrintLogState& s = *state();
    CGuard guard(s.hookMutex);
    for (const auto& existing : s.hooks) {
        if (existing == hook) {
            return false;
        }
    }
    s.hooks.push_back(hook);
    return true;
}

// Finds the hook by the parts that make up its identity, so the caller need not keep the delegate
// it registered.
bool removeLogHook(void* function, void* object, int kind) {
    PrintLogState& s = *state();
    CGuard guard(s.hookMutex);
    for (auto it = s.hooks.begin(); it != s.hooks.end(); ++it) {
        if (it->sameTarget(function, object, kind)) {
            s.hooks.erase(it);
            return true;
        }
    }
    return false;
}

bool removeLogHook(const Delegate& hook) {
    return removeLogHook(hook.function(), hook.object(), hook.kind());
}

int formatLogPrefix(char* buffer, int capacity, int level, const char* module, const char* file,
                    const char* function, int line, const char* versionTag, LineTime* timeOut) {
    PrintLogState& s = *state();
    // Read before the line-start test, because the file sink needs the time for a continued line
    // as well.
    const LineTime time = s.clock.load()();
    if (timeOut != nullptr) {
        *timeOut = time;
    }
    if (!s.atLineStart.load()) {
        return 0;
    }
    const PrefixOptions& o = s.options;
    const LevelStyle& style = levelStyle(level);
    if (!o.coloursOff) {
        // The colour goes directly to the terminal, not into the buffer, so hooks and the file get
        // plain text. The caller has to print the buffer afterwards for the colour to apply to it.
        setConsoleColor(style.colour);
        s.colourRestored.store(0);
    }
    const bool tagged = o.taggedStyle;
    int p = 0;
    appendPart(buffer, capacity, p, "[");
    if (tagged) {
        appendPart(buffer, capacity, p, "|T: ");
    }
    if (o.dateShown) {
        appendPart(buffer, capacity, p, "%04d-%02d-%02dT", time.year, time.month, time.day);
    }
    if (o.timeHidden) {
        appendPart(buffer, capacity, p, " ");
    } else if (o.millisecondsShown) {
        appendPart(buffer, capacity, p, "%02d:%02d:%02d.%03d ", time.hour, time.minute, time.second,
                   time.millisecond);
    } else {
        appendPart(buffer, capacity, p, "%02d:%02d:%02d ", time.hour, time.minute, time.second);
    }
    if (!o.levelHidden) {
        appendPart(buffer, capacity, p, tagged ? "L:%s|" : "%s", style.name);
    }
    const char* moduleName = module != nullptr ? module : "";
    if (!o.moduleHidden) {
        appendPart(buffer, capacity, p, tagged ? "[%s] " : "%s", moduleName);
    }
    if (!o.versionHidden) {
        if (tagged) {
            appendPart(buffer, capacity, p, "[ver:%s] ", versionTag != nullptr ? versionTag : "");
        } else if (isPlainBlankTag(versionTag)) {
            appendPart(buffer, capacity, p, " ");
        } else {
            appendPart(buffer, capacity, p, ":%s ", versionTag);
        }
    } else if (!tagged && !o.moduleHidden) {
        appendPart(buffer, capacity, p, " ");
    }
    if (!o.threadIdHidden) {
        appendPart(buffer, capacity, p, tagged ? "tid:%d " : "%d ", s.threadId.load()());
    }
    const char* fileName = file != nullptr ? file : "";
    if (!o.fileHidden) {
        appendPart(buffer, capacity, p, tagged ? "F:%s|" : "%s:", fileName);
    }
    if (!o.lineHidden) {
        appendPart(buffer, capacity, p, tagged ? "l:%d|" : "%d", line);
    }
    if (o.functionShown) {
        appendPart(buffer, capacity, p, tagged ? "f:%s|" : " %s", function != nullptr ? function : "");
    }
    if (tagged) {
        appendPart(buffer, capacity, p, "m:");
    }
    appendPart(buffer, capacity, p, "]");
    return p;
}

// The length decides how much is written, so the line needs no terminator. The flag is set for the
// current thread alone; other threads keep logging to the file and wait at the mutex.
int writeLogFile(const char* line, int length, const LineTime* time) {
    if (line == nullptr || time == nullptr || length < 0) {
        return -1;
    }
    PrintLogState& s = *state();
    CGuard guard(s.fileMutex);
    t_insideFileSink = true;
    const int result = writeLogFileLocked(s, line, length, *time);
    t_insideFileSink = false;
    return result;
}

// Gives path plus date plus the highest index in use for that day, plus one. Copies 0, 1 and 3
// lead to 4: gaps left by deleted copies are not refilled, and a day without copies starts at 0.
void nextLogFileName(const LineTime* date, std::string& name) {
    PrintLogState& s = *state();
    CGuard guard(s.fileMutex);
    const std::string& path = s.fileSettings.path;
    int highest = -1;
    CFileFind finder;
    bool found = finder.findFile(s.fileSettings.searchPattern.c_str());
    if (!found) {
        printf("[%s:%d]no such logpath\n", __FILE_NAME__, __LINE__);
    }
    for (; found; found = finder.findNextFile()) {
        const std::string entry = finder.getFilePath();
        const size_t at = entry.find(path);
        if (path.empty() || at == std::string::npos) {
            continue;
        }
        int year = 0;
        int month = 0;
        int day = 0;
        int index = 0;
        // The live file has nothing after the path and fails this match. Text behind the index is
        // ignored, so "_2024-05-01_3.gz" still occupies index 3.
        if (sscanf(entry.c_str() + at + path.size(), "_%04d-%02d-%02d_%d", &year, &month, &day, &index) !=
            4) {
            continue;
        }
        if (year == date->year && month == date->month && day == date->day && index > highest) {
            highest = index;
        }
    }
    char suffix[64];
    snprintf(suffix, sizeof(suffix), "_%04d-%02d-%02d_%d", date->year, date->month, date->day, highest + 1);
    name = path + suffix;
}

// Deletes one file at most per call, which is enough when it runs after each rotation. A limit of
// 0 or less keeps everything.
void pruneLogFiles() {
    PrintLogState& s = *state();
    CGuard guard(s.fileMutex);
    if (s.fileSettings.maxFiles <= 0) {
        return;
    }
    const std::string& path = s.fileSettings.path;
    int count = 0;
    std::string oldest;
    time_t oldestTime = 0;
    CFileFind finder;
    bool found = finder.findFile(s.fileSettings.searchPattern.c_str());
    if (!found) {
        printf("[%s:%d]no such logpath\n", __FILE_NAME__, __LINE__);
    }
    for (; found; found = finder.findNextFile()) {
        const std::string entry = finder.getFilePath();
        if (path.empty() || entry.find(path) == std::string::npos) {
            continue;
        }
        // Counted before the stat, so an entry that cannot be examined adds to the total but is
        // not picked for deletion.
        ++count;
        struct stat info {};
        if (::stat(entry.c_str(), &info) != 0) {
            continue;
        }
        if (oldest.empty() || info.st_mtime < oldestTime) {
            oldest = entry;
            oldestTime = info.st_mtime;
        }
    }
    if (count > s.fileSettings.maxFiles && !oldest.empty()) {
        removeFile(oldest.c_str());
    }
}

void setConsoleColor(int attribute) {
    PrintLogState& s = *state();
    fflush(stdout);
    // The terminal keeps no attributes to read back: the saved ones are the plain colour.
    s.savedAttributes.store(0x07);
    // Escape codes are left out when standard output is a pipe or a file.
    if (isatty(STDOUT_FILENO)) {
        fputs(ansiColour(attribute), stdout);
    }
}

void restoreConsoleColor() {
    fflush(stdout);
    if (isatty(STDOUT_FILENO)) {
        fputs("\033[0m", stdout);
    }
}

void setLogFileSettings(const LogFileSettings& settings) {
    PrintLogState& s = *state();
    CGuard guard(s.fileMutex);
    // The stream belongs to the old path and has to be closed before the settings change. Clearing
    // firstWriteDone makes the next write treat an existing file as a leftover, even if the same
    // settings are given again.
    if (s.stream != nullptr) {
        fclose(s.stream);
        s.stream = nullptr;
    }
    s.fileSettings = settings;
    s.currentSize = 0;
    s.fileYear = 0;
    s.fileMonth = 0;
    s.fileDay = 0;
    s.firstWriteDone = false;
}

// Returns a copy made under the lock, so changing it has no effect until it is passed to
// setLogFileSettings.
LogFileSettings getLogFileSettings() {
    PrintLogState& s = *state();
    CGuard guard(s.fileMutex);
    return s.fileSettings;
}

void setLogFolder(const std::string& folder, const std::string& fileName, int maxFileSize, int maxFiles) {
    std::string base = folder.empty() ? defaultLogFolder() : folder;
    // "/data/log//" becomes "/data/log", while a lone "/" is kept.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    // The result is not examined; if the folder is missing, opening the file at the first write
    // fails and is reported there.
    makeDirectories(base.c_str());
    LogFileSettings settings;
    settings.path = base + "/" + fileName;
    // The star also matches the empty ending, so the live file is found along with its copies.
    settings.searchPattern = settings.path + "*";
    settings.singleFile = false;
    settings.maxFileSize = maxFileSize;
    settings.maxFiles = maxFiles;
    setLogFileSettings(settings);
}

std::string defaultLogFolder() {
    const char* dataHome = getenv("XDG_DATA_HOME");
    // A relative value is passed over in favour of HOME, and without HOME the folder lies under
    // /tmp.
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::string(dataHome) + "/pushport/log";
    }
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/.local/share/pushport/log";
}

void setLogClock(LogClock clock) {
    state()->clock.store(clock != nullptr ? clock : &systemLineTime);
}

void setLogThreadId(LogThreadId threadId) {
    state()->threadId.store(threadId != nullptr ? threadId : &systemThreadId);
}

bool isLogAtLineStart() {
    return state()->atLineStart.load();
}

}  // namespace General::Infra
