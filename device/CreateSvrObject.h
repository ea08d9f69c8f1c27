#pragma once
// The loader of each device-client class: one object made with the host's context, held by a
// CSharedPtr inside an Any, registered under the class's object name and type-name key.
#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"

namespace Devlink {

template <class T>
bool CreateSvrObject(const ComponentContext* context, const char* objectName) {
    if (context == nullptr || context->RegisterInterface.empty()) {
        return false;
    }
    Foundation::CSharedPtr<T> object(new T(context));
    Foundation::Any holder(object);
    return context->RegisterInterface(objectName, Foundation::TypeNameKey<T>(), &holder);
}

// Loaders as the registrar lists them; the name handed to LoadImplObjects is not used.
template <class T>
void LoadUnderProtocol2(const ComponentContext* context, const char* /*name*/) {
    CreateSvrObject<T>(context, "Protocol2");
}
template <class T>
void LoadUnderEmptyName(const ComponentContext* context, const char* /*name*/) {
    CreateSvrObject<T>(context, "");
}

}  // namespace Devlink
