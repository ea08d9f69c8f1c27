/*
 * Holds a page function together with its arguments until Call invokes it, so that the call can be
 * made later than it was requested.
 */
#include "hosts/pagehost/ListenerPacket.h"

namespace Pagehost {

ListenerPacket::ListenerPacket(platform::com::IDispatch* function,
                               std::vector<platform::com::Variant> argumentsLastFirst)
    : function_(platform::com::ComPtr<platform::com::IDispatch>::Share(function)) {
    params_.args = std::move(argumentsLastFirst);
}

void ListenerPacket::Call() {
    CallFunction(function_.Get(), params_);
}

void ListenerPacket::CallFunction(platform::com::IDispatch* function, platform::com::DispParams& params) {
    if (function == nullptr) {
        return;
    }
    // The Invoke result is dropped, so a failing page function goes unnoticed by the caller.
    function->Invoke(platform::com::DISPID_VALUE, platform::com::kNullGuid,
                     platform::com::LOCALE_SYSTEM_DEFAULT, platform::com::DISPATCH_METHOD, params, nullptr);
}

}  // namespace Pagehost
