/*
 * Gives each thread its own set of size classes, copied from a process-wide template that Create
 * builds when there is none. Create and Release act on the calling thread's cache alone, so a
 * thread has to call them itself. Reset drops just the template; caches already made keep their
 * copies.
 */
#include "infra/net/ThreadBlockCache.h"
#include "platform/StaticTls.h"

#include <memory>
#include <mutex>
#include <vector>

namespace General {
namespace NetFramework {

namespace {

struct SizeClass {
    unsigned blockSize = 0;
    unsigned count = 0;
    std::vector<void*> blocks;
};

struct Block {
    SizeClass classes[ThreadBlockCache::kSizeClasses];
};

std::mutex g_templateMutex;
std::unique_ptr<Block> g_template;  // the process-wide copy of the built-in template
PP_THREAD_LOCAL std::unique_ptr<Block> t_cache;

Block makeTemplate() {
    Block block;
    unsigned size = 16;
    for (auto& sizeClass : block.classes) {
        sizeClass.blockSize = size;
        // Steps grow by a quarter but by at least 16: 16, 32, 48, 64, 80, then 100, 125, 156.
        size += size / 4 > 16 ? size / 4 : 16;
    }
    return block;
}

}  // namespace

void ThreadBlockCache::Reset() {
    std::lock_guard<std::mutex> hold(g_templateMutex);
    g_template.reset();
}

void ThreadBlockCache::Create() {
    std::lock_guard<std::mutex> hold(g_templateMutex);
    if (!g_template) {
        g_template = std::make_unique<Block>(makeTemplate());
    }
    if (!t_cache) {
        t_cache = std::make_unique<Block>(*g_template);
    }
}

void ThreadBlockCache::Release() {
    if (!t_cache) {
        return;
    }
    // The lists hold raw pointers, so their blocks must be freed before the cache goes.
    for (auto& sizeClass : t_cache->classes) {
        for (void* block : sizeClass.blocks) {
            ::operator delete(block);
        }
    }
    t_cache.reset();
}

bool ThreadBlockCache::ThreadHasCache() {
    return static_cast<bool>(t_cache);
}

}  // namespace NetFramework
}  // namespace General
