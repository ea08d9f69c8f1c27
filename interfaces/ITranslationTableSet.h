#pragma once
// The UI text table.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ITranslationTableSet {
    // 0: no provider
    fastdelegate::FastDelegate0<> Slot0;
    // 1: (key) -> text, or the key
    fastdelegate::FastDelegate1<const char*, const char*> Translate;
    // 2
    fastdelegate::FastDelegate1<const char*, bool> HasTranslation;
};
static_assert(sizeof(ITranslationTableSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ITranslationTableSet);
