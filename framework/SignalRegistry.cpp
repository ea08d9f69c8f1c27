#include "framework/SignalRegistry.h"

#include <algorithm>
#include <typeinfo>

namespace Foundation {

bool SignalRegistry::RegisterSignal(const char* name, ISignal* signal) {
    if (signal == nullptr || !IsValidName(name)) {
        return false;
    }
    signals_[name].push_back(signal);
    return true;
}

bool SignalRegistry::UnregisterSignal(const char* name, ISignal* signal) {
    if (signal == nullptr || !IsValidName(name)) {
        return false;
    }
    auto it = signals_.find(name);
    if (it == signals_.end()) {
        return false;
    }
    std::vector<ISignal*>& list = it->second;
    auto found = std::find(list.begin(), list.end(), signal);
    if (found != list.end()) {
        list.erase(found);
    }
    return true;
}

bool SignalRegistry::ConnectSignal(const char* name, Any* handler) {
    if (!IsValidName(name)) {
        return false;
    }
    auto it = signals_.find(name);
    if (it == signals_.end()) {
        return false;
    }
    // A copy: a handler may register or unregister signals.
    const std::vector<ISignal*> list = it->second;
    try {
        for (ISignal* signal : list) {
            signal->Connect(handler, nullptr);
        }
    } catch (const std::bad_cast&) {
        return false;  // an empty handler must not cross back into the component
    }
    return true;
}

bool SignalRegistry::DisconnectSignal(const char* name, Any* handler) {
    if (!IsValidName(name)) {
        return false;
    }
    auto it = signals_.find(name);
    if (it == signals_.end()) {
        return false;
    }
    const std::vector<ISignal*> list = it->second;
    try {
        for (ISignal* signal : list) {
            signal->Disconnect(handler);
        }
    } catch (const std::bad_cast&) {
        return false;
    }
    return true;
}

bool SignalRegistry::ClearSignalList(const char* name) {
    if (!IsValidName(name)) {
        return false;
    }
    auto it = signals_.find(name);
    if (it == signals_.end()) {
        return false;
    }
    it->second.clear();
    return true;
}

const std::vector<ISignal*>* SignalRegistry::Find(const char* name) const {
    if (!IsValidName(name)) {
        return nullptr;
    }
    auto it = signals_.find(name);
    return it == signals_.end() ? nullptr : &it->second;
}

}  // namespace Foundation
