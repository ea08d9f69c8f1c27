/*
 * Defines the single loopback description, with port 0 and no credentials.
 */
#include "infra/tools/component/ComponentTypes.h"

namespace General::Component {

const ServerInfo localServerInfo{"127.0.0.1", 0, nullptr, nullptr, 0, nullptr};

}  // namespace General::Component
