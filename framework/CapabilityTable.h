#pragma once
// What the bus tells a page it supports ("ConfirmSupportCapability"): capability name to provider.
#include <map>
#include <string>

class CapabilityTable {
  public:
    CapabilityTable() : entries_{{"MethodCallExceptionCode", "Hubline"}} {}

    // True exactly for a listed capability; the provider text is never read.
    bool Supports(const char* capability) const {
        return capability != nullptr && entries_.count(capability) != 0;
    }

  private:
    std::map<std::string, std::string> entries_;
};
