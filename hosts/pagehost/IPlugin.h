#pragma once
// The control's dual interface: each method can be called directly or through IDispatch::Invoke
// with the dispatch ids of the type library.
#include <string>

#include "platform/com/IDispatch.h"

namespace Pagehost {

using platform::com::DispId;
using platform::com::HRESULT;
using platform::com::VariantBool;

class IPlugin : public platform::com::IDispatch {
  public:
    enum : DispId {
        kCreatePlugin = 1,
        kPostMessage = 2,
        kAddEventListener = 3,
        kGetVersion = 4,
        kDestoryATLThread = 5,
        kConfirmSupportCapability = 6,
    };

    virtual HRESULT CreatePlugin(platform::com::IUnknown** plugin) = 0;
    virtual HRESULT PostMessage(const std::u16string& msg, VariantBool* result) = 0;
    virtual HRESULT AddEventListener(const std::u16string& eventName,
                                     platform::com::IDispatch* eventHandler) = 0;
    // Leaves *version as it was when there is no version text.
    virtual HRESULT GetVersion(std::u16string* version) = 0;
    virtual HRESULT DestoryATLThread() = 0;
    virtual HRESULT ConfirmSupportCapability(const std::u16string& capability, VariantBool* result) = 0;

  protected:
    ~IPlugin() = default;
};

}  // namespace Pagehost
