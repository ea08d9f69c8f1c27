#pragma once
// PP_THREAD_LOCAL declares a thread-local of ours. Most of them live in libraries that are loaded
// at run time, where by default the C library allocates each thread's block of them on the heap at
// the thread's first use. Under AddressSanitizer they are placed in the static TLS block instead
// (initial-exec): the leak checker of this toolchain guesses the extent of a heap-allocated block
// from the 16 bytes in front of it whenever the block starts 16 bytes past a page boundary, reads
// its own allocator's chunk header there, and the check at exit dies scanning that garbage range.
// The static block is scanned as part of each thread's own TLS, so nothing escapes the check.
// Every thread-local of ours uses it. Header-only: the libraries of every layer share it without a
// link.
#if defined(__SANITIZE_ADDRESS__)
#define PP_TLS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PP_TLS_ASAN 1
#endif
#endif

#if defined(PP_TLS_ASAN)
#define PP_THREAD_LOCAL [[gnu::tls_model("initial-exec")]] thread_local
#else
#define PP_THREAD_LOCAL thread_local
#endif
