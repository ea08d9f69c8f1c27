#pragma once
// The daemon's function box: named functions taking an int, each with a description, that the
// daemon's user can list and call.
#include <string>
#include <vector>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

class TFuncBox {
  public:
    using Function = void (*)(int);
    static constexpr int kCapacity = 1024;

    struct Entry {
        Function function;
        std::string name;
        std::string description;
    };

    // 0, or -1 for a missing function or name, a full box or a name registered already.
    int Register(Function function, const char* name, const char* description);
    // Calls the named function with the value; false when no entry has that name.
    bool Call(const char* name, int value);
    std::vector<Entry> Entries();

  private:
    Infra::CMutex m_mutex;
    std::vector<Entry> m_entries;
};

}  // namespace NetFramework
}  // namespace General
