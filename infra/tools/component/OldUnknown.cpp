/*
 * Offers free functions over the reference count: reading or lowering it aborts on null, while
 * addRef and release answer 0. Lowering with decreaseRefCount never destroys the object, even at
 * zero.
 */
#include "infra/tools/component/OldUnknown.h"

#include "infra/base/CustomAbort.h"
#include "infra/tools/component/ClientFactory.h"
#include "infra/tools/component/IClient.h"

namespace General::Component {

int decreaseRefCount(IUnknown* object) {
    if (object == nullptr) {
        custom_abort("object", __PRETTY_FUNCTION__, __FILE_NAME__, __LINE__);
    }
    return object->m_object->refCount.decrement();
}

int getRefCount(IUnknown* object) {
    if (object == nullptr) {
        custom_abort("object", __PRETTY_FUNCTION__, __FILE_NAME__, __LINE__);
    }
    return object->m_object->refCount.value();
}

int addRef(IUnknown* object) {
    return object != nullptr ? object->addRef() : 0;
}

int release(IUnknown* object) {
    if (object == nullptr) {
        return 0;
    }
    // The run-time type decides, so a client passed as a plain IUnknown still takes the client
    // path.
    if (auto* client = dynamic_cast<IClient*>(object)) {
        return ClientFactory::releaseClientObject(client);
    }
    return object->release();
}

}  // namespace General::Component
