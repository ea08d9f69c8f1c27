#include "media/core/CCertificateCtrl.h"

#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "framework/MethodRegistry.h"
#include "media/core/utils/Base64.h"
#include "platform/FileUtf8.h"
#include "platform/PathLock.h"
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
    using C = CCertificateCtrl;
    using Foundation::MakeComMethod;
    // Page method "ReadBase64Data": the file path (a certificate) as Base64, when it lies inside a folder a
    // page may use and is no longer than nmaxlen bytes (or the limit set before); answered later, once read:
    // "" otherwise.
    bindings_.RegisterMethod("ReadBase64Data", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::ReadBase64DataLater, "path", "nmaxlen", "id"));
    // Page method "ReadBase64Data" (path, nmaxlen): the same for a caller that waits (the page host, the
    // older interface).
    bindings_.RegisterMethod("ReadBase64Data", 0, MakeComMethod(this, &C::ReadBase64Data, "path", "nmaxlen"));
    // Page method "ReadBase64DataEx": the whole file path as Base64; answered later, once read: "" when it
    // lies outside the folders a page may use or cannot be read.
    bindings_.RegisterMethod("ReadBase64DataEx", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::ReadBase64DataExLater, "path", "id"));
    // Page method "ReadBase64DataEx" (path): the same for a caller that waits (the page host, the older
    // interface).
    bindings_.RegisterMethod("ReadBase64DataEx", 0, MakeComMethod(this, &C::ReadBase64DataEx, "path"));
    // Page method "WriteBase64Data": decodes the Base64 text data into the file path (a write or append mode
    // as for fopen: w, wb, w+, wb+, w+b, a, ab, a+, ab+, a+b; "wb" when empty) inside a folder a page may
    // use; answered later, once written: true when every decoded byte was written, false (the file untouched)
    // for empty, too long or undecodable data, another mode, a path outside those folders or a file that
    // cannot be opened.
    bindings_.RegisterMethod("WriteBase64Data", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::WriteBase64DataLater, "path", "data", "mode", "id"));
    // Page method "WriteBase64Data" (path, data, mode): the same for a caller that waits (the page host, the
    // older interface).
    bindings_.RegisterMethod("WriteBase64Data", 0,
                             MakeComMethod(this, &C::WriteBase64Data, "path", "data", "mode"));
}

void CCertificateCtrl::OnImplComLoaded() {
    fileSystem_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
}

CCertificateCtrl::~CCertificateCtrl() {
    alive_->store(false);
}

// The limit of this read, or -1 when it is refused before any file work: nmaxlen, when given, is kept
// for the later reads.
int CCertificateCtrl::AcceptRead(const Foundation::ReadPath& path, int nmaxlen, bool limited) {
    if (!path || path.Path().size() > kMaxPath) {
        return -1;
    }
    if (limited && nmaxlen > 0) {
        sizeLimit_ = nmaxlen;
    }
    return limited ? sizeLimit_ : INT_MAX;
}

const char* CCertificateCtrl::ReadBase64Data(const Foundation::ReadPath& path, int nmaxlen) {
    const int limit = AcceptRead(path, nmaxlen, true);
    result_ = limit < 0 ? std::string() : ReadLimited(path.Path(), limit);
    return result_.c_str();
}

const char* CCertificateCtrl::ReadBase64DataEx(const Foundation::ReadPath& path) {
    const int limit = AcceptRead(path, 0, false);
    result_ = limit < 0 ? std::string() : ReadLimited(path.Path(), limit);
    return result_.c_str();
}

void CCertificateCtrl::ReadBase64DataLater(const Foundation::ReadPath& path, int nmaxlen, int id) {
    ReadLater(path, AcceptRead(path, nmaxlen, true), id);
}

void CCertificateCtrl::ReadBase64DataExLater(const Foundation::ReadPath& path, int id) {
    ReadLater(path, AcceptRead(path, 0, false), id);
}

