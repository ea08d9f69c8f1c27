/*
 * Keeps a tree of named keys and string values in memory and stores it as JSON, each key an object
 * with "values" and "keys". Paths are key names joined by backslashes; they are resolved by Find,
 * or by FindOrCreate where missing keys should be made, and names match whatever their case. Edits
 * touch only memory until Save writes them. Update wraps a whole edit: it takes a file lock,
 * loads, runs the caller's change and saves, so that processes using it do not overwrite each
 * other's edits.
 */
#include "platform/com/Registry.h"

#include <fcntl.h>
#include <json/json.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/WholeFile.h"

namespace platform::com {

struct Registry::Key {
    // Original spelling of each name; lookups ignore case.
    std::map<std::string, std::unique_ptr<Key>> keys;
    std::map<std::string, std::string> values;

    std::unique_ptr<Key> Clone() const {
        auto copy = std::make_unique<Key>();
        copy->values = values;
        for (const auto& [name, key] : keys) {
            copy->keys[name] = key->Clone();
        }
        return copy;
    }
};

namespace {

// The deepest key level, with the root at 0. FindOrCreate and FromJson apply the same bound, so a
// tree built through paths is not refused for its depth when it is loaded again.
constexpr int kMaxDepth = 64;

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts are needed because std::tolower is undefined for negative values, which bytes
        // above 127 become where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A linear scan, because the map orders names by exact spelling: map.find("software") would miss a
// stored "Software".
template <class Map>
auto FindName(Map& map, std::string_view name) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (SameName(it->first, name)) {
            return it;
        }
    }
    return map.end();
}

// The key names of a path; nothing when a name is empty.
std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // "A\B" gives A and B. An empty path, or a leading, trailing or doubled backslash, yields an
    // empty name and so nothing; hence no path stands for the root itself.
    while (true) {
        const std::size_t end = path.find('\\', start);
        std::string_view name =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (name.empty()) {
            return std::nullopt;
        }
        names.emplace_back(name);
        if (end == std::string_view::npos) {
            return names;
        }
        start = end + 1;
    }
}

Json::Value ToJson(const Registry::Key& key);

