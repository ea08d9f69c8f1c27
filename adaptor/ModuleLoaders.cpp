// What Tilebridge puts in the registrar at load time: the loaders of its objects, the adaptor first
// (the playback object finds it when the interfaces are instantiated).
#include "adaptor/CPlayback.h"
#include "adaptor/CTilebridge.h"
#include "framework/ImplObjectLoader.h"

namespace Tilebridge {

FOUNDATION_REGISTER_IMPL_OBJECT(CTilebridge);
FOUNDATION_REGISTER_IMPL_OBJECT(CPlayback);

}  // namespace Tilebridge
