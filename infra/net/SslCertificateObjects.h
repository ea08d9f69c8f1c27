#pragma once
// Certificate objects a TLS stream or listener may be given instead of files: its certificate
// and key, chain certificates and trusted CA certificates. Owned by the holder.
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace General {
namespace NetFramework {

struct SslCertificateObjects {
    X509* certificate = nullptr;
    EVP_PKEY* privateKey = nullptr;
    STACK_OF(X509) * chain = nullptr;
    STACK_OF(X509) * caCertificates = nullptr;

    void release() {
        X509_free(certificate);
        EVP_PKEY_free(privateKey);
        sk_X509_pop_free(chain, X509_free);
        sk_X509_pop_free(caCertificates, X509_free);
        *this = SslCertificateObjects();
    }
};

}  // namespace NetFramework
}  // namespace General
