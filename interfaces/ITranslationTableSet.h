#pragma once
// The UI text table.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ITranslationTableSet {
    fastdelegate::FastDelegate0<> Slot0;                              // 0: no provider
    fastdelegate::FastDelegate1<const char*, const char*> Translate;  // 1: (key) -> text, or the key
    fastdelegate::FastDelegate1<const char*, bool> HasTranslation;    // 2
};
static_assert(sizeof(ITranslationTableSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ITranslationTableSet);
