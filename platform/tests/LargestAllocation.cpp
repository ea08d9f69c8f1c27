/*
 * Measures the process's heap use by seeing its allocations and frees, either by replacing the C
 * allocation functions or, under a sanitizer, through its hooks. Both routes feed the same global
 * counters: the size asked for goes to the largest request, the block's size to the live total and
 * its peak. A LargestAllocation object resets the marks and opens the watch, and its end closes
 * it. The file also loads the seed pictures used with such a watch.
 */
#include "platform/tests/LargestAllocation.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PP_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PP_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifdef PP_SANITIZED_ALLOCATOR
// The sanitizers' allocation hooks (sanitizer/allocator_interface.h, which not every compiler ships).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* memory);
#endif

namespace {

// These are plain atomics with constant initial values, because malloc can run before dynamic
// initialisation and on several threads at once, and the counting itself must not allocate.
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
// The live heap is counted from the first allocation on (a block freed while a watch runs may be
// older than it); its peak only while a watch runs.
std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};
std::atomic<std::int64_t> gLiveAtStart{0};

void RaiseTo(std::atomic<std::size_t>& most, std::size_t value) {
    std::size_t seen = most.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once value is stored or another thread has
    // stored something at least as large.
    while (value > seen && !most.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

void Note(std::size_t size) {
    if (gWatching.load(std::memory_order_relaxed)) {
        RaiseTo(gLargest, size);
    }
}

void NoteLive(std::int64_t change) {
    // fetch_add returns the total before the change, so the change is added again to get the new
    // one. From 100, a change of 50 gives 150, which is then offered as the peak.
    const std::int64_t live = gLive.fetch_add(change, std::memory_order_relaxed) + change;
    if (change <= 0 || !gWatching.load(std::memory_order_relaxed)) {
        return;
    }
    std::int64_t seen = gPeak.load(std::memory_order_relaxed);
    while (live > seen && !gPeak.compare_exchange_weak(seen, live, std::memory_order_relaxed)) {
    }
}

std::vector<uint8_t> ReadSeed(const std::string& path) {
    // A file that cannot be opened yields an empty vector.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

#ifdef PP_SANITIZED_ALLOCATOR
void NoteAllocation(const volatile void*, std::size_t size) {
    Note(size);
    NoteLive(static_cast<std::int64_t>(size));
}
void NoteFree(const volatile void* memory) {
    // The hook is told only the address, so the block's size is asked of the allocator.
    NoteLive(-static_cast<std::int64_t>(__sanitizer_get_allocated_size(memory)));
}
#endif

}  // namespace

#ifndef PP_SANITIZED_ALLOCATOR
// The C library's own allocator under its internal names: the process's malloc is this file's.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);
extern "C" void __libc_free(void* memory);

namespace {

// The usable size may exceed the size asked for. Taking it both when a block is made and when it
// is freed keeps the live total balanced.
std::int64_t UsableSize(void* memory) {
    return memory == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(memory));
}

void* Allocated(void* memory) {
    NoteLive(UsableSize(memory));
    return memory;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    Note(size);
    return Allocated(__libc_malloc(size));
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    Note(count * size);
    return Allocated(__libc_calloc(count, size));
}

extern "C" void* realloc(void* memory, std::size_t size) {
    Note(size);
    // Measured first, because a successful realloc may free the old block.
    const std::int64_t before = UsableSize(memory);
    void* moved = __libc_realloc(memory, size);
    // A failed realloc leaves the block as it was.
    if (moved != nullptr || size == 0) {
        // The old size goes out before the new one comes in. Growing from 100 to 150 then raises
        // the total by 50, and the peak never sees 250.
        NoteLive(-before);
        NoteLive(UsableSize(moved));
    }
    return moved;
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) {
    Note(size);
    return Allocated(__libc_memalign(alignment, size));
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    // Counted inside memalign; noting it here as well would add it twice.
    return memalign(alignment, size);
}

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* memory = memalign(alignment, size);
    if (memory == nullptr) {
        // The error is returned as a number, and the caller's pointer is left untouched.
        return ENOMEM;
    }
    *out = memory;
    return 0;
}

extern "C" void free(void* memory) {
    // The size has to be read while the block still exists.
    NoteLive(-UsableSize(memory));
    __libc_free(memory);
}
#endif

namespace PictureTesting {

LargestAllocation::LargestAllocation() {
#ifdef PP_SANITIZED_ALLOCATOR
    // A static local installs the hooks once per process, however many watches are made.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree);
    (void)installed;
#endif
    gLargest.store(0);
    gLiveAtStart.store(gLive.load());
    gPeak.store(gLive.load());
    // The watch opens last, after the marks of an earlier one have been replaced.
    gWatching.store(true);
}

LargestAllocation::~LargestAllocation() {
    // Only the recording stops; the live total goes on being counted, so the next watch starts
    // from a true figure.
    gWatching.store(false);
}

std::size_t LargestAllocation::Largest() const {
    return gLargest.load();
}

std::size_t LargestAllocation::PeakGrowth() const {
    const std::int64_t growth = gPeak.load() - gLiveAtStart.load();
    return growth > 0 ? static_cast<std::size_t>(growth) : 0;
}

std::vector<uint8_t> ClaimingPicture(const std::string& kind) {
    return ReadSeed(std::string(PP_PICTURE_SEEDS_DIR) + "/" + kind + "-claims-huge-size");
}

std::vector<uint8_t> ClaimingStreamFrame() {
    std::vector<uint8_t> seed = ReadSeed(std::string(PP_STREAM_SEEDS_DIR) + "/video-claims-huge-picture");
    // An absent seed stays empty, since erasing from an empty vector is undefined.
    if (!seed.empty()) {
        seed.erase(seed.begin());
    }
    return seed;
}

}  // namespace PictureTesting
