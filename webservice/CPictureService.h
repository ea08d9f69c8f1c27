#pragma once
// Serving one HTTP request for a picture file: the request text goes in, the complete reply (header
// and, for a 200, the file's bytes) comes out. Paths are confined: a relative path must stay below
// the root folder, an absolute one below the root or one of the system's picture folders, after
// percent-decoding and canonicalisation (symbolic links resolved).
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webservice/CFileBody.h"

namespace HttpServer {

// "+" becomes a space, "%" with two hexadecimal digits the byte of that value; anything else
// (including a "%" without two digits) is copied.
std::string UrlDecode(std::string_view text);

// The HTTP date form "%a, %d %b %Y %H:%M:%S GMT" of a time, in English.
std::string FormatHttpDate(std::time_t when);

class CPictureService {
  public:
    CPictureService();

    void SetRootPath(std::string folder) { root_ = std::move(folder); }
    void SetPictureFolders(std::vector<std::string> folders) { pictureFolders_ = std::move(folders); }
    const std::string& RootPath() const { return root_; }

    // The reply to the request text (taken up to its first zero byte, or size bytes).
    std::string Serve(std::string_view request, std::time_t now) const;

    // The same reply with the file left open behind its header: the head alone is the whole reply
    // when no file is open. The file's bytes can then go to a socket without being read here.
    struct Reply {
        std::string head;
        CFileBody file;
    };
    Reply Prepare(std::string_view request, std::time_t now) const;

    // The content type for a file extension, or nothing (the table is case-sensitive).
    std::optional<std::string> ContentType(const std::string& extension) const;

    // The file a decoded URL path names, canonical, or nothing when it is refused or missing.
    std::optional<std::string> ResolvePath(const std::string& decodedPath) const;

    // Whether a decoded URL path names, by its absolute path, a file directly in a folder served
    // for a while that lists its name among those served without an extension.
    bool IsServedBareName(const std::string& decodedPath) const;

  private:
    // A decoded URL path with its separators and forms settled: a path below the root folder
    // (the root followed directly by it), or an absolute path.
    struct RequestPath {
        bool absolute;
        std::string path;
    };
    static std::optional<RequestPath> NormalizeRequestPath(const std::string& decodedPath);
    // The canonical file path, inside the root's or a picture folder's canonical form.
    std::optional<std::string> ResolveCanonical(const RequestPath& request) const;
    // The file opened by the kernel's resolution below the folder the path names; -1 when that
    // does not find it (the canonical-form check then decides).
    int OpenBelowAFolder(const RequestPath& request) const;
    // The regular file the path names, open for reading; -1 when it is refused or missing.
    int OpenPicture(const std::string& decodedPath) const;

    static std::string ErrorReply(const std::string& status, const std::string& date);
    // The folders of the setting and those served for a while.
    std::vector<std::string> PictureFolders() const;

    std::string root_;
    std::vector<std::string> pictureFolders_;
    std::map<std::string, std::string> contentTypes_;
};

}  // namespace HttpServer
