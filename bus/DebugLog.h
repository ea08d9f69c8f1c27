#pragma once
// The bus's debug file: one dated line per call. The file is a setting ("busDebugLog"),
// by default Glasspane_WQ.log in the user's data folder.
#include <string>

// Appends one line to the bus debug file; a null or empty text writes nothing.
void DebugLog(const char* text);

// Appends one line to the file at path: "%02d-%02d-%02d %02d:%02d:%02d [info] %s\n" with the local
// date and time, cut to 16 KiB. Nothing when the file cannot be opened.
void DebugLogTo(const std::string& path, const char* text);

// The file DebugLog writes to; read from the bus settings on first use.
std::string DebugLogPath();
// Replaces the file DebugLog writes to (the launcher's or a test's choice).
void SetDebugLogPath(const std::string& path);
