#pragma once
// HTTP Digest computation.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IEncryptionAlgorithmSet {
    // 0: (user, password, uri, realm, nonce, cnonce)
    fastdelegate::FastDelegate6<const char*, const char*, const char*, const char*, const char*, const char*,
                                const char*>
        calcDigestResponse;
};
static_assert(sizeof(IEncryptionAlgorithmSet) == 1 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IEncryptionAlgorithmSet);
