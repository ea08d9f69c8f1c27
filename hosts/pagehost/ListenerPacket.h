#pragma once
// One call of a page function: the function (with a reference of the packet's own) and its
// arguments, stored last argument first. Freeing the packet frees the arguments and the reference.
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/IDispatch.h"

namespace Pagehost {

// Most arguments a listener call carries.
constexpr std::size_t kMaxListenerArguments = 10;

class ListenerPacket {
  public:
    ListenerPacket(platform::com::IDispatch* function,
                   std::vector<platform::com::Variant> argumentsLastFirst);

    // Calls the function with DISPID 0 as a method, the result ignored.
    void Call();
    // The same call without a packet.
    static void CallFunction(platform::com::IDispatch* function, platform::com::DispParams& params);

  private:
    platform::com::ComPtr<platform::com::IDispatch> function_;
    platform::com::DispParams params_;
};

}  // namespace Pagehost
