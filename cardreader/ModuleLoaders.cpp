// What Badgereader puts in its registrar at load time: one loader, CreateBadgereader, which makes the
// component object for each plugin, and no init or clear callbacks. The finders, the manager and the
// operator register their creators as the library loads.
#include "cardreader/Badgereader.h"
#include "framework/ImplObjectLoader.h"
#include "framework/ModuleRegistrar.h"

namespace CardIssuer {

namespace {

// Registers a new Badgereader under ("", its type name); the object name is not used.
void CreateBadgereader(const ComponentContext* context, const char* name) {
    Foundation::LoadImplObject<Badgereader>(context, name);
}

[[maybe_unused]] const bool kRegistered = ModuleRegistrar::Instance().AddLoader(&CreateBadgereader);

}  // namespace

}  // namespace CardIssuer
