/*
 * Routes message texts through one process-wide function pointer that is never null, so
 * ReportError can call it without a check.
 */
#include "algorithms/masterslave/ErrorSink.h"

namespace Lockstep {

namespace {

void DiscardText(const char*) {}

ErrorSinkFunction g_sink = DiscardText;

}  // namespace

ErrorSinkFunction SetErrorSink(ErrorSinkFunction sink) {
    const ErrorSinkFunction previous = g_sink;
    g_sink = sink != nullptr ? sink : DiscardText;
    return previous;
}

void ReportError(const char* text) { g_sink(text); }

}  // namespace Lockstep
