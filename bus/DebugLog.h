#pragma once
// The bus's debug file: one dated line per call. The file is a setting ("busDebugLog"),
// by default Glasspane_WQ.log in the user's data folder.
#include <string>

// Appends one line to the bus debug file; a null or empty text writes nothing.
void DebugLog(const char* text);

#include <cstddef>

// The most a debug file holds; the line that would pass it first moves the file to "<path>.1"
// (replacing an older copy), so the log keeps at most twice this on disk.
constexpr std::size_t kDebugLogCapBytes = 8 * 1024 * 1024;

// Appends one line to the file at path: "%02d-%02d-%02d %02d:%02d:%02d [info] %s\n" with the local
// date and time, cut to 16 KiB; one line feed ending the text is dropped first. Nothing when the
// file cannot be opened.
void DebugLogTo(const std::string& path, const char* text);

// The file DebugLog writes to; read from the bus settings on first use.
std::string DebugLogPath();
// Replaces the file DebugLog writes to (the launcher's or a test's choice).
void SetDebugLogPath(const std::string& path);
