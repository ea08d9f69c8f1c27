#pragma once
// A TCP listener that accepts connections into stream objects.
#include "infra/net/CSock.h"

namespace General {
namespace NetFramework {

class CSockAcceptor : public CSock {
  public:
    static constexpr int kBacklog = 1024;

    CSockAcceptor();

    int Open(const CSockAddr* local, int v6Only = 1);
    int Accept(CSock* into, CSockAddr* remote = nullptr);
    CSock* AcceptNew(CSockAddr* remote = nullptr);
};

}  // namespace NetFramework
}  // namespace General
