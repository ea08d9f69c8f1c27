/*
 * Filters log calls by module and level, builds the text of those that pass and counts them. The
 * level writers and WriteNotice differ in the level they hand on; they meet in one local function
 * that asks the level table, then calls FormatLogLine, then raises a process-wide counter.
 * FormattedLogLineCount reads that counter.
 */
#include "framework/LogWriter.h"

#include <atomic>
#include <cstdio>

#include "framework/LogLevelTable.h"

namespace Foundation {

namespace {

std::atomic<unsigned long> g_formattedLines{0};

void WriteLog(int level, const std::string& module, const std::string& text, const char* sourceFile, int line,
              const char* function) {
    try {
        LogLevelTable* table = LogLevelTable::Instance();
        // Asked before formatting, so a disabled line costs no string building; without a table
        // the line counts as disabled.
        if (table == nullptr || !table->IsEnabled(module, level)) {
            return;
        }
        const std::string formatted = FormatLogLine(module, text, sourceFile, line, function);
        // No sink: the line is dropped here.
        g_formattedLines.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        // Logging never fails its caller.
    }
}

}  // namespace

std::string FormatLogLine(const std::string& module, const std::string& text, const char* sourceFile,
                          int line, const char* function) {
    std::string formatted;
    // The 64 is only headroom; a longer file or function name makes the string grow.
    formatted.reserve(module.size() + text.size() + 64);
    formatted += "[";
    formatted += module;
    formatted += "][";
    formatted += sourceFile != nullptr ? sourceFile : "";
    formatted += ":";
    formatted += std::to_string(line);
    formatted += " ";
    formatted += function != nullptr ? function : "";
    formatted += "] ";
    formatted += text;
    return formatted;
}

void WriteLogLevel1(const std::string& module, const std::string& text, const char* sourceFile, int line,
                    const char* function) {
    WriteLog(1, module, text, sourceFile, line, function);
}
void WriteLogLevel2(const std::string& module, const std::string& text, const char* sourceFile, int line,
                    const char* function) {
    WriteLog(2, module, text, sourceFile, line, function);
}
void WriteLogLevel3(const std::string& module, const std::string& text, const char* sourceFile, int line,
                    const char* function) {
    WriteLog(3, module, text, sourceFile, line, function);
}
void WriteLogLevel4(const std::string& module, const std::string& text, const char* sourceFile, int line,
                    const char* function) {
    WriteLog(4, module, text, sourceFile, line, function);
}

unsigned long FormattedLogLineCount() {
    return g_formattedLines.load(std::memory_order_relaxed);
}

void WriteNotice(const std::string& module, const std::string& text, const char* sourceFile, int line,
                 const char* function) {
    WriteLog(3, module, text, sourceFile, line, function);
    // Printed even when the level table rejects the line above, so a notice does not depend on log
    // settings.
    std::fprintf(stderr, "[%s] %s\n", module.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace Foundation
