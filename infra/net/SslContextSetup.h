#pragma once
// Steps the TLS stream and the TLS listener share when they set up a context or send: trusting CA
// certificates, adding chain certificates, loading the certificate and key files of a folder, and
// checking a send's arguments. The caller passes itself and its qualified name for the log lines.
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <string>

#include "infra/net/NetErrorText.h"
#include "infra/net/NetLog.h"

namespace General {
namespace NetFramework {

int sslPasswordCallback(char* buffer, int size, int rwflag, void* userdata);

// The two files a certificate folder holds: "cacert.pem" (certificate chain) and "privkey.pem".
struct SslFolderFiles {
    char certificate[128];
    char key[128];

    explicit SslFolderFiles(const std::string& folder) {
        std::snprintf(certificate, sizeof(certificate), "%s/cacert.pem", folder.c_str());
        std::snprintf(key, sizeof(key), "%s/privkey.pem", folder.c_str());
    }
};

inline void sslTrustCertificates(SSL_CTX* ctx, STACK_OF(X509) * certificates, int verifyMode) {
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (int i = 0; certificates && i < sk_X509_num(certificates); ++i) {
        X509_STORE_add_cert(store, sk_X509_value(certificates, i));
    }
    SSL_CTX_set_verify(ctx, verifyMode, nullptr);
}

inline void sslAddChain(SSL_CTX* ctx, STACK_OF(X509) * chain) {
    for (int i = 0; chain && i < sk_X509_num(chain); ++i) {
        SSL_CTX_add1_chain_cert(ctx, sk_X509_value(chain, i));
    }
}

// The password must outlive the context: the context keeps a pointer to it for later key loads.
inline SSL_CTX* sslUseFolderFiles(SSL_CTX* ctx, const SslFolderFiles& files, std::string& password,
                                  const void* owner, const char* function) {
    if (SSL_CTX_use_certificate_chain_file(ctx, files.certificate) != 1) {
        NET_LOG(2, "this:%p %s : SSL_CTX_use_certificate_chain_file failed, error: %s\n", owner, function,
                getSslErrString().c_str());
        return nullptr;
    }
    if (!password.empty()) {
        SSL_CTX_set_default_passwd_cb(ctx, &sslPasswordCallback);
        SSL_CTX_set_default_passwd_cb_userdata(ctx, &password);
    }
    if (SSL_CTX_use_PrivateKey_file(ctx, files.key, SSL_FILETYPE_PEM) != 1) {
        NET_LOG(2, "this:%p %s : SSL_CTX_use_PrivateKey_file failed, error: %s\n", owner, function,
                getSslErrString().c_str());
        return nullptr;
    }
    if (SSL_CTX_check_private_key(ctx) != 1) {
        NET_LOG(2, "this:%p %s : SSL_CTX_check_private_key failed, error: %s\n", owner, function,
                getSslErrString().c_str());
        return nullptr;
    }
    return ctx;
}

// A send needs data, a length and a connection; logs which one is missing.
inline bool sslSendArgumentsValid(const void* owner, const char* function, const char* data, unsigned len,
                                  const SSL* ssl, int fd) {
    if (data == nullptr || len == 0) {
        NET_LOG(2, "this:%p %s : send failed! buf[%p], len[%d], fd[%d]\n", owner, function,
                static_cast<const void*>(data), static_cast<int>(len), fd);
        return false;
    }
    if (ssl == nullptr) {
        NET_LOG(3, "this:%p %s : Send failed!, m_ssl:%p, fd:%d\n", owner, function,
                static_cast<const void*>(ssl), fd);
        return false;
    }
    return true;
}

}  // namespace NetFramework
}  // namespace General
