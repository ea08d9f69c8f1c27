#pragma once
// The library's assertion handler: reports the broken precondition and ends the process at once.

[[noreturn]] void custom_abort(const char* expression, const char* function, const char* file, int line);

// Checks a precondition of the library; a broken one ends the process through custom_abort.
#define INFRA_ASSERT(expression)                                                     \
    do {                                                                             \
        if (!(expression)) {                                                         \
            custom_abort(#expression, __PRETTY_FUNCTION__, __FILE_NAME__, __LINE__); \
        }                                                                            \
    } while (0)
