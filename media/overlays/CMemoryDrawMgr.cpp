/*
 * Routes the published drawing calls to the CMemoryDraw of the window they name. The calls are
 * bound when the instantiation signal arrives, and from then on each one looks up its window under
 * mutex_. Identifiers are numbered per window, so one means something only together with its node
 * index.
 */
#include "media/overlays/CMemoryDrawMgr.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

namespace {

class Locked {
  public:
    explicit Locked(Foundation::CMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~Locked() { mutex_.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    Foundation::CMutex& mutex_;
};

}  // namespace

CMemoryDrawMgr::CMemoryDrawMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CMemoryDrawMgr::OnInterfaceInstantiation));
    bindings_.Connect("commonComExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CMemoryDrawMgr::OnCommonComExit));
}

// The bindings go first, so that no signal reaches the object while its windows are being
// destroyed.
CMemoryDrawMgr::~CMemoryDrawMgr() {
    bindings_.Release();
    OnCommonComExit();
}

void CMemoryDrawMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IMemoryDrawMgrSet>(&context_, "");
    if (!set) {
        return;
    }
    set->AddMemoryDraw.bind(this, &CMemoryDrawMgr::AddMemoryDraw);
    set->RemoveMemoryDraw.bind(this, &CMemoryDrawMgr::RemoveMemoryDraw);
    set->UpdateMemoryDraw.bind(this, &CMemoryDrawMgr::UpdateMemoryDraw);
}

void CMemoryDrawMgr::OnCommonComExit() {
    Locked lock(mutex_);
    // Destroying a CMemoryDraw waits for its worker, so this lasts until running passes have
    // ended.
    windows_.clear();
}

// The pointer is borrowed: the lock ends on return, and the object lives only until the map is
// cleared.
CMemoryDraw* CMemoryDrawMgr::WindowOf(int nodeIndex) {
    Locked lock(mutex_);
    auto found = windows_.find(nodeIndex);
    return found == windows_.end() ? nullptr : found->second.get();
}

int CMemoryDrawMgr::AddMemoryDraw(int nodeIndex, Partsdeck::IMemoryDrawMgrSet::DrawFunction draw) {
    Locked lock(mutex_);
    std::unique_ptr<CMemoryDraw>& window = windows_[nodeIndex];
    if (!window) {
        window = std::make_unique<CMemoryDraw>(&context_, nodeIndex);
    }
    // The drawing enters the table before the worker can start. Adding wakes nobody; the first
    // UpdateMemoryDraw asks for the pass.
    const int id = window->Add(draw);
    window->enable(true);
    return id;
}

bool CMemoryDrawMgr::RemoveMemoryDraw(int nodeIndex, int id) {
    Locked lock(mutex_);
    auto found = windows_.find(nodeIndex);
    bool empty = false;
    if (found == windows_.end() || !found->second->Remove(id, empty)) {
        return false;
    }
    if (empty) {
        // Only disabled, not erased, so numbering goes on: after drawing 1 is removed, the
        // window's next one is 2.
        found->second->enable(false);
    }
    return true;
}

bool CMemoryDrawMgr::UpdateMemoryDraw(int nodeIndex, int id, const Foundation::Any* data) {
    Locked lock(mutex_);
    auto found = windows_.find(nodeIndex);
    return found != windows_.end() && found->second->Update(id, data);
}

}  // namespace Avcore
