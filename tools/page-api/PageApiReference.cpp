#include "tools/page-api/PageApiReference.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "framework/HostDialogEvents.h"
#include "framework/IComInterface.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "platform/FileNameParts.h"

namespace {

namespace fs = std::filesystem;

std::string FileStem(const std::string& path) {
    return std::string(platform::StemOf(path));
}

// The JSON type a parameter accepts, told by the default its description shows.
std::string TypeOf(const Json::Value& defaultValue) {
    if (defaultValue.isBool()) {
        return "boolean";
    }
    if (defaultValue.isString()) {
        const std::string shown = defaultValue.asString();
        if (shown == Foundation::kLocalPathTypeText || shown == Foundation::kNamePartTypeText) {
            return shown;
        }
        return "text";
    }
    if (defaultValue.isNumeric()) {
        return "number";
    }
    if (defaultValue.isObject()) {
        return "object";
    }
    return "any";
}

bool IsLeftOut(const fs::path& path) {
    for (const fs::path& part : path) {
        const std::string name = part.string();
        if (name == "tests" || name == "build" || name.rfind("build-", 0) == 0 || name == "node_modules" ||
            (!name.empty() && name[0] == '.')) {
            return true;
        }
    }
    return false;
}

std::string ParameterList(const std::vector<PageApiReference::Parameter>& parameters, int level) {
    if (parameters.empty()) {
        return "(none)";
    }
    std::string text;
    for (const PageApiReference::Parameter& parameter : parameters) {
        if (!text.empty()) {
            text += ", ";
        }
        text += "`" + parameter.name + "` " + parameter.type;
        if (level == Foundation::kIdInParamsLevel && parameter.name == "id") {
            text += " (the request's id, put in by the bus)";
        }
    }
    return text;
}

std::string KeyList(const std::vector<std::string>& keys) {
    if (keys.empty()) {
        return "";
    }
    std::string text;
    for (const std::string& key : keys) {
        text += (text.empty() ? "`" : ", `") + key + "`";
    }
    return text;
}

}  // namespace

std::string PageApiReference::ComponentOf(const void* object, const std::string& hostProgram) {
    // The object's class lives where its virtual table does: in the library that made it.
    const void* table = *static_cast<const void* const*>(object);
    Dl_info info{};
    if (dladdr(table, &info) == 0 || info.dli_fname == nullptr) {
        return "?";
    }
    if (fs::path(info.dli_fname).filename() == fs::path(hostProgram).filename()) {
        return "Hubline (the bus)";
    }
    return FileStem(info.dli_fname);
}

std::vector<PageApiReference::Parameter> PageApiReference::ParametersOf(Foundation::IComInterface& method) {
    const int count = method.GetParamCount();
    std::array<char, Foundation::kParamNameBufferSize> names{};
    std::vector<Parameter> parameters;
    if (count <= 0 || count > Foundation::kParamNameSlots || !method.CheckParams(names.data(), count)) {
        return parameters;
    }
    Json::Value description;
    Foundation::ParseJson(method.GetParamDescription(), description);
    for (int i = 0; i < count; ++i) {
        const char* slot = names.data() + Foundation::kParamNameSlotSize * i;
        std::string name(slot, strnlen(slot, Foundation::kParamNameSlotSize));
        parameters.push_back({name, TypeOf(description.isObject() ? description[name] : Json::Value())});
    }
    return parameters;
}

std::vector<PageApiReference::Method> PageApiReference::MethodsOf(const Foundation::MethodRegistry& methods,
                                                                  const std::string& hostProgram) {
    std::vector<Method> read;
    for (const auto& [name, overloads] : methods.All()) {
        Method method{name, {}};
        for (const Foundation::MethodOverload& overload : overloads) {
            method.overloads.push_back(
                {ComponentOf(overload.method, hostProgram), overload.level, ParametersOf(*overload.method)});
        }
        read.push_back(std::move(method));
    }
    return read;
}