void CCertificateCtrl::ReadLater(const Foundation::ReadPath& path, int limit, int id) {
    if (limit < 0) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
        return;
    }
    auto run = [name = path.Path(), limit, id] {
        return Foundation::WriteMethodReply(id, ReadLimited(name, limit));
    };
    auto done = [this](std::string reply) { Foundation::SendLaterAnswerText(&context_, reply); };
    if (!PostPageWork(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
    }
}

std::string CCertificateCtrl::ReadLimited(const std::string& path, int limit) {
    platform::PathLock lock(path);
    FILE* file = OpenFileUtf8("rb", path.c_str());
    if (file == nullptr) {
        return std::string();
    }
    const int64_t measured = GetFileLength(file);
    // The text of a file past 2 GiB would not fit the page's answer either.
    if (measured <= 0 || measured > INT_MAX || measured > limit) {
        std::fclose(file);
        return std::string();
    }
    const int length = static_cast<int>(measured);
    std::vector<unsigned char> content(static_cast<std::size_t>(length) + 1, 0);
    const int read = ReadFileBytes(file, content.data(), length);
    std::fclose(file);
    if (read <= 0) {
        return std::string();
    }
    std::vector<char> text(static_cast<std::size_t>(read + 2) / 3 * 4 + 1, 0);
    Base64Encode(content.data(), text.data(), read);
    return std::string(text.data());
}

// The open mode of a write, or "" when it is refused before any file work.
std::string CCertificateCtrl::AcceptWrite(const Foundation::WritePath& path, const char* data,
                                          const char* mode) {
    if (!path || data == nullptr || data[0] == '\0' || path.Path().size() > kMaxPath ||
        (mode != nullptr && std::strlen(mode) > kMaxMode) || std::strlen(data) > kMaxData) {
        return std::string();
    }
    const char* openMode = mode == nullptr || mode[0] == '\0' ? "wb" : mode;
    // Text that is not base64 throughout would write some other bytes than the page meant.
    return IsWriteMode(openMode) && IsWholeBase64(data) ? std::string(openMode) : std::string();
}

bool CCertificateCtrl::WriteBase64Data(const Foundation::WritePath& path, const char* data,
                                       const char* mode) {
    const std::string openMode = AcceptWrite(path, data, mode);
    return !openMode.empty() && WriteDecoded(path.Path(), data, openMode);
}

void CCertificateCtrl::WriteBase64DataLater(const Foundation::WritePath& path, const char* data,
                                            const char* mode, int id) {
    const std::string openMode = AcceptWrite(path, data, mode);
    if (openMode.empty()) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    auto run = [name = path.Path(), text = std::string(data), openMode] {
        return WriteDecoded(name, text, openMode);
    };
    auto done = [this, id](bool written) { Foundation::SendLaterAnswer(&context_, id, written); };
    if (!PostPageWork(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

bool CCertificateCtrl::WriteDecoded(const std::string& path, const std::string& data,
                                    const std::string& openMode) {
    std::vector<unsigned char> bytes((data.size() + 3) / 4 * 3 + 1, 0);
    const int decoded = Base64Decode(data.c_str(), bytes.data());
    // Nothing to write: opening with "w" would only empty the file.
    if (decoded <= 0) {
        return false;
    }
    platform::PathLock lock(path);
    // Whole or not at all: the file is replaced (or appended to) only once every byte and the close went
    // well.
    platform::WholeFile whole(path);
    if (!whole.StartFromTargetFor(openMode.c_str())) {
        return false;
    }
    FILE* file = OpenFileUtf8(openMode.c_str(), whole.TemporaryPath().c_str());
    if (file == nullptr) {
        return whole.CommitWritten(false);
    }
    const int written = WriteFileBytes(file, bytes.data(), decoded);
    const bool closed = std::fclose(file) == 0;
    return whole.CommitWritten(written == decoded && closed);
}

}  // namespace Avcore
