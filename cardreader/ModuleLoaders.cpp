// What Badgereader puts in its registrar at load time: one loader, which makes the component object
// for each plugin. Finders, the manager and the operator register their creators as the library loads.
#include "cardreader/Badgereader.h"
#include "framework/ImplObjectLoader.h"

namespace CardIssuer {

FOUNDATION_REGISTER_IMPL_OBJECT(Badgereader);

}  // namespace CardIssuer
