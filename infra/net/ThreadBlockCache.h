#pragma once
// A per-thread cache of small blocks in 46 size classes, created at reactor worker start and
// released at its end. Nothing in this system allocates from it.

namespace General {
namespace NetFramework {

class ThreadBlockCache {
  public:
    static constexpr int kSizeClasses = 46;

    static void Reset();
    static void Create();
    static void Release();
    static bool ThreadHasCache();
};

}  // namespace NetFramework
}  // namespace General
