#pragma once
// The one rule for every local file or folder a page names, whatever is done with it: it must lie
// inside a folder the settings list ("pageFileFolders") or be a path a file dialog returned to the
// user, compared in canonical form so that ".." and links cannot lead out; and it is never the
// install folder, the settings file or one of the system's own logs, whatever the folders say.
//
// A page method declares a local path by the type of its parameter (ReadPath, WritePath,
// FolderPath, ...): the path is checked when the page's text becomes the parameter, a refusal is
// logged with the method's name, and the method can have the path only through Path(), which is
// empty when refused. Paths inside JSON texts go through CheckLocalPath where the text is read.
#include <json/json.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/PageMethodScope.h"
#include "framework/ParamTraits.h"

namespace Foundation {

// The settings key of the folders a page may use.
inline constexpr const char* kPageFileFoldersSetting = "pageFileFolders";
// The folder used when the settings list none: made inside the user's data folder for the purpose.
inline constexpr const char* kDefaultPageFileFolder = "page-files";
// What the refusal's log line and the reference call a parameter of this kind.
inline constexpr const char* kLocalPathTypeText = "local path";

// What is done with a path; named in the refusal's log line.
enum class PathUse {
    Read,    // read, played, shown, decoded, copied from, sent to a device, registered
    Write,   // written or made: a device's bytes, a picture, a record, a report, a map, a log
    Remove,  // removed
    List,    // a folder whose entries are counted, listed or read
    Keep,    // a folder kept for later (a storage folder); checked again where it is used
    Open,    // opened on the desktop or run
};

const char* PathUseText(PathUse use);

// A page's local path after the rule: either the checked canonical path or a refusal. An empty text
// from the page is neither: Empty() tells it, and a method may then use a place of its own choosing.
class LocalPath {
  public:
    LocalPath() = default;

    // True when the page named a path and the rule permits it.
    bool Permitted() const { return permitted_; }
    explicit operator bool() const { return permitted_; }
    // True when the page gave no path at all (the empty text).
    bool Empty() const { return empty_; }
    // The canonical path ("/" separated, no trailing "/"); empty unless permitted.
    const std::string& Path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }

  private:
    friend LocalPath CheckLocalPath(std::string_view text, PathUse use);
    std::string path_;
    bool permitted_ = false;
    bool empty_ = true;
};

// The rule applied to a page's text ("\" or "/"), for the use. A refusal of a non-empty text is
// logged once, with the page method being run and the refused path.
LocalPath CheckLocalPath(std::string_view text, PathUse use);
inline LocalPath CheckLocalPath(const char* text, PathUse use) {
    return CheckLocalPath(std::string_view(text != nullptr ? text : ""), use);
}
// The rule applied to a JSON member that carries a path (a missing or non-text member is empty).
LocalPath CheckLocalPathMember(const Json::Value& object, const char* key, PathUse use);

// True when the rule permits the path (no log line): for code that only asks.
bool IsPermittedLocalPath(std::string_view path);

// A name part a page gives (a saved name, a prefix, a format) that the system puts into a file
// name: no separator, no "..", no NUL. The empty text is a plain name part.
bool IsPlainNamePart(std::string_view text);
// The same check, logged like a refused path when it fails.
bool CheckNamePart(std::string_view text);

// The path from a page in its canonical form; "" when it is empty or holds a link that points
// nowhere yet.
std::string CanonicalLocalPath(std::string_view path);

// The folders of the "pageFileFolders" setting (absolute ones only); without the setting the default
// folder inside the user's data folder, made when missing.
std::vector<std::string> PageFileFolders();

// The files and folders no page may name whatever the folders say: the install folder, the settings
// file and the system's own logs and traces, canonical.
std::vector<std::string> ForbiddenLocalPaths();

// A local path parameter of a page method, by its use: the page's text is checked as it becomes
// the argument.
template <PathUse Use>
class PagePath : public LocalPath {
  public:
    PagePath() = default;
    explicit PagePath(LocalPath checked) : LocalPath(std::move(checked)) {}
};
using ReadPath = PagePath<PathUse::Read>;
using WritePath = PagePath<PathUse::Write>;
using RemovePath = PagePath<PathUse::Remove>;
using FolderPath = PagePath<PathUse::List>;
using StorageFolder = PagePath<PathUse::Keep>;
using OpenPath = PagePath<PathUse::Open>;

// A name part parameter (see IsPlainNamePart): the page's text, and whether it is plain.
class NamePart {
  public:
    NamePart() = default;
    explicit NamePart(std::string text) : text_(std::move(text)), plain_(CheckNamePart(text_)) {}
    bool Plain() const { return plain_; }
    explicit operator bool() const { return plain_; }
    // The text; empty unless plain.
    const std::string& Text() const { return plain_ ? text_ : kEmpty; }
    const char* c_str() const { return Text().c_str(); }

  private:
    static inline const std::string kEmpty;
    std::string text_;
    bool plain_ = true;
};
// What the reference calls a name-part parameter.
inline constexpr const char* kNamePartTypeText = "name part";

namespace Detail {

// Local paths accept any text, as a text parameter does; the refusal is the method's own answer.
// The description shows the kind's name, so the reference can tell these parameters apart.
template <PathUse Use>
struct ParamTraits<PagePath<Use>> {
    static bool Accepts(const Json::Value& value) { return value.isString(); }
    static PagePath<Use> Read(const Json::Value& value) {
        return PagePath<Use>(CheckLocalPath(value.isString() ? value.asString() : std::string(), Use));
    }
    static Json::Value Default() { return Json::Value(kLocalPathTypeText); }
};

template <>
struct ParamTraits<NamePart> {
    static bool Accepts(const Json::Value& value) { return value.isString(); }
    static NamePart Read(const Json::Value& value) {
        return NamePart(value.isString() ? value.asString() : std::string());
    }
    static Json::Value Default() { return Json::Value(kNamePartTypeText); }
};

}  // namespace Detail
}  // namespace Foundation