// Fills an empty key and recurses into its children. A missing "values" or "keys" reads as null
// and counts as empty; any other wrong shape fails the whole load. On false the key may be partly
// filled, so it must be discarded.
bool FromJson(const Json::Value& value, Registry::Key& key, int depth) {
    if (!value.isObject() || depth > kMaxDepth) {
        return false;
    }
    const Json::Value& values = value["values"];
    const Json::Value& keys = value["keys"];
    if (!(values.isNull() || values.isObject()) || !(keys.isNull() || keys.isObject())) {
        return false;
    }
    for (const std::string& name : values.getMemberNames()) {
        if (!values[name].isString()) {
            return false;
        }
        key.values[name] = values[name].asString();
    }
    for (const std::string& name : keys.getMemberNames()) {
        // SplitPath never yields such a name, so no path could reach a key stored under it.
        if (name.empty() || name.find('\\') != std::string::npos) {
            return false;
        }
        auto child = std::make_unique<Registry::Key>();
        if (!FromJson(keys[name], *child, depth + 1)) {
            return false;
        }
        key.keys[name] = std::move(child);
    }
    return true;
}

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Holds an exclusive lock on "<file>.lock" while it lives.
class FileLock {
  public:
    // Makes the directory first, since open creates the lock file but not its parents. flock then
    // waits for any other holder; failure shows only through Held().
    explicit FileLock(const std::string& file) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
        fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace

namespace {
Json::Value ToJson(const Registry::Key& key) {
    Json::Value value(Json::objectValue);
    Json::Value values(Json::objectValue);
    for (const auto& [name, text] : key.values) {
        values[name] = text;
    }
    Json::Value keys(Json::objectValue);
    for (const auto& [name, child] : key.keys) {
        keys[name] = ToJson(*child);
    }
    value["values"] = values;
    value["keys"] = keys;
    return value;
}
}  // namespace

Registry::Registry() : root_(std::make_unique<Key>()) {}

Registry::Registry(const Registry& other) : root_(other.root_->Clone()) {}

Registry& Registry::operator=(const Registry& other) {
    if (this != &other) {
        root_ = other.root_->Clone();
    }
    return *this;
}

Registry::~Registry() = default;

// The first variable that is not empty decides. An empty result means none was set, and Save and
// Update refuse it.
std::string Registry::DefaultFile() {
    const std::string chosen = EnvOrEmpty("PUSHPORT_REGISTRY");
    if (!chosen.empty()) {
        return chosen;
    }
    const std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
    if (!config.empty()) {
        return config + "/pushport/registry.json";
    }
    const std::string home = EnvOrEmpty("HOME");
    if (!home.empty()) {
        return home + "/.config/pushport/registry.json";
    }
    return std::string();
}

// Replaces the whole tree, but only after the file has been read and checked; on false the present
// tree stays as it was.
bool Registry::Load(const std::string& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        // A failed check also returns false from exists(). Only a file known to be missing counts
        // as an empty registry; otherwise Update could save a nearly empty tree over existing
        // data.
        if (error) {
            return false;
        }
        root_ = std::make_unique<Key>();
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    Json::CharReaderBuilder builder;
    // Each key level nests two JSON objects, "keys" and the child inside it, so 64 levels need
    // 128; the total of 136 leaves room for the root and the innermost values.
    builder["stackLimit"] = kMaxDepth * 2 + 8;
    Json::Value document;
    std::string errors;
    // JsonCpp throws when nesting passes stackLimit, instead of returning false.
    try {
        if (!Json::parseFromStream(builder, in, &document, &errors)) {
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    auto loaded = std::make_unique<Key>();
    if (!FromJson(document, *loaded, 0)) {
        return false;
    }
    root_ = std::move(loaded);
    return true;
}

bool Registry::Save(const std::string& file) const {
    if (file.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    const std::string text = Json::writeString(builder, ToJson(*root_)) + "\n";
    return platform::WriteWholeFile(file, text.data(), text.size());
}

// A false from `change` drops the edit and leaves the file alone. `change` must not call Update on
// the same file: the inner FileLock opens its own descriptor, and flock would wait for the outer
// one forever.
bool Registry::Update(const std::string& file, const std::function<bool(Registry&)>& change) {
    if (file.empty()) {
        return false;
    }
    FileLock lock(file);
    if (!lock.Held()) {
        return false;
    }
    Registry registry;
    if (!registry.Load(file)) {
        return false;
    }
    if (!change(registry)) {
        return false;
    }
    return registry.Save(file);
}

Registry::Key* Registry::Find(std::string_view path) const {
    auto names = SplitPath(path);
    if (!names) {
        return nullptr;
    }
    Key* key = root_.get();
    for (const std::string& name : *names) {
        auto found = FindName(key->keys, name);
        if (found == key->keys.end()) {
            return nullptr;
        }
        key = found->second.get();
    }
    return key;
}

// The depth is checked before the tree is touched, so a refused path creates nothing. New keys
// take the path's spelling; existing ones keep theirs.
Registry::Key* Registry::FindOrCreate(std::string_view path) {
    auto names = SplitPath(path);
    if (!names || static_cast<int>(names->size()) > kMaxDepth) {
        return nullptr;
    }
    Key* key = root_.get();
    for (const std::string& name : *names) {
        auto found = FindName(key->keys, name);
        if (found == key->keys.end()) {
            found = key->keys.emplace(name, std::make_unique<Key>()).first;
        }
        key = found->second.get();
    }
    return key;
}

bool Registry::CreateKey(std::string_view path) {
    return FindOrCreate(path) != nullptr;
}

bool Registry::SetValue(std::string_view path, std::string_view name, std::string_view value) {
    Key* key = FindOrCreate(path);
    if (key == nullptr) {
        return false;
    }
    // Setting "path" where "Path" exists changes that entry's text and keeps its name, so no
    // second spelling is added.
    auto found = FindName(key->values, name);
    if (found != key->values.end()) {
        found->second = std::string(value);
        return true;
    }
    key->values.emplace(std::string(name), std::string(value));
    return true;
}

std::optional<std::string> Registry::GetValue(std::string_view path, std::string_view name) const {
    const Key* key = Find(path);
    if (key == nullptr) {
        return std::nullopt;
    }
    auto found = FindName(key->values, name);
    if (found == key->values.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool Registry::KeyExists(std::string_view path) const {
    return Find(path) != nullptr;
}

// Erases the key from its parent's map, and its whole subtree goes with it. For "A\B\C", Find gets
// "A\B" and C is erased; a path without a backslash names a child of the root. An empty last name
// matches no key, so the result is false.
bool Registry::DeleteKey(std::string_view path) {
    const std::size_t split = path.rfind('\\');
    Key* parent = split == std::string_view::npos ? root_.get() : Find(path.substr(0, split));
    if (parent == nullptr) {
        return false;
    }
    const std::string_view name = split == std::string_view::npos ? path : path.substr(split + 1);
    auto found = FindName(parent->keys, name);
    if (found == parent->keys.end()) {
        return false;
    }
    parent->keys.erase(found);
    return true;
}

bool Registry::DeleteValue(std::string_view path, std::string_view name) {
    Key* key = Find(path);
    if (key == nullptr) {
        return false;
    }
    auto found = FindName(key->values, name);
    if (found == key->values.end()) {
        return false;
    }
    key->values.erase(found);
    return true;
}

// Returns copies, so the caller may delete keys while walking the list. A missing key gives the
// same empty list as a key without children.
std::vector<std::string> Registry::SubKeys(std::string_view path) const {
    std::vector<std::string> names;
    const Key* key = Find(path);
    if (key != nullptr) {
        for (const auto& entry : key->keys) {
            names.push_back(entry.first);
        }
    }
    return names;
}

std::vector<std::string> Registry::ValueNames(std::string_view path) const {
    std::vector<std::string> names;
    const Key* key = Find(path);
    if (key != nullptr) {
        for (const auto& entry : key->values) {
            names.push_back(entry.first);
        }
    }
    return names;
}

bool Registry::Empty() const {
    return root_->keys.empty() && root_->values.empty();
}

}  // namespace platform::com
