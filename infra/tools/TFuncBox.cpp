/*
 * Keeps the functions in registration order in a vector guarded by one mutex; names are the keys,
 * so Register turns a second use of a name away and Call finds at most one match.
 */
#include "infra/tools/TFuncBox.h"

#include "infra/base/CGuard.h"
#include "infra/net/NetLog.h"

namespace General {
namespace NetFramework {

int TFuncBox::Register(Function function, const char* name, const char* description) {
    if (function == nullptr || name == nullptr) {
        return -1;
    }
    Infra::CGuard hold(m_mutex);
    if (m_entries.size() >= static_cast<size_t>(kCapacity)) {
        NET_LOG(2, "this:%p CQ7Daemon::Register func box full!\n", static_cast<void*>(this));
        return -1;
    }
    for (const Entry& entry : m_entries) {
        if (entry.name == name) {
            NET_LOG(2, "this:%p TFuncBox::Register already exist!\n", static_cast<void*>(this));
            return -1;
        }
    }
    m_entries.push_back(Entry{function, name, description != nullptr ? description : ""});
    return 0;
}

bool TFuncBox::Call(const char* name, int value) {
    // The pointer is copied under the lock and called after its release, so a boxed function may
    // itself use Register, Call or Entries without blocking on m_mutex.
    Function function = nullptr;
    {
        Infra::CGuard hold(m_mutex);
        for (const Entry& entry : m_entries) {
            if (name != nullptr && entry.name == name) {
                function = entry.function;
                break;
            }
        }
    }
    if (function == nullptr) {
        return false;
    }
    function(value);
    return true;
}

// Returns a copy, so the caller can walk it while other threads register.
std::vector<TFuncBox::Entry> TFuncBox::Entries() {
    Infra::CGuard hold(m_mutex);
    return m_entries;
}

}  // namespace NetFramework
}  // namespace General
