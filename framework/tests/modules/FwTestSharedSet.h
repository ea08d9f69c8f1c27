#pragma once
// An interface set that both test components fetch or create, to show that every library makes the
// same type-name key.
#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace FwTest {
struct ISharedSet {
    fastdelegate::FastDelegate0<int> First;
    fastdelegate::FastDelegate0<int> Second;
};
}  // namespace FwTest
FOUNDATION_TYPE_NAME(struct, FwTest::ISharedSet);
