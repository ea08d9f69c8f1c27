#pragma once
// Base64 access of the page to local files: certificates and other small files it cannot read
// itself. The file work runs on the page's worker.
#include <string>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"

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
    ~CCertificateCtrl();

    const char* ReadBase64Data(const Foundation::ReadPath& path, int nmaxlen);
    const char* ReadBase64DataEx(const Foundation::ReadPath& path);
    bool WriteBase64Data(const Foundation::WritePath& path, const char* data, const char* mode);
    void ReadBase64DataLater(const Foundation::ReadPath& path, int nmaxlen, int id);
    void ReadBase64DataExLater(const Foundation::ReadPath& path, int id);
    void WriteBase64DataLater(const Foundation::WritePath& path, const char* data, const char* mode, int id);

  private:
    void OnImplComLoaded();
    int AcceptRead(const Foundation::ReadPath& path, int nmaxlen, bool limited);
    std::string AcceptWrite(const Foundation::WritePath& path, const char* data, const char* mode);
    void ReadLater(const Foundation::ReadPath& path, int limit, int id);
    // The file work, on the page's worker (or here, for a caller that waits) under the file's lock.
    static std::string ReadLimited(const std::string& path, int limit);
    static bool WriteDecoded(const std::string& path, const std::string& data, const std::string& openMode);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> fileSystem_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    LivenessFlag alive_ = MakeLivenessFlag();
    int sizeLimit_ = kDefaultSizeLimit;
    std::string result_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CCertificateCtrl);
