/*
 * Keeps borrowed signal pointers in lists by name and connects or disconnects a handler across a
 * whole list. Registering tells the signal which registry lists it, and removals started here tell
 * it again, so that a signal being destroyed knows whom to call through ForgetSignal. A name whose
 * list has become empty stays known until Clear, so connecting to it still succeeds and reaches no
 * signal.
 */
#include "framework/SignalRegistry.h"

#include "framework/LogWriter.h"

#include <algorithm>
#include <typeinfo>

namespace Foundation {

SignalRegistry::~SignalRegistry() {
    Clear();
}

// The map is emptied before the first signal is told, so a call back into the registry meets no
// half-cleared lists. Unlike ClearSignalList, the names go too.
void SignalRegistry::Clear() {
    std::map<std::string, std::vector<ISignal*>> signals;
    signals.swap(signals_);
    for (auto& entry : signals) {
        for (ISignal* signal : entry.second) {
            signal->NoteUnlistedBy(this);
        }
    }
}

// Searches all names, since one signal may be listed under several or twice under one. The signal
// is not told, because the call comes from its own destruction.
void SignalRegistry::ForgetSignal(ISignal* signal) {
    for (auto& entry : signals_) {
        std::vector<ISignal*>& list = entry.second;
        list.erase(std::remove(list.begin(), list.end(), signal), list.end());
    }
}

// Duplicates are kept: registering a signal twice under a name gives two entries and two notes,
// and each UnregisterSignal takes back one pair.
bool SignalRegistry::RegisterSignal(const char* name, ISignal* signal) {
    if (signal == nullptr || !IsValidName(name)) {
        return false;
    }
    signals_[name].push_back(signal);
    signal->NoteListedBy(this);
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
        signal->NoteUnlistedBy(this);
    }
    // True means the name is known, even when the signal was not in its list.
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
        // An empty handler, or one of another signature, must not cross back into the component.
        WriteLogLevel4("Foundation", std::string("ConnectSignal refused a handler the signal \"") + name +
                                         "\" cannot take",
                       __FILE__, __LINE__, __func__);
        return false;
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
    // Copied as in ConnectSignal, so changes to the registry during the loop cannot invalidate its
    // iterators.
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
    // Taken out by swap so that the key stays in the map and the list is already empty when the
    // signals are told.
    std::vector<ISignal*> list;
    list.swap(it->second);
    for (ISignal* signal : list) {
        signal->NoteUnlistedBy(this);
    }
    return true;
}

// The pointer leads into the map: it shows later registrations under the name and must not be used
// after Clear. A known name with an empty list gives an empty vector, not null.
const std::vector<ISignal*>* SignalRegistry::Find(const char* name) const {
    if (!IsValidName(name)) {
        return nullptr;
    }
    auto it = signals_.find(name);
    return it == signals_.end() ? nullptr : &it->second;
}

}  // namespace Foundation
