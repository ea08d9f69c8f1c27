#pragma once
// The host's signals by name; several signals may share a name. The registry does not own them; a
// signal that is destroyed while listed leaves it. Used on the component thread only (no lock).
#include <map>
#include <string>
#include <vector>

#include "framework/Any.h"
#include "framework/ISignal.h"

namespace Foundation {

class SignalRegistry final : public ISignal::IListing {
  public:
    SignalRegistry() = default;
    SignalRegistry(const SignalRegistry&) = delete;
    SignalRegistry& operator=(const SignalRegistry&) = delete;
    // The signals still listed stop noting the registry.
    ~SignalRegistry();

    // Bodies of ComponentContext slots 0 to 3.
    bool RegisterSignal(const char* name, ISignal* signal);
    bool UnregisterSignal(const char* name, ISignal* signal);
    // Connects the handler to every signal of the name; false for an unknown name or a handler the
    // signals cannot take (an empty Any, or a delegate of another signature), which is logged.
    bool ConnectSignal(const char* name, Any* handler);
    bool DisconnectSignal(const char* name, Any* handler);

    // Empties the list of the name (the name stays); false when it was never registered.
    bool ClearSignalList(const char* name);
    void Clear();

    // A listed signal is being destroyed: it leaves every list, so later lookups by name do not
    // reach it (the name stays).
    void ForgetSignal(ISignal* signal) override;

    // The signals of the name in registration order, or null.
    const std::vector<ISignal*>* Find(const char* name) const;

  private:
    static bool IsValidName(const char* name) { return name != nullptr && name[0] != '\0'; }

    std::map<std::string, std::vector<ISignal*>> signals_;
};

}  // namespace Foundation
