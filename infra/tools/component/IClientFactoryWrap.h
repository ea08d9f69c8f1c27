#pragma once
// Wraps a registered client factory: every client it makes is given its internal record, marked in
// use and entered in the shared instance list; remote clients already listed are shared.
#include "infra/tools/component/IClient.h"
#include "infra/tools/component/IFactoryUnknown.h"

namespace General::Component {

class IClientFactoryWrap : public IClient::IFactory, public IFactoryUnknown {
  public:
    // The factory must be a client factory.
    explicit IClientFactoryWrap(IFactoryUnknown* factory);
    ~IClientFactoryWrap() override = default;

    const char* name() override;
    IClient* create(const ServerInfo& server) override;
    IClient* createAndMake(const ServerInfo& server);

  private:
    IClient* make(const ServerInfo& server, bool madeByCreate);

    IClient::IFactory* m_original;
};

}  // namespace General::Component
