#pragma once
// The loader that a component registers for each of its service classes: it builds one object with
// the host's context, holds it in a CSharedPtr inside an Any and registers it under ("", the class's
// type-name key). The registry keeps its own copy; with no register slot the object goes at once.
//
//   FOUNDATION_TYPE_NAME(class, Avcore::CDeviceMgr);
//   FOUNDATION_REGISTER_IMPL_OBJECT(Avcore::CDeviceMgr);
//   FOUNDATION_REGISTER_IMPL_OBJECT_LOGGED(Avcore::CDeviceMgr, "Avcore", "CreateSvrObject",
//                                          "Avcore::CreateSvrObject");
#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/LogWriter.h"
#include "framework/ModuleRegistrar.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"

namespace Foundation {

template <class T>
void LoadImplObject(const ComponentContext* context, const char* /*objectName*/) {
    CSharedPtr<T> object(new T(context));
    Any holder(object);
    RegisterImplObject(context, TypeNameKey<T>(), &holder);
}

// Adds the loader of T to this library's registrar; the answer of AddLoader.
template <class T>
bool RegisterImplObjectLoader() {
    return ModuleRegistrar::Instance().AddLoader(&LoadImplObject<T>);
}

}  // namespace Foundation

#define FOUNDATION_PP_CAT2(a, b) a##b
#define FOUNDATION_PP_CAT(a, b) FOUNDATION_PP_CAT2(a, b)

// At namespace scope of the class's source file; runs at library load.
#define FOUNDATION_REGISTER_IMPL_OBJECT(Class)                                           \
    [[maybe_unused]] static const bool FOUNDATION_PP_CAT(kImplObjectLoader_, __LINE__) = \
        ::Foundation::RegisterImplObjectLoader<Class>()

// As above, followed by an init callback added only when the loader was newly accepted.
#define FOUNDATION_REGISTER_IMPL_OBJECT_WITH_INIT(Class, initCallback)                   \
    [[maybe_unused]] static const bool FOUNDATION_PP_CAT(kImplObjectLoader_, __LINE__) = \
        ::Foundation::RegisterImplObjectLoader<Class>() &&                               \
        ::ModuleRegistrar::Instance().AddInitCallback(initCallback)

// As FOUNDATION_REGISTER_IMPL_OBJECT, with a level-1 log line (module, text, this file and line,
// function) written before each object is built.
#define FOUNDATION_REGISTER_IMPL_OBJECT_LOGGED(Class, module, text, function)                       \
    static void FOUNDATION_PP_CAT(LoadImplObjectLogged_, __LINE__)(const ComponentContext* context, \
                                                                   const char* objectName) {        \
        ::Foundation::WriteLogLevel1(module, text, __FILE__, __LINE__, function);                   \
        ::Foundation::LoadImplObject<Class>(context, objectName);                                   \
    }                                                                                               \
    [[maybe_unused]] static const bool FOUNDATION_PP_CAT(kImplObjectLoader_, __LINE__) =            \
        ::ModuleRegistrar::Instance().AddLoader(&FOUNDATION_PP_CAT(LoadImplObjectLogged_, __LINE__))
