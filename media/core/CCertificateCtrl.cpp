#include "media/core/CCertificateCtrl.h"

#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "media/core/utils/Base64.h"
#include "platform/FileUtf8.h"
#include "platform/WholeFile.h"

namespace Avcore {

namespace {

bool IsBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// True when the whole text is base64: letters of the alphabet only, "=" only as the last one or two
// characters of a text whose length is a multiple of four, and no length that leaves a lone letter.
bool IsWholeBase64(std::string_view text) {
    std::size_t letters = text.size();
    while (letters > 0 && text.size() - letters < 2 && text[letters - 1] == '=') {
        --letters;
    }
    for (std::size_t i = 0; i < letters; ++i) {
        if (!IsBase64Letter(text[i])) {
            return false;
        }
    }
    const bool padded = letters != text.size();
    return letters % 4 != 1 && (!padded || text.size() % 4 == 0);
}

// The modes that write or append; a read mode would open the file and write nothing.
bool IsWriteMode(const char* mode) {
    static const char* const kWriteModes[] = {"w", "wb", "w+", "wb+", "w+b", "a", "ab", "a+", "ab+", "a+b"};
    for (const char* known : kWriteModes) {
        if (std::strcmp(mode, known) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

CCertificateCtrl::CCertificateCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CCertificateCtrl::OnImplComLoaded));
    // Page method "ReadBase64Data": the file path (a certificate) as Base64, when it lies inside a folder a page may use and is no longer than nmaxlen bytes (or the limit set before); "" otherwise.
    bindings_.RegisterMethod(
        "ReadBase64Data", 0,
        Foundation::MakeComMethod(this, &CCertificateCtrl::ReadBase64Data, "path", "nmaxlen"));
    // Page method "ReadBase64DataEx": the whole file path as Base64; "" when it lies outside the folders a page may use or cannot be read.
    bindings_.RegisterMethod("ReadBase64DataEx", 0,
                             Foundation::MakeComMethod(this, &CCertificateCtrl::ReadBase64DataEx, "path"));
    // Page method "WriteBase64Data": decodes the Base64 text data into the file path (a write or append mode as for fopen: w, wb, w+, wb+, w+b, a, ab, a+, ab+, a+b; "wb" when empty) inside a folder a page may use; true when every decoded byte was written, false (the file untouched) for empty, too long or undecodable data, another mode, a path outside those folders or a file that cannot be opened.
    bindings_.RegisterMethod(
        "WriteBase64Data", 0,
        Foundation::MakeComMethod(this, &CCertificateCtrl::WriteBase64Data, "path", "data", "mode"));
}

void CCertificateCtrl::OnImplComLoaded() {
    fileSystem_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
}

const char* CCertificateCtrl::ReadBase64Data(const Foundation::ReadPath& path, int nmaxlen) {
    if (!path || path.Path().size() > kMaxPath) {
        return "";
    }
    result_.clear();
    if (nmaxlen > 0) {
        sizeLimit_ = nmaxlen;
    }
    return ReadLimited(path, true);
}

const char* CCertificateCtrl::ReadBase64DataEx(const Foundation::ReadPath& path) {
    if (!path || path.Path().size() > kMaxPath) {
        return "";
    }
    result_.clear();
    return ReadLimited(path, false);
}

const char* CCertificateCtrl::ReadLimited(const Foundation::ReadPath& path, bool limited) {
    FILE* file = OpenFileUtf8("rb", path.c_str());
    if (file == nullptr) {
        return "";
    }
    const int64_t measured = GetFileLength(file);
    // The text of a file past 2 GiB would not fit the page's answer either.
    if (measured <= 0 || measured > INT_MAX || (limited && measured > sizeLimit_)) {
        std::fclose(file);
        return "";
    }
    const int length = static_cast<int>(measured);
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

bool CCertificateCtrl::WriteBase64Data(const Foundation::WritePath& path, const char* data, const char* mode) {
    if (!path || data == nullptr || data[0] == '\0' ||
        path.Path().size() > kMaxPath || (mode != nullptr && std::strlen(mode) > kMaxMode) ||
        std::strlen(data) > kMaxData) {
        return false;
    }
    const char* openMode = mode == nullptr || mode[0] == '\0' ? "wb" : mode;
    if (!IsWriteMode(openMode)) {
        return false;
    }
    // Text that is not base64 throughout would write some other bytes than the page meant.
    if (!IsWholeBase64(data)) {
        return false;
    }
    std::vector<unsigned char> bytes((std::strlen(data) + 3) / 4 * 3 + 1, 0);
    const int decoded = Base64Decode(data, bytes.data());
    // Nothing to write: opening with "w" would only empty the file.
    if (decoded <= 0) {
        return false;
    }
    // Whole or not at all: the file is replaced (or appended to) only once every byte and the close went
    // well.
    platform::WholeFile whole(path.Path());
    if (!whole.StartFromTargetFor(openMode)) {
        return false;
    }
    FILE* file = OpenFileUtf8(openMode, whole.TemporaryPath().c_str());
    if (file == nullptr) {
        return whole.CommitWritten(false);
    }
    const int written = WriteFileBytes(file, bytes.data(), decoded);
    const bool closed = std::fclose(file) == 0;
    return whole.CommitWritten(written == decoded && closed);
}

}  // namespace Avcore
