#pragma once
// The component log writers, one per level. A line passes when its level reaches the module's
// threshold (always 3), is formatted as "[module][file:line function] text" and, having no sink,
// is dropped. Cheap and never failing; any thread.
#include <string>

namespace Foundation {

std::string FormatLogLine(const std::string& module, const std::string& text, const char* sourceFile,
                          int line, const char* function);

void WriteLogLevel1(const std::string& module, const std::string& text, const char* sourceFile, int line,
                    const char* function);
void WriteLogLevel2(const std::string& module, const std::string& text, const char* sourceFile, int line,
                    const char* function);
void WriteLogLevel3(const std::string& module, const std::string& text, const char* sourceFile, int line,
                    const char* function);
void WriteLogLevel4(const std::string& module, const std::string& text, const char* sourceFile, int line,
                    const char* function);

// A line the person running the system must see (a refused path, a refused server): written on
// standard error as "[module] text", and to the component log at level 3.
void WriteNotice(const std::string& module, const std::string& text, const char* sourceFile, int line,
                 const char* function);

// Number of lines formatted so far (the place where a sink would be attached).
unsigned long FormattedLogLineCount();

}  // namespace Foundation
