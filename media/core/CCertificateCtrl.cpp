#include "media/core/CCertificateCtrl.h"

#include <cstring>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/utils/Base64.h"
#include "media/core/utils/FileUtf8.h"

namespace Avcore {

namespace {

// Characters of the base64 alphabet before the first one outside it.
std::size_t ValidBase64Length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') {
        const char c = text[n];
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/' || c == '=';
        if (!valid) {
            break;
        }
        ++n;
    }
    return n;
}

}  // namespace

CCertificateCtrl::CCertificateCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CCertificateCtrl::OnImplComLoaded));
    // Page method "ReadBase64Data": the file path (a certificate) as Base64, when it is no longer than nmaxlen bytes (or the limit set before); "" otherwise.
    bindings_.RegisterMethod(
        "ReadBase64Data", 0,
        Foundation::MakeComMethod(this, &CCertificateCtrl::ReadBase64Data, "path", "nmaxlen"));
    // Page method "ReadBase64DataEx": the whole file path as Base64; "" when it cannot be read.
    bindings_.RegisterMethod("ReadBase64DataEx", 0,
                             Foundation::MakeComMethod(this, &CCertificateCtrl::ReadBase64DataEx, "path"));
    // Page method "WriteBase64Data": decodes the Base64 text data into the file path (mode as for fopen, "wb" when empty); false for empty or too long values or a file that cannot be opened.
    bindings_.RegisterMethod(
        "WriteBase64Data", 0,
        Foundation::MakeComMethod(this, &CCertificateCtrl::WriteBase64Data, "path", "data", "mode"));
}

void CCertificateCtrl::OnImplComLoaded() {
    fileSystem_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
}

const char* CCertificateCtrl::ReadBase64Data(const char* path, int nmaxlen) {
    if (path == nullptr || path[0] == '\0' || std::strlen(path) > kMaxPath) {
        return "";
    }
    result_.clear();
    if (nmaxlen > 0) {
        sizeLimit_ = nmaxlen;
    }
    return ReadLimited(path, true);
}

const char* CCertificateCtrl::ReadBase64DataEx(const char* path) {
    if (path == nullptr || path[0] == '\0' || std::strlen(path) > kMaxPath) {
        return "";
    }
    result_.clear();
    return ReadLimited(path, false);
}

const char* CCertificateCtrl::ReadLimited(const char* path, bool limited) {
    FILE* file = OpenFileUtf8("rb", path);
    if (file == nullptr) {
        return "";
    }
    const int length = GetFileLength(file);
    if (length <= 0 || (limited && length > sizeLimit_)) {
        std::fclose(file);
        return "";
    }
    std::vector<unsigned char> content(static_cast<std::size_t>(length) + 1, 0);
    const int read = ReadFileBytes(file, content.data(), length);
    std::fclose(file);
    if (read <= 0) {
        return "";
    }
    std::vector<char> text(static_cast<std::size_t>(read + 2) / 3 * 4 + 1, 0);
    Base64Encode(content.data(), text.data(), read);
    result_ = text.data();
    return result_.c_str();
}

bool CCertificateCtrl::WriteBase64Data(const char* path, const char* data, const char* mode) {
    if (path == nullptr || data == nullptr || path[0] == '\0' || data[0] == '\0' ||
        std::strlen(path) > kMaxPath || (mode != nullptr && std::strlen(mode) > kMaxMode) ||
        std::strlen(data) > kMaxData) {
        return false;
    }
    const std::size_t valid = ValidBase64Length(data);
    std::vector<unsigned char> bytes((valid + 3) / 4 * 3 + 1, 0);
    const int decoded = Base64Decode(data, bytes.data());
    FILE* file = OpenFileUtf8(mode == nullptr || mode[0] == '\0' ? "wb" : mode, path);
    if (file == nullptr) {
        return false;
    }
    if (decoded > 0) {
        WriteFileBytes(file, bytes.data(), decoded);
    }
    std::fclose(file);
    return true;
}

}  // namespace Avcore
