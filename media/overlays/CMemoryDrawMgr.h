#pragma once
// Memory drawing for every window: publishes IMemoryDrawMgrSet and keeps one CMemoryDraw per window,
// made by the window's first drawing and kept until the exit signal.
#include <map>
#include <memory>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "interfaces/IMemoryDrawMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CMutex.h"
#include "media/overlays/CMemoryDraw.h"

namespace Avcore {

class CMemoryDrawMgr {
  public:
    explicit CMemoryDrawMgr(const ComponentContext* context);
    CMemoryDrawMgr(const CMemoryDrawMgr&) = delete;
    CMemoryDrawMgr& operator=(const CMemoryDrawMgr&) = delete;
    ~CMemoryDrawMgr();

    int AddMemoryDraw(int nodeIndex, Partsdeck::IMemoryDrawMgrSet::DrawFunction draw);
    bool RemoveMemoryDraw(int nodeIndex, int id);
    bool UpdateMemoryDraw(int nodeIndex, int id, const Foundation::Any* data);

    CMemoryDraw* WindowOf(int nodeIndex);

  private:
    void OnInterfaceInstantiation();
    void OnCommonComExit();

    ComponentContext context_{};
    std::map<int, std::unique_ptr<CMemoryDraw>> windows_;
    Foundation::CMutex mutex_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMemoryDrawMgr);
