#pragma once
// A class object: makes the objects of one class and can keep its server alive.
#include "platform/com/IUnknown.h"

namespace platform::com {

// {00000001-0000-0000-C000-000000000046}
inline constexpr Guid IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IClassFactory : public IUnknown {
  public:
    // `outer` is the controlling object of an aggregate, or null.
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

  protected:
    ~IClassFactory() = default;
};

}  // namespace platform::com
