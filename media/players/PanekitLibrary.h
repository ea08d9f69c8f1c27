#pragma once
// The window library as the media component reaches it: every call resolves its function by name
// in the module "Panekit" through the host's resolver at the moment of the call; a missing library
// or function gives null (or does nothing).
#include "framework/ComponentContext.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore::PanekitLibrary {

template <class Function>
Function Resolve(const ComponentContext& context, const char* name) {
    if (context.ResolveFunction.empty()) {
        return nullptr;
    }
    return reinterpret_cast<Function>(context.ResolveFunction(Panekit::kModule, name));
}

inline Panekit::IMainView* CreateMainView(const ComponentContext& context, HWND host, int viewIdBase) {
    auto create = Resolve<Panekit::Fn::CreateMainView>(context, "CreateMainView");
    return create == nullptr ? nullptr : create(host, viewIdBase);
}

inline void DestroyMainView(const ComponentContext& context, Panekit::IMainView* mainView) {
    auto destroy = Resolve<Panekit::Fn::DestroyMainView>(context, "DestroyMainView");
    if (destroy != nullptr && mainView != nullptr) {
        destroy(mainView);
    }
}

inline Panekit::IView* CreateView(const ComponentContext& context, const char* kind) {
    auto create = Resolve<Panekit::Fn::CreateView>(context, "CreateView");
    return create == nullptr ? nullptr : create(kind);
}

inline Panekit::IView* CreateTransView(const ComponentContext& context) {
    auto create = Resolve<Panekit::Fn::CreateTransView>(context, "CreateTransView");
    return create == nullptr ? nullptr : create();
}

inline void DestroyView(const ComponentContext& context, Panekit::IView* view) {
    auto destroy = Resolve<Panekit::Fn::DestroyView>(context, "DestroyView");
    if (destroy != nullptr && view != nullptr) {
        destroy(view);
    }
}

inline Panekit::IButton* CreateImageButton(const ComponentContext& context) {
    auto create = Resolve<Panekit::Fn::CreateImageButton>(context, "CreateImageButton");
    return create == nullptr ? nullptr : create();
}

inline void DestroyImageButton(const ComponentContext& context, Panekit::IButton* button) {
    auto destroy = Resolve<Panekit::Fn::DestroyImageButton>(context, "DestroyImageButton");
    if (destroy != nullptr && button != nullptr) {
        destroy(button);
    }
}

}  // namespace Avcore::PanekitLibrary
