#include "webservice/CPictureService.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/FileNameParts.h"
#include "platform/HexDigit.h"
#include "webservice/CServedFolders.h"

namespace HttpServer {
namespace {

// The canonical form of an existing path, symbolic links resolved; nothing when it does not exist.
std::optional<std::string> Canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder == "/") {
        return true;
    }
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

bool HasDotDotSegment(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Reads the whole body; false when the file ended early or failed.
bool ReadBody(const CFileBody& file, char* into) {
    size_t done = 0;
    while (done < file.Size()) {
        const ssize_t got = ::pread(file.Descriptor(), into + done, file.Size() - done, static_cast<off_t>(done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// Set once the kernel turns out to lack openat2: every path then takes the canonical-form check.
std::atomic<bool> g_noOpenat2{false};

// The regular file `path` names (from `dir`, resolved as `resolve` allows), open for reading;
// -1 otherwise, with errno telling why. Opened without blocking, so a fifo found there is closed
// unread like any other file that is not regular.
int OpenRegularFile(int dir, const std::string& path, uint64_t resolve) {
    if (g_noOpenat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    how.resolve = resolve;
    const int fd = static_cast<int>(::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof(how)));
    if (fd < 0) {
        if (errno == ENOSYS) {
            g_noOpenat2.store(true, std::memory_order_relaxed);
        }
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// What follows "folder/" in an absolute candidate path, when it starts so.
std::optional<std::string> RestBelow(const std::string& candidate, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.empty()) {
        return std::nullopt;
    }
    if (folder == "/") {
        return candidate.substr(1);
    }
    if (candidate.size() <= folder.size() + 1 || candidate.compare(0, folder.size(), folder) != 0 ||
        candidate[folder.size()] != '/') {
        return std::nullopt;
    }
    return candidate.substr(folder.size() + 1);
}

}  // namespace

std::string UrlDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded.push_back(' ');
            continue;
        }
        const int escaped = platform::EscapedByteAt(text, i);
        if (escaped >= 0) {
            decoded.push_back(static_cast<char>(escaped));
            i += 2;
            continue;
        }
        decoded.push_back(c);
    }
    return decoded;
}

std::string FormatHttpDate(std::time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[128];
    std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday % 7],
                  parts.tm_mday, kMonths[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

CPictureService::CPictureService()
    : contentTypes_{{"bmp", "image/bmp"},  {"gif", "image/gif"},  {"jpeg", "image/jpeg"},
                    {"jpg", "image/jpeg"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
                    {"JPG", "image/JPG"},  {"JPEG", "image/JPEG"}} {}

std::optional<std::string> CPictureService::ContentType(const std::string& extension) const {
    auto found = contentTypes_.find(extension);
    if (found == contentTypes_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<CPictureService::RequestPath> CPictureService::NormalizeRequestPath(
    const std::string& decodedPath) {
    if (decodedPath.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::string path = decodedPath;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (HasDotDotSegment(path)) {
        return std::nullopt;
    }
    // "//a.jpg", a bare file name behind "//" (the event pictures' URLs), names a file of the root.
    if (path.rfind("//", 0) == 0 && path.size() > 2 && path.find('/', 2) == std::string::npos &&
        path.find(':') == std::string::npos) {
        path.erase(0, 1);
    }
    // "/C:/dir/a.jpg" names an absolute path by the drive form; "//dir/a.jpg" is this system's form.
    const bool absolute = path.find(':') != std::string::npos || path.rfind("//", 0) == 0;
    if (!absolute) {
        return RequestPath{false, std::move(path)};
    }
    std::string candidate = path.substr(1);
    if (candidate.empty() || candidate[0] != '/') {
        return std::nullopt;
    }
    return RequestPath{true, std::move(candidate)};
}

std::optional<std::string> CPictureService::ResolvePath(const std::string& decodedPath) const {
    const auto request = NormalizeRequestPath(decodedPath);
    if (!request) {
        return std::nullopt;
    }
    return ResolveCanonical(*request);
}

std::optional<std::string> CPictureService::ResolveCanonical(const RequestPath& request) const {
    std::optional<std::string> rootCanonical;
    if (!root_.empty()) {
        rootCanonical = Canonical(root_);
    }
    if (!request.absolute) {
        if (!rootCanonical) {
            return std::nullopt;
        }
        auto file = Canonical(*rootCanonical + request.path);
        if (!file || !IsInside(*file, *rootCanonical)) {
            return std::nullopt;
        }
        return file;
    }
    auto file = Canonical(request.path);
    if (!file) {
        return std::nullopt;
    }
    if (rootCanonical && IsInside(*file, *rootCanonical)) {
        return file;
    }
    for (const std::string& folder : PictureFolders()) {
        auto folderCanonical = Canonical(folder);
        if (folderCanonical && IsInside(*file, *folderCanonical)) {
            return file;
        }
    }
    return std::nullopt;
}

// Why a file the kernel opens here is one the canonical-form check accepts, with the same file:
// - the whole path, resolved without any symbolic link and naming a folder literally before its
//   rest (no ".." can be in it), is its own canonical form up to "." and doubled "/", and so is
//   that folder's part of it;
// - the rest resolved from the folder opened by name (a folder link re-pointed takes effect at
//   once), never leaving it at any step (no absolute link, no link or ".." out of it), has the
//   folder's canonical path followed by what it resolved to below it as its canonical path.
// What neither finds (a link that leaves and comes back, a link into another folder, a missing
// file) goes to the canonical-form check, so the answer is always that check's.
int CPictureService::OpenBelowAFolder(const RequestPath& request) const {
    std::string whole;
    const std::vector<std::string> folders = PictureFolders();
    std::vector<std::pair<const std::string*, std::string>> below;  // {folder, the rest below it}
    if (!request.absolute) {
        // The root folder followed directly by the path: below the root when it starts with "/".
        if (root_.empty() || request.path.size() < 2 || request.path[0] != '/') {
            return -1;
        }
        whole = root_ + request.path;
        below.emplace_back(&root_, request.path.substr(1));
    } else {
        whole = request.path;
        if (auto rest = RestBelow(whole, root_)) {
            below.emplace_back(&root_, std::move(*rest));
        }
        for (const std::string& folder : folders) {
            if (auto rest = RestBelow(whole, folder)) {
                below.emplace_back(&folder, std::move(*rest));
            }
        }
    }
    if (below.empty()) {
        return -1;
    }
    const int fd = OpenRegularFile(AT_FDCWD, whole, RESOLVE_NO_SYMLINKS);
    if (fd >= 0 || errno != ELOOP) {
        return fd;
    }
    for (const auto& [folder, rest] : below) {
        const int dir = ::open(folder->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            continue;
        }
        const int file = OpenRegularFile(dir, rest, RESOLVE_BENEATH);
        ::close(dir);
        if (file >= 0) {
            return file;
        }
    }
    return -1;
}

int CPictureService::OpenPicture(const std::string& decodedPath) const {
    const auto request = NormalizeRequestPath(decodedPath);
    if (!request) {
        return -1;
    }
    // The kernel's check first: one lookup where the canonical forms cost a lookup per
    // component of every path involved.
    const int fd = OpenBelowAFolder(*request);
    if (fd >= 0) {
        return fd;
    }
    const auto filePath = ResolveCanonical(*request);
    struct stat info {};
    if (!filePath || stat(filePath->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return ::open(filePath->c_str(), O_RDONLY | O_CLOEXEC);
}

std::vector<std::string> CPictureService::PictureFolders() const {
    std::vector<std::string> folders = pictureFolders_;
    for (const CServedFolders::Folder& served : CServedFolders::Instance().Folders()) {
        folders.push_back(served.path);
    }
    return folders;
}

bool CPictureService::IsServedBareName(const std::string& decodedPath) const {
    const auto request = NormalizeRequestPath(decodedPath);
    if (!request || !request->absolute) {
        return false;
    }
    const size_t slash = request->path.find_last_of('/');
    const std::string name = request->path.substr(slash + 1);
    const auto folder = Canonical(request->path.substr(0, slash + 1));
    if (name.empty() || name.find('.') != std::string::npos || !folder) {
        return false;
    }
    for (const CServedFolders::Folder& served : CServedFolders::Instance().Folders()) {
        const auto servedCanonical = Canonical(served.path);
        if (servedCanonical && *servedCanonical == *folder &&
            std::find(served.bareNames.begin(), served.bareNames.end(), name) != served.bareNames.end()) {
            return true;
        }
    }
    return false;
}

std::string CPictureService::ErrorReply(const std::string& status, const std::string& date) {
    return "HTTP/1.1 " + status +
           "\r\nAccept-Ranges: byte\r\nContent-Length: 0\r\nContent-Type: text/html\r\nDate: " + date +
           "\r\n\r\n";
}

std::string CPictureService::Serve(std::string_view request, std::time_t now) const {
    Reply reply = Prepare(request, now);
    if (!reply.file.IsOpen()) {
        return std::move(reply.head);
    }
    // The header first, then the file read straight behind it: one buffer, no copy of the bytes.
    std::string whole = std::move(reply.head);
    const size_t headerLength = whole.size();
    whole.resize(headerLength + reply.file.Size());
    if (!ReadBody(reply.file, whole.data() + headerLength)) {
        return ErrorReply("404 file read failed", FormatHttpDate(now));
    }
    return whole;
}

CPictureService::Reply CPictureService::Prepare(std::string_view request, std::time_t now) const {
    const size_t zero = request.find('\0');
    if (zero != std::string_view::npos) {
        request = request.substr(0, zero);
    }
    const std::string date = FormatHttpDate(now);
    const size_t firstSpace = request.find(' ');
    const std::string_view method = request.substr(0, firstSpace);
    if (method != "GET") {
        return {ErrorReply("501 Not Implemented", date), CFileBody()};
    }
    const size_t secondSpace = request.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos) {
        return {ErrorReply("501 No Resource to Get", date), CFileBody()};
    }
    std::string path = UrlDecode(request.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    const size_t question = path.find('?');
    if (question != std::string::npos) {
        path.resize(question);
    }
    const std::string_view extension = platform::ExtensionOf(path);
    auto contentType = extension.empty() ? std::nullopt : ContentType(std::string(extension.substr(1)));
    // A splice's maps have no extension: served as bytes from its work folder, and only there.
    if (!contentType && extension.empty() && IsServedBareName(path)) {
        contentType = "application/octet-stream";
    }
    if (!contentType) {
        return {ErrorReply("501 Not Surport This Type", date), CFileBody()};
    }
    const bool keepAlive = request.find("Connection: Keep-Alive") != std::string_view::npos;

    const int fd = OpenPicture(path);
    if (fd < 0) {
        return {ErrorReply("404 Resource Not Found", date), CFileBody()};
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_size <= 0) {
        ::close(fd);
        return {ErrorReply("404 file invalid", date), CFileBody()};
    }
    CFileBody file(fd, static_cast<size_t>(opened.st_size));
    std::string head = "HTTP/1.0 200 OK\r\nDate: " + date +
                       "\r\nAccept-Ranges: byte\r\nContent-Length: " + std::to_string(file.Size()) +
                       "\r\nConnection: " + (keepAlive ? "Keep-Alive" : "close") +
                       "\r\nContent-Type: " + *contentType + "\r\n\r\n";
    return {std::move(head), std::move(file)};
}

}  // namespace HttpServer
