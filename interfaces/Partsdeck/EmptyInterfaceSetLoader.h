#pragma once
// The loader that registers one empty, zero-filled instance of an interface set under each of its
// object names. The host's registry keeps its own share of every instance; the loader's share goes
// when the loader returns, so without a register slot nothing is kept.
#include <cstddef>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"

namespace Partsdeck {

// The object names a set is registered under, in registration order.
enum class ObjectNames {
    Plain,              // ""
    PlainAndProtocols,  // "", "Protocol2", "Protocol3"
    Protocols,          // "Protocol2", "Protocol3"
    PlainAndProtocol2,  // "", "Protocol2"
    Protocol2,          // "Protocol2"
};

struct ObjectNameList {
    const char* const* names;
    std::size_t count;
};

inline constexpr const char* kPlainNames[] = {""};
inline constexpr const char* kPlainAndProtocolNames[] = {"", "Protocol2", "Protocol3"};
inline constexpr const char* kProtocolNames[] = {"Protocol2", "Protocol3"};
inline constexpr const char* kPlainAndProtocol2Names[] = {"", "Protocol2"};
inline constexpr const char* kProtocol2Names[] = {"Protocol2"};

constexpr ObjectNameList ObjectNamesOf(ObjectNames which) {
    switch (which) {
        case ObjectNames::Plain:
            return {kPlainNames, 1};
        case ObjectNames::PlainAndProtocols:
            return {kPlainAndProtocolNames, 3};
        case ObjectNames::Protocols:
            return {kProtocolNames, 2};
        case ObjectNames::PlainAndProtocol2:
            return {kPlainAndProtocol2Names, 2};
        case ObjectNames::Protocol2:
            return {kProtocol2Names, 1};
    }
    return {kPlainNames, 0};
}

// Loader of the module registrar for Set; the object name the host passes is not used.
template <class Set, ObjectNames Names>
void RegisterEmptyInterfaceSet(const ComponentContext* context, const char* /*objectName*/) {
    const ObjectNameList list = ObjectNamesOf(Names);
    for (std::size_t i = 0; i < list.count; ++i) {
        Foundation::CSharedPtr<Set> instance = Foundation::MakeZeroFilledShared<Set>();
        if (!instance) {
            return;  // out of memory: nothing further is registered
        }
        Foundation::Any holder(instance);
        if (context != nullptr && !context->RegisterInterface.empty()) {
            context->RegisterInterface(list.names[i], Foundation::TypeNameKey<Set>(), &holder);
        }
    }
}

}  // namespace Partsdeck
