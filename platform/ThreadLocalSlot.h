#pragma once

namespace platform {

// Process-wide slot numbers, each holding one pointer per thread (null until set).
class ThreadLocalSlot {
  public:
    static constexpr int kInvalid = -1;

    // kInvalid when no slot is left.
    static int allocate();
    static bool free(int slot);
    static bool set(int slot, void* value);
    static void* get(int slot);
};

}  // namespace platform
