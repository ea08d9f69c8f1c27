#pragma once
// The parts of a file's name in a path: its extension and stem are read from the name alone, never
// from its folders, so "/home/u/.local/share/noext" has no extension and "/tmp/a.b/c.jpg" has ".jpg".
// A separator is "/" or "\" (a page may name either). A name whose only dot leads (".profile"), "."
// and ".." have no extension. Every reader of a path's extension or stem goes through these.
#include <cstddef>
#include <string_view>

namespace platform {

// What follows the path's last separator (the whole path when it has none).
constexpr std::string_view FileNameOf(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The name's extension, its dot included (".jpg"), or "" when it has none.
constexpr std::string_view ExtensionOf(std::string_view path) {
    const std::string_view name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") {
        return {};
    }
    return name.substr(dot);
}

// The same without its dot ("jpg").
constexpr std::string_view BareExtensionOf(std::string_view path) {
    const std::string_view extension = ExtensionOf(path);
    return extension.empty() ? extension : extension.substr(1);
}

// The path without its name's extension, its folders kept ("a.b/c.jpg" -> "a.b/c").
constexpr std::string_view WithoutExtension(std::string_view path) {
    return path.substr(0, path.size() - ExtensionOf(path).size());
}

// The name without its extension ("a.b/c.jpg" -> "c").
constexpr std::string_view StemOf(std::string_view path) {
    return FileNameOf(WithoutExtension(path));
}

}  // namespace platform