void PageApiReference::ReadMethods(const Foundation::MethodRegistry& methods,
                                   const std::string& hostProgram) {
    methods_ = MethodsOf(methods, hostProgram);
}

namespace {

bool SameOverload(const PageApiReference::Overload& a, const PageApiReference::Overload& b) {
    if (a.component != b.component || a.level != b.level || a.parameters.size() != b.parameters.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.parameters.size(); ++i) {
        if (a.parameters[i].name != b.parameters[i].name || a.parameters[i].type != b.parameters[i].type) {
            return false;
        }
    }
    return true;
}

// The overloads of `from` that `in` does not hold, by method.
std::vector<PageApiReference::Method> Missing(const std::vector<PageApiReference::Method>& from,
                                              const std::vector<PageApiReference::Method>& in) {
    std::vector<PageApiReference::Method> missing;
    for (const PageApiReference::Method& method : from) {
        const auto other =
            std::find_if(in.begin(), in.end(), [&](const auto& m) { return m.name == method.name; });
        PageApiReference::Method left{method.name, {}};
        for (const PageApiReference::Overload& overload : method.overloads) {
            const bool held =
                other != in.end() && std::any_of(other->overloads.begin(), other->overloads.end(),
                                                 [&](const auto& o) { return SameOverload(o, overload); });
            if (!held) {
                left.overloads.push_back(overload);
            }
        }
        if (!left.overloads.empty()) {
            missing.push_back(std::move(left));
        }
    }
    return missing;
}

}  // namespace

void PageApiReference::ReadOlderPageMethods(const Foundation::MethodRegistry& methods,
                                            const std::string& hostProgram) {
    const std::vector<Method> after = MethodsOf(methods, hostProgram);
    olderAdded_ = Missing(after, methods_);
    olderReplaced_ = Missing(methods_, after);
}

