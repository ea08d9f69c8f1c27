#pragma once
// A reference-counted component object. Its record carries the count, the in-use flag and the class
// name under which the process-wide live-object table counts it.
#include <atomic>
#include <string>

#include "infra/base/CAtomicCount.h"
#include "infra/base/CMutex.h"

namespace General::Component {

struct ObjectRecord {
    Infra::CAtomicCount refCount{1};
    std::atomic<bool> inUse{false};
    // Set once the class name has been written into the record and the live-object table.
    std::atomic<bool> classRecorded{false};
    std::string className;
    Infra::CMutex mutex;
};

class IUnknown {
  public:
    IUnknown();
    virtual ~IUnknown();
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    virtual void destroy() { delete this; }
    // Interface navigation for components; the library itself never calls it.
    virtual IUnknown* getInterface(const char* /*iid*/) { return nullptr; }
    // Each returns the new count; release destroys the object at zero.
    virtual int addRef();
    virtual int release();

    // Sets the in-use flag and returns its previous value; the first time, the run-time class name
    // is recorded and the object moves in the live-object table from "" to that name.
    bool markUsing();

    // Objects alive under a class name ("" for those never marked in use).
    static int liveObjectCount(const std::string& className);

    ObjectRecord* m_object;
};

}  // namespace General::Component
