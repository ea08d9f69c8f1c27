#pragma once
// Where the calibration library's messages go. The installed sink discards them; a test installs
// one of its own to read the texts.

namespace Lockstep {

using ErrorSinkFunction = void (*)(const char* text);

// Installs a sink (null restores the discarding one) and answers the previous one.
ErrorSinkFunction SetErrorSink(ErrorSinkFunction sink);
void ReportError(const char* text);

}  // namespace Lockstep
