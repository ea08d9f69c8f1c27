#pragma once
// Base64 access of the page to local files: certificates and other small files it cannot read
// itself. Component thread only.
#include <string>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CCertificateCtrl {
  public:
    static constexpr int kDefaultSizeLimit = 307200;
    static constexpr std::size_t kMaxPath = 260;
    static constexpr std::size_t kMaxMode = 4;
    static constexpr std::size_t kMaxData = 10485760;

    explicit CCertificateCtrl(const ComponentContext* context);
    CCertificateCtrl(const CCertificateCtrl&) = delete;
    CCertificateCtrl& operator=(const CCertificateCtrl&) = delete;

    const char* ReadBase64Data(const Foundation::ReadPath& path, int nmaxlen);
    const char* ReadBase64DataEx(const Foundation::ReadPath& path);
    bool WriteBase64Data(const Foundation::WritePath& path, const char* data, const char* mode);

  private:
    void OnImplComLoaded();
    const char* ReadLimited(const Foundation::ReadPath& path, bool limited);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> fileSystem_;
    int sizeLimit_ = kDefaultSizeLimit;
    std::string result_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CCertificateCtrl);
