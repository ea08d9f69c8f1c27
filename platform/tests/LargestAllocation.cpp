#include "platform/tests/LargestAllocation.h"

#include <atomic>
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
#endif

namespace {

std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};

void Note(std::size_t size) {
    if (!gWatching.load(std::memory_order_relaxed)) {
        return;
    }
    std::size_t seen = gLargest.load(std::memory_order_relaxed);
    while (size > seen && !gLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

std::vector<uint8_t> ReadSeed(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

#ifdef PP_SANITIZED_ALLOCATOR
void NoteAllocation(const volatile void*, std::size_t size) {
    Note(size);
}
void NoteFree(const volatile void*) {}
#endif

}  // namespace

#ifndef PP_SANITIZED_ALLOCATOR
// The C library's own allocator under its internal names: the process's malloc is this file's.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);

extern "C" void* malloc(std::size_t size) {
    Note(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    Note(count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* memory, std::size_t size) {
    Note(size);
    return __libc_realloc(memory, size);
}
#endif

namespace PictureTesting {

LargestAllocation::LargestAllocation() {
#ifdef PP_SANITIZED_ALLOCATOR
    static const int installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree);
    (void)installed;
#endif
    gLargest.store(0);
    gWatching.store(true);
}

LargestAllocation::~LargestAllocation() {
    gWatching.store(false);
}

std::size_t LargestAllocation::Largest() const {
    return gLargest.load();
}

std::vector<uint8_t> ClaimingPicture(const std::string& kind) {
    return ReadSeed(std::string(PP_PICTURE_SEEDS_DIR) + "/" + kind + "-claims-huge-size");
}

std::vector<uint8_t> ClaimingStreamFrame() {
    std::vector<uint8_t> seed = ReadSeed(std::string(PP_STREAM_SEEDS_DIR) + "/video-claims-huge-picture");
    if (!seed.empty()) {
        seed.erase(seed.begin());
    }
    return seed;
}

}  // namespace PictureTesting
