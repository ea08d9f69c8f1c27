#pragma once
// The process's table of registered class objects: what a local server offers to its clients.
// Clients in this process create objects through it as they would through the system's activation.
// Any thread may use it; class objects are called outside the table's lock.
#include <cstdint>

#include "platform/com/IClassFactory.h"

namespace platform::com {

enum class ClassUse {
    // The registration serves one creation, then is hidden.
    SingleUse,
    // One class object serves every client.
    MultipleUse,
};

class ClassObjects {
  public:
    // Holds a reference on the class object until revoked; E_INVALIDARG for a null object or cookie.
    // A class registered twice is served by the newer registration.
    static HRESULT Register(const Guid& clsid, IClassFactory* object, ClassUse use, std::uint32_t* cookie);
    // CO_E_OBJNOTREG for a cookie that is not registered.
    static HRESULT Revoke(std::uint32_t cookie);
    // The class object of a registered class; REGDB_E_CLASSNOTREG when none serves it.
    static HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** object);
    // The class object's CreateInstance for the class.
    static HRESULT CreateInstance(const Guid& clsid, IUnknown* outer, const Guid& iid, void** object);
    static bool IsRegistered(const Guid& clsid);
    // Tests: revokes everything.
    static void ResetForTests();
};

}  // namespace platform::com
