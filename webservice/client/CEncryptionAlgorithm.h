#pragma once
// The component object behind Partsdeck::IEncryptionAlgorithmSet: the Digest response for components
// that build their device requests themselves.
#include <mutex>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IEncryptionAlgorithmSet.h"

namespace HttpServer {

class CEncryptionAlgorithm {
  public:
    // The object name this object is registered under.
    static constexpr const char* kObjectName = "Protocol3";

    explicit CEncryptionAlgorithm(const ComponentContext* context);
    ~CEncryptionAlgorithm();

    // The RFC 2617 response for a GET with qop "auth" and nonce count 00000001, as 32 lower-case
    // hexadecimal digits; the text lives in this object until the next call. Null texts count as "".
    const char* calcDigestResponse(const char* user, const char* password, const char* uri, const char* realm,
                                   const char* nonce, const char* cnonce);

  private:
    void OnInterfaceInstantiation();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IEncryptionAlgorithmSet> set_;
    std::mutex resultMutex_;
    char result_[33] = {0};
};

}  // namespace HttpServer

FOUNDATION_TYPE_NAME(class, HttpServer::CEncryptionAlgorithm);