namespace {

// The .cpp files below the root that belong to the product (tests and build folders left out),
// relative to it and in order. Left-out folders are not entered: the build folder changes while
// tests run, and a folder that vanishes under the walk would end it early.
std::vector<fs::path> ProductSources(const std::string& sourceRoot) {
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(sourceRoot, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path relative = fs::relative(it->path(), sourceRoot);
        if (IsLeftOut(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".cpp") {
            files.push_back(relative);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string TextOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitKeys(const std::string& list) {
    std::vector<std::string> keys;
    std::string key;
    for (char c : list + ",") {
        if (c == ',') {
            if (!key.empty()) {
                keys.push_back(key);
            }
            key.clear();
        } else if (c != ' ' && c != '"' && c != '\'') {
            key += c;
        }
    }
    return keys;
}

// An overload note's parameter list, "name, name type": each name with its type, or "" for any.
std::vector<PageApiReference::Parameter> NotedParameters(const std::string& list) {
    std::vector<PageApiReference::Parameter> parameters;
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::istringstream words(item);
        PageApiReference::Parameter parameter;
        words >> parameter.name >> parameter.type;
        if (!parameter.name.empty()) {
            parameters.push_back(parameter);
        }
    }
    return parameters;
}

bool NoteFits(const std::vector<PageApiReference::Parameter>& noted,
              const std::vector<PageApiReference::Parameter>& parameters) {
    if (noted.size() != parameters.size()) {
        return false;
    }
    for (std::size_t i = 0; i < noted.size(); ++i) {
        if (noted[i].name != parameters[i].name ||
            (!noted[i].type.empty() && noted[i].type != parameters[i].type)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void PageApiReference::ScanPageEvents(const std::string& sourceRoot) {
    // The ways a component names the event it sends: the event helper (name second, or third after
    // the liveness flag), the senders that hand an event to the component thread, a message's
    // "event" member, and a variable or constant that holds the name.
    static const std::regex kSends[] = {
        std::regex(R"re(FirePageEvent(?:\(|WhileAlive\(\s*[^,;]+,)\s*[^,;]+,\s*"([^"]+)")re"),
        std::regex(R"re(\b(?:SendOnComponentThread|SendEvent|SendPageEvent|SendEventPageEvent)\(\s*"([A-Za-z][A-Za-z0-9]*)")re"),
        std::regex(R"re(\["event"\]\s*=\s*"([A-Za-z][A-Za-z0-9]*)")re"),
        std::regex(R"re(\b(?:event|kEventName)\s*=\s*"([A-Za-z][A-Za-z0-9]*)")re"),
    };
    for (const fs::path& file : ProductSources(sourceRoot)) {
        const std::string content = TextOf(fs::path(sourceRoot) / file);
        std::vector<std::pair<std::size_t, std::string>> found;
        for (const std::regex& send : kSends) {
            for (auto match = std::sregex_iterator(content.begin(), content.end(), send);
                 match != std::sregex_iterator(); ++match) {
                found.emplace_back(static_cast<std::size_t>(match->position(1)), (*match)[1].str());
            }
        }
        // In the order of the file, each name once per file.
        std::sort(found.begin(), found.end());
        std::vector<std::string> seen;
        for (const auto& [position, name] : found) {
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                seen.push_back(name);
                pageEvents_.push_back({name, file.generic_string(), {}});
            }
        }
    }
}

namespace {

// The comment lines that go on a note after its first line (a note wrapped to the line length),
// each joined with a space; a comment line that starts another note ends it.
std::string ContinuedComment(const std::string& content, size_t end) {
    static const std::regex kNoteStart(R"re(^//\s*(Page method|Page event|Older page method) ")re");
    std::string more;
    while (end < content.size() && content[end] == '\n') {
        const size_t next = content.find('\n', end + 1);
        std::string line = content.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
        line.erase(0, line.find_first_not_of(" \t"));
        if (line.rfind("//", 0) != 0 || std::regex_search(line, kNoteStart)) {
            break;
        }
        const size_t text = line.find_first_not_of(" \t", 2);
        if (text == std::string::npos) {
            break;  // an empty comment line ends the note
        }
        more += " " + line.substr(text);
        end = next == std::string::npos ? content.size() : next;
    }
    return more;
}

}  // namespace

void PageApiReference::ReadNotes(const std::string& sourceRoot) {
    static const std::regex kNote(
        R"re(//\s*(Page method|Page event|Older page method) "([^"]+)"(?:\s*\(([^)]*)\))?(?:\s*\{([^}]*)\})?:\s*([^\n]+))re");
    for (const fs::path& file : ProductSources(sourceRoot)) {
        const std::string content = TextOf(fs::path(sourceRoot) / file);
        for (auto match = std::sregex_iterator(content.begin(), content.end(), kNote);
             match != std::sregex_iterator(); ++match) {
            // A bar would end the table's cell.
            std::string meaning = std::regex_replace(
                (*match)[5].str() + ContinuedComment(content, static_cast<size_t>(match->position() + match->length())),
                std::regex(R"re(\|)re"), "\\|");
            const std::string kind = (*match)[1].str();
            const std::string name = (*match)[2].str();
            if (kind != "Page event" && (*match)[3].matched) {
                auto& notes = kind == "Page method" ? methodOverloadNotes_ : olderOverloadNotes_;
                notes.emplace(name, OverloadNote{NotedParameters((*match)[3].str()), std::move(meaning)});
                continue;
            }
            Note note{file.generic_string(), SplitKeys((*match)[4].str()), std::move(meaning)};
            auto& notes = kind == "Page method" ? methodNotes_ : kind == "Page event" ? eventNotes_ : olderNotes_;
            notes.emplace(name, std::move(note));
        }
    }
    // A described event that no scan saw sent is listed where it is described.
    for (const auto& [name, note] : eventNotes_) {
        const bool listed = std::any_of(pageEvents_.begin(), pageEvents_.end(),
                                        [&](const Event& event) { return event.name == name; });
        if (!listed) {
            pageEvents_.push_back({name, note.source, {}});
        }
    }
}

void PageApiReference::ReadDialogEvents() {
    const std::string chosen = "/chosen/file.txt";
    auto add = [this](const std::vector<Foundation::HostPageEvent>& events, const std::string& dialog) {
        for (const Foundation::HostPageEvent& event : events) {
            dialogEvents_.push_back({event.event, dialog, event.params.getMemberNames()});
        }
    };
    add(Foundation::FolderDialogEvents(chosen), "folder dialog");
    add(Foundation::OpenFileDialogEvents(chosen, 1), "open-file dialog");
    add(Foundation::SaveFileDialogEvents(chosen), "save-file dialog");
}

std::string PageApiReference::MeaningOf(const Method& method, const Overload& overload,
                                        const std::map<std::string, Note>& notes,
                                        const OverloadNotes& overloadNotes) {
    const auto [first, last] = overloadNotes.equal_range(method.name);
    for (auto own = first; own != last; ++own) {
        if (NoteFits(own->second.parameters, overload.parameters)) {
            return own->second.meaning;
        }
    }
    const auto note = notes.find(method.name);
    if (note == notes.end()) {
        return "";
    }
    if (&overload == &method.overloads.front()) {
        return note->second.meaning;
    }
    return "the same call as the first " + method.name + " row" +
           (overload.parameters.empty() ? "." : ", with these parameters.");
}

void PageApiReference::WriteMethodRows(std::ostream& out, const std::vector<Method>& methods,
                                       const std::map<std::string, Note>& notes,
                                       const OverloadNotes& overloadNotes) {
    for (const Method& method : methods) {
        for (const Overload& overload : method.overloads) {
            out << "| `" << method.name << "` | " << ParameterList(overload.parameters, overload.level)
                << " | " << overload.component << " | "
                << (overload.level == Foundation::kIdInParamsLevel ? "later" : "at once") << " | "
                << MeaningOf(method, overload, notes, overloadNotes) << " |\n";
        }
    }
}

std::string PageApiReference::MethodListJson() const {
    Json::Value list(Json::arrayValue);
    const auto add = [&list](const std::vector<Method>& methods, bool older) {
        for (const Method& method : methods) {
            Json::Value entry(Json::objectValue);
            entry["name"] = method.name;
            entry["overloads"] = Json::Value(Json::arrayValue);
            for (const Overload& overload : method.overloads) {
                Json::Value row(Json::objectValue);
                row["component"] = overload.component;
                row["level"] = overload.level;
                row["older"] = older;
                row["parameters"] = Json::Value(Json::arrayValue);
                for (const Parameter& parameter : overload.parameters) {
                    Json::Value item(Json::objectValue);
                    item["name"] = parameter.name;
                    item["type"] = parameter.type;
                    row["parameters"].append(item);
                }
                entry["overloads"].append(row);
            }
            list.append(entry);
        }
    };
    add(methods_, false);
    add(olderAdded_, true);
    return Foundation::WriteStyledJson(list);
}

std::string PageApiReference::Markdown() const {
    std::ostringstream out;
    out << "# Page API reference\n\n"
        << "Generated by `tools/page-api` from the components of the install folder, loaded as the bus "
           "loads\n"
        << "them for a page; do not edit by hand. After adding or changing a page method, run `make "
           "page-api`\n"
        << "(or `cmake --build build --target page-api`) and commit the result; the test\n"
        << "`PageApiReference.matches` fails while this file differs from what the tool makes.\n\n"
        << "A page sends `{\"method\": name, \"params\": {...}, \"id\": n}` and gets `{\"id\": n, "
           "\"result\": ...}`.\n"
        << "The bus tries a method's overloads in the order below and calls the first whose parameter names\n"
        << "are exactly those of `params` and whose values have the listed types. An unknown method, or\n"
        << "`params` that fit no overload (by their count, their names or the types of their values), is\n"
        << "answered `{\"id\": n, \"ExceptionCode\": 1}` and nothing is called; a request without an `id`\n"
        << "gets no answer. Methods marked \"later\" receive the request's id in\n"
        << "their parameters and answer by themselves when their work is done. Component methods exist only\n"
        << "once the page has called `CreatePluginWindow` (see `examples/page/README.md`); those of the\n"
        << "multi-window display once it made a display (`CreateMultiNodeDisplay`).\n\n"
        << "The meaning of a method comes from the comment beside its registration,\n"
        << "`// Page method \"Name\": what it does and what its result means.`; an event's parameters and\n"
        << "meaning from `// Page event \"Name\" {key, key}: when it comes.` next to where it is sent. Add\n"
        << "one with every new method or event; an empty cell is one still undescribed. An overload's own\n"
        << "comment, `// Page method \"Name\" (name, name): what this one does.` with its parameter names\n"
        << "(a name may carry its type, `name text`, where overloads differ only there), gives its row; an\n"
        << "overload without one is the same call as the method's first row.\n\n"
        << "A parameter of type `local path` is a text that names a local file or folder. It must lie inside\n"
        << "a folder of the setting `pageFileFolders` or be a path the host's file dialog returned to the user\n"
        << "(compared once `..` and links are resolved), and it is never the install folder, the settings file\n"
        << "or one of the system's own logs; given another path, the method answers its failure value before\n"
        << "anything is opened, made, sent or written. A `name part` is a text the system puts into a file\n"
        << "name: it holds no `/`, `\\`, `..` or NUL, or the method answers its failure value.\n\n"
        << "The service holds 20 WebSocket sessions at a time. Pages of an origin other than this\n"
        << "machine's loopback (`localhost`, 127.0.0.0/8, `[::1]`) hold at most 19 of them, so a page of\n"
        << "this machine always finds one; a handshake beyond what its page may take is answered\n"
        << "`503 Service Unavailable` and its connection closes. Pictures and `GET /screen.jpg` are served\n"
        << "however many sessions are open.\n\n"
        << "## Page methods\n\n"
        << "| method | parameters | component | answer | meaning |\n|---|---|---|---|---|\n";
    WriteMethodRows(out, methods_, methodNotes_, methodOverloadNotes_);
    if (!olderAdded_.empty()) {
        out << "\n## Methods of a page of the older interface\n\n"
            << "What a page gets after `SetWebType` `{\"info\": \"gen4.0\"}`, besides the methods above";
        if (olderReplaced_.empty()) {
            out << ".\n\n";
        } else {
            out << "; where a\nname here has the parameters of one above, it takes that one's place:";
            for (const Method& method : olderReplaced_) {
                out << " `" << method.name << "`";
            }
            out << " then means the\nolder method.\n\n";
        }
        out << "Their meaning comes from `// Older page method \"Name\": ...` beside their registration.\n\n"
            << "| method | parameters | component | answer | meaning |\n|---|---|---|---|---|\n";
        WriteMethodRows(out, olderAdded_, olderNotes_, olderOverloadNotes_);
    }
    out << "\n## Page events of the components\n\n"
        << "Sent as `{\"event\": name, \"params\": {...}}` through the components' event helper.\n\n"
        << "| event | sent from | params | meaning |\n|---|---|---|---|\n";
    for (const Event& event : pageEvents_) {
        const auto note = eventNotes_.find(event.name);
        out << "| `" << event.name << "` | `" << event.source << "` | "
            << (note == eventNotes_.end() ? "" : KeyList(note->second.params)) << " | "
            << (note == eventNotes_.end() ? "" : note->second.meaning) << " |\n";
    }
    out << "\n## Page events of the host's dialogs\n\n"
        << "When a dialog that a page method opened (`SelectDirectory`, `SelectOpenFile`, `SelectSaveFile`,\n"
        << "...) ends; the detail event comes only when something was chosen, the closing event always.\n\n"
        << "| event | after | params |\n|---|---|---|\n";
    for (const Event& event : dialogEvents_) {
        out << "| `" << event.name << "` | " << event.source << " | " << KeyList(event.params) << " |\n";
    }
    return out.str();
}
