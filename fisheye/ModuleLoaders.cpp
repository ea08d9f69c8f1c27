// What Domeview puts in the registrar at load time: the loader of its one component object.
#include "fisheye/CFisheye.h"
#include "framework/ImplObjectLoader.h"

namespace Fisheye {
FOUNDATION_REGISTER_IMPL_OBJECT(CFisheye);
}  // namespace Fisheye
