#include "media/recording/CSnapSet.h"

#include "framework/CComMethod.h"

CSnapSet::CSnapSet(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    // Page method "SetSnapSource": where the window snapshots come from: "DevSanp" the device's own pictures, "LocalSanp" the shown video; true.
    bindings_.RegisterSignal("SetSnapSource", &snapSource_);
    bindings_.RegisterMethod("SetSnapSource", 0,
                             Foundation::MakeComMethod(this, &CSnapSet::SetSnapSource, "szSnapSource"));
}

CSnapSet::~CSnapSet() {
    bindings_.Release();
}

bool CSnapSet::SetSnapSource(const char* source) {
    snapSource_.Emit(source == nullptr ? "" : source);
    return true;
}
