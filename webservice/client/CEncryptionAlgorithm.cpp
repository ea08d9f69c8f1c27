/*
 * Offers the digest calculation for HTTP authentication to other components. A static initializer
 * registers a loader, which creates the object and hands it to the host's registry. The object
 * then waits for the host's instantiation signal before it puts its own method into the shared
 * interface set, and its destructor takes that method out again.
 */
#include "webservice/client/CEncryptionAlgorithm.h"

#include <cstring>

#include "framework/Any.h"
#include "framework/ComponentHelpers.h"
#include "framework/ModuleRegistrar.h"
#include "webservice/client/DigestAuth.h"

namespace HttpServer {
namespace {

const char* Text(const char* text) {
    return text != nullptr ? text : "";
}

// Registered under its own object name, unlike the loaders that register under "".
void LoadEncryptionAlgorithm(const ComponentContext* context, const char* /*objectName*/) {
    // Without a register function the object could not be published, so none is created.
    if (context == nullptr || context->RegisterInterface.empty()) {
        return;
    }
    Foundation::CSharedPtr<CEncryptionAlgorithm> object(new CEncryptionAlgorithm(context));
    Foundation::Any holder(object);
    context->RegisterInterface(CEncryptionAlgorithm::kObjectName,
                               Foundation::TypeNameKey<CEncryptionAlgorithm>(), &holder);
}

}  // namespace

CEncryptionAlgorithm::CEncryptionAlgorithm(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(
        &context_, "InterfaceInstantiationSignal",
        fastdelegate::MakeDelegate(this, &CEncryptionAlgorithm::OnInterfaceInstantiation));
}

CEncryptionAlgorithm::~CEncryptionAlgorithm() {
    // set_ is null when the signal never came or the set was not found. Otherwise its delegate
    // points at this object and must be cleared before the object goes.
    if (set_) {
        set_->calcDigestResponse.clear();
    }
}

void CEncryptionAlgorithm::OnInterfaceInstantiation() {
    set_ = Foundation::QueryInterfaceSetOf<Partsdeck::IEncryptionAlgorithmSet>(&context_, "");
    if (!set_) {
        return;
    }
    set_->calcDigestResponse = fastdelegate::MakeDelegate(this, &CEncryptionAlgorithm::calcDigestResponse);
}

const char* CEncryptionAlgorithm::calcDigestResponse(const char* user, const char* password, const char* uri,
                                                     const char* realm, const char* nonce,
                                                     const char* cnonce) {
    const std::string response =
        DigestResponse("GET", Text(user), Text(password), Text(uri), Text(realm), Text(nonce), Text(cnonce));
    std::lock_guard<std::mutex> lock(resultMutex_);
    std::memcpy(result_, response.c_str(), sizeof(result_));
    // The pointer refers to result_, so a later call overwrites the text; a caller that needs it
    // longer must copy it.
    return result_;
}

}  // namespace HttpServer

// The variable is never read; it exists so that its initializer adds the loader during static
// initialization.
[[maybe_unused]] static const bool kEncryptionAlgorithmLoader =
    ModuleRegistrar::Instance().AddLoader(&HttpServer::LoadEncryptionAlgorithm);
