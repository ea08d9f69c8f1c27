#pragma once
// What a service object of the component puts into its host: connections to host signals, its own
// registered signals and its page methods. The connections and registrations are undone when the
// object goes, so a host signal never calls into a destroyed object.
#include <string>
#include <utility>
#include <vector>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/IComInterface.h"
#include "framework/ISignal.h"

namespace Avcore {

class HostBindings {
  public:
    explicit HostBindings(const ComponentContext& context) : context_(context) {}
    HostBindings(const HostBindings&) = delete;
    HostBindings& operator=(const HostBindings&) = delete;
    ~HostBindings() { Release(); }

    // Disconnects and unregisters everything now; an owner whose signals are members calls it first
    // in its destructor, so no signal is still registered once it is gone.
    void Release();

    // Connects {object, member} to the host signal; false when the slot is empty or the name unknown.
    template <class Delegate>
    bool Connect(const char* name, const Delegate& handler) {
        if (context_.ConnectSignal.empty()) {
            return false;
        }
        Foundation::Any any(handler);
        if (!context_.ConnectSignal(name, &any)) {
            return false;
        }
        connections_.emplace_back(name, Foundation::Any(handler));
        return true;
    }

    bool RegisterSignal(const char* name, Foundation::ISignal* signal);
    // The host owns the method from here on; it is deleted when the slot is empty.
    bool RegisterMethod(const char* name, int level, Foundation::IComInterface* method);

  private:
    const ComponentContext& context_;
    std::vector<std::pair<std::string, Foundation::Any>> connections_;
    std::vector<std::pair<std::string, Foundation::ISignal*>> signals_;
};

}  // namespace Avcore
