#pragma once
// The class object of "Plugin": makes CPlugin controls for every client of the process and keeps
// the server alive while a client holds a lock on it.
#include <atomic>

#include "platform/com/IClassFactory.h"

namespace Pagehost {

class CExeModule;

class CPluginClassObject final : public platform::com::IClassFactory {
  public:
    explicit CPluginClassObject(CExeModule* module) : module_(module) {}

    platform::com::HRESULT QueryInterface(const platform::com::Guid& iid, void** object) override;
    // The class object lives as long as the program; its count does not end it.
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override { return --count_; }

    // Aggregation is not offered: a request with an outer object gets CLASS_E_NOAGGREGATION.
    platform::com::HRESULT CreateInstance(platform::com::IUnknown* outer, const platform::com::Guid& iid,
                                          void** object) override;
    platform::com::HRESULT LockServer(bool lock) override;

  private:
    CExeModule* module_;
    std::atomic<std::uint32_t> count_{1};
};

}  // namespace Pagehost
