#pragma once
// The registry stand-in: a tree of keys, each with named text values ("" names the default value),
// kept as a JSON file in the user's configuration folder. Key names are compared without regard
// to case, as the system does; paths separate keys with "\".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::com {

constexpr const char* kClassesRoot = "HKEY_CLASSES_ROOT";

class Registry {
  public:
    Registry();
    Registry(const Registry& other);
    Registry& operator=(const Registry& other);
    ~Registry();

    // PUSHPORT_REGISTRY when set, else $XDG_CONFIG_HOME/pushport/registry.json, else
    // $HOME/.config/pushport/registry.json; "" when none of them is known.
    static std::string DefaultFile();

    // A missing file is an empty registry; false (content unchanged) for a file that cannot be read
    // or is not a registry.
    bool Load(const std::string& file);
    // Writes a new file beside the old one and renames it over, creating the folder first.
    bool Save(const std::string& file) const;
    // Loads the file, runs `change` and saves when it answers true, all under an exclusive lock on
    // the file, so that two programs registering at once lose nothing. False when loading, the change
    // or saving fails.
    static bool Update(const std::string& file, const std::function<bool(Registry&)>& change);

    // False for an empty path or an empty key name inside it.
    bool CreateKey(std::string_view path);
    bool SetValue(std::string_view path, std::string_view name, std::string_view value);
    std::optional<std::string> GetValue(std::string_view path, std::string_view name) const;
    bool KeyExists(std::string_view path) const;
    // Removes the key with everything below it; false when it does not exist.
    bool DeleteKey(std::string_view path);
    bool DeleteValue(std::string_view path, std::string_view name);
    // Names as they were written.
    std::vector<std::string> SubKeys(std::string_view path) const;
    std::vector<std::string> ValueNames(std::string_view path) const;
    bool Empty() const;

    // One key of the tree (opaque to callers).
    struct Key;

  private:
    Key* Find(std::string_view path) const;
    Key* FindOrCreate(std::string_view path);

    std::unique_ptr<Key> root_;
};

}  // namespace platform::com
