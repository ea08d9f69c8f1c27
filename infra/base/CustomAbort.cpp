/*
 * Reports the failed expression to stderr and the log, then flushes stdout by hand because
 * std::abort need not do so.
 */
#include "infra/base/CustomAbort.h"

#include <cstdio>
#include <cstdlib>

#include "infra/base/PrintLog.h"

void custom_abort(const char* expression, const char* function, const char* file, int line) {
    fprintf(stderr, "***** Internal Program Error - assertion (%s) failed in %s: %s(%ld)\n", expression,
            function, file, static_cast<long>(line));
    INFRA_INFO("custom_abort");
    fflush(stdout);
    std::abort();
}
