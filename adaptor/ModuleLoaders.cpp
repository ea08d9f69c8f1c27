// What Tilebridge puts in the registrar at load time: the loader of its adaptor object.
#include "adaptor/CTilebridge.h"
#include "framework/ImplObjectLoader.h"

namespace Tilebridge {

FOUNDATION_REGISTER_IMPL_OBJECT(CTilebridge);

}  // namespace Tilebridge
