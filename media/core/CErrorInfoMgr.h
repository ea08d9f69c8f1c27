#pragma once
// The last error text per service name for the whole component; the page reads it with
// "GetLastError". Component thread only.
#include <map>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CErrorInfoMgr {
  public:
    explicit CErrorInfoMgr(const ComponentContext* context);
    CErrorInfoMgr(const CErrorInfoMgr&) = delete;
    CErrorInfoMgr& operator=(const CErrorInfoMgr&) = delete;

    bool SetLastError(const char* name, const char* info);
    const char* GetLastError(const char* name);
    const char* GetAllErrors();

  private:
    void OnInterfaceInstantiation();

    ComponentContext context_{};
    HostBindings bindings_{context_};
    std::map<std::string, std::string> errorTexts_;
    std::string allErrorsText_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CErrorInfoMgr);
