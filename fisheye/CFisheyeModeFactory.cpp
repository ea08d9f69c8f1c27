/*
 * Keeps a map from mode name to creator function; Create calls the one registered.
 */
#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

CFisheyeModeFactory& CFisheyeModeFactory::Instance() {
    // Built on first use, so registrations that run during static initialisation find it
    // constructed.
    static CFisheyeModeFactory factory;
    return factory;
}

bool CFisheyeModeFactory::Register(const std::string& name, Creator creator) {
    creators_.erase(name);
    return creators_.emplace(name, creator).second;
}

CFisheyeMode* CFisheyeModeFactory::Create(const std::string& name, CFisheye* owner, const int* nodeIndex) const {
    const auto found = creators_.find(name);
    return found == creators_.end() ? nullptr : found->second(owner, nodeIndex);
}

}  // namespace Fisheye
