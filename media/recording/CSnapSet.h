#pragma once
// The page's choice of where live snapshots come from: "SetSnapSource" fires the component signal of
// that name with the text ("LocalSanp" local grabs, "DevSanp" device snapshots).
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "media/core/HostBindings.h"

class CSnapSet {
  public:
    explicit CSnapSet(const ComponentContext* context);
    CSnapSet(const CSnapSet&) = delete;
    CSnapSet& operator=(const CSnapSet&) = delete;
    ~CSnapSet();

    bool SetSnapSource(const char* source);

  private:
    ComponentContext context_{};
    Foundation::CSignal1<const char*> snapSource_;
    Avcore::HostBindings bindings_{context_};
};

FOUNDATION_TYPE_NAME(class, CSnapSet);
