/*
 * Records what the host accepted, so that Release can undo it: connections first, then signals,
 * and the lists are cleared last because the host is handed pointers into them. A second Release
 * finds empty lists.
 */
#include "media/core/HostBindings.h"

namespace Avcore {

void HostBindings::Release() {
    if (!context_.DisconnectSignal.empty()) {
        for (auto& connection : connections_) {
            context_.DisconnectSignal(connection.first.c_str(), &connection.second);
        }
    }
    if (!context_.UnregisterSignal.empty()) {
        for (auto& registered : signals_) {
            context_.UnregisterSignal(registered.first.c_str(), registered.second);
        }
    }
    connections_.clear();
    signals_.clear();
}

bool HostBindings::RegisterSignal(const char* name, Foundation::ISignal* signal) {
    if (context_.RegisterSignal.empty() || !context_.RegisterSignal(name, signal)) {
        return false;
    }
    // The pointer is not owned; the signal must stay alive until Release.
    signals_.emplace_back(name, signal);
    return true;
}

bool HostBindings::RegisterMethod(const char* name, int level, Foundation::IComInterface* method) {
    if (context_.RegisterMethod.empty()) {
        delete method;
        return false;
    }
    // Methods are not recorded, so Release leaves them registered.
    return context_.RegisterMethod(name, level, method);
}

}  // namespace Avcore
