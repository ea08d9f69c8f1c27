// Reading ".xlsx" workbooks: the zip entries through minizip, their XML through expat.
#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sheets/CellReference.h"
#include "platform/sheets/XlsxWorkbookFile.h"

namespace platform::sheets {

namespace {

constexpr std::size_t kMaxEntryBytes = 256u << 20;

// An entry of the zip file; false when it is missing or cannot be read.
bool ReadEntry(unzFile zip, const std::string& name, std::string& content) {
    if (unzLocateFile(zip, name.c_str(), 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    content.clear();
    char buffer[16384];
    int count = 0;
    while ((count = unzReadCurrentFile(zip, buffer, sizeof(buffer))) > 0) {
        if (content.size() > kMaxEntryBytes) {
            count = -1;  // no workbook part is that large: a damaged or hostile file
            break;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    unzCloseCurrentFile(zip);
    return count == 0;
}

using Attributes = std::map<std::string, std::string>;

// Element names and attribute names without their namespace prefix.
std::string LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon == nullptr ? name : colon + 1;
}

struct XmlHandlers {
    std::function<void(const std::string&, const Attributes&)> start;
    std::function<void(const std::string&)> end;
    std::function<void(const std::string&)> text;
};

bool ParseXml(const std::string& content, XmlHandlers& handlers) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        return false;
    }
    XML_SetUserData(parser, &handlers);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto* h = static_cast<XmlHandlers*>(data);
            Attributes map;
            for (int i = 0; attributes[i] != nullptr; i += 2) {
                map[attributes[i]] = attributes[i + 1];
            }
            if (h->start) {
                h->start(LocalName(name), map);
            }
        },
        [](void* data, const XML_Char* name) {
            auto* h = static_cast<XmlHandlers*>(data);
            if (h->end) {
                h->end(LocalName(name));
            }
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto* h = static_cast<XmlHandlers*>(data);
        if (h->text) {
            h->text(std::string(text, static_cast<std::size_t>(length)));
        }
    });
    const bool parsed =
        XML_Parse(parser, content.data(), static_cast<int>(content.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

// "B12" as (12, 2); (0, 0) when it is no cell reference of the grid.
std::pair<int, int> ParseReference(const std::string& reference) {
    int row = 0;
    int column = 0;
    return ParseCellReference(reference, row, column) ? std::make_pair(row, column) : std::make_pair(0, 0);
}

std::string AttributeOf(const Attributes& attributes, const std::string& local) {
    for (const auto& [name, value] : attributes) {
        if (LocalName(name.c_str()) == local) {
            return value;
        }
    }
    return "";
}

bool ReadSharedStrings(unzFile zip, std::vector<std::string>& strings) {
    std::string content;
    if (!ReadEntry(zip, "xl/sharedStrings.xml", content)) {
        return true;  // a workbook without texts has none
    }
    bool inText = false;
    XmlHandlers handlers;
    handlers.start = [&](const std::string& name, const Attributes&) {
        if (name == "si") {
            strings.emplace_back();
        }
        inText = name == "t";
    };
    handlers.end = [&](const std::string&) { inText = false; };
    handlers.text = [&](const std::string& text) {
        if (inText && !strings.empty()) {
            strings.back() += text;
        }
    };
    return ParseXml(content, handlers);
}

bool ReadSheet(unzFile zip, const std::string& entry, const std::vector<std::string>& strings, Sheet& sheet) {
    std::string content;
    if (!ReadEntry(zip, entry, content)) {
        return false;
    }
    std::pair<int, int> position{0, 0};
    std::string type;
    std::string value;
    bool inValue = false;
    XmlHandlers handlers;
    handlers.start = [&](const std::string& name, const Attributes& attributes) {
        if (name == "c") {
            position = ParseReference(AttributeOf(attributes, "r"));
            type = AttributeOf(attributes, "t");
            value.clear();
        } else if (name == "v" || name == "t") {
            inValue = true;
        } else if (name == "col") {
            const long first = std::strtol(AttributeOf(attributes, "min").c_str(), nullptr, 10);
            const long last =
                std::min<long>(std::strtol(AttributeOf(attributes, "max").c_str(), nullptr, 10), kMaxColumns);
            const std::string width = AttributeOf(attributes, "width");
            for (long c = std::max(first, 1L); !width.empty() && c <= last; ++c) {
                sheet.columnWidths[static_cast<int>(c)] = std::atof(width.c_str());
            }
        } else if (name == "row" && AttributeOf(attributes, "customHeight") == "1") {
            const long row = std::strtol(AttributeOf(attributes, "r").c_str(), nullptr, 10);
            if (row >= 1 && row <= kMaxRows) {
                sheet.rowHeights[static_cast<int>(row)] = std::atof(AttributeOf(attributes, "ht").c_str());
            }
        }
    };
    handlers.text = [&](const std::string& text) {
        if (inValue) {
            value += text;
        }
    };
    handlers.end = [&](const std::string& name) {
        if (name == "v" || name == "t") {
            inValue = false;
        }
        if (name != "c" || position.first == 0) {
            return;
        }
        if (type == "s") {
            const auto index = static_cast<std::size_t>(std::atol(value.c_str()));
            sheet.SetText(position.first, position.second, index < strings.size() ? strings[index] : "");
        } else if (type == "str" || type == "inlineStr" || type == "e") {
            sheet.SetText(position.first, position.second, value);
        } else if (!value.empty()) {
            Cell& cell = sheet.At(position.first, position.second);
            cell.kind = Cell::Kind::Number;
            cell.number = std::atof(value.c_str());
        }
    };
    return ParseXml(content, handlers);
}

struct SheetEntry {
    std::string name;
    std::string relation;
};

bool ReadSheetList(unzFile zip, std::vector<SheetEntry>& sheets,
                   std::map<std::string, std::string>& targets) {
    std::string content;
    if (!ReadEntry(zip, "xl/workbook.xml", content)) {
        return false;
    }
    XmlHandlers handlers;
    handlers.start = [&](const std::string& name, const Attributes& attributes) {
        if (name == "sheet") {
            sheets.push_back({AttributeOf(attributes, "name"), AttributeOf(attributes, "id")});
        }
    };
    if (!ParseXml(content, handlers) || !ReadEntry(zip, "xl/_rels/workbook.xml.rels", content)) {
        return false;
    }
    XmlHandlers relations;
    relations.start = [&](const std::string& name, const Attributes& attributes) {
        if (name != "Relationship") {
            return;
        }
        std::string target = AttributeOf(attributes, "Target");
        target = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
        targets[AttributeOf(attributes, "Id")] = target;
    };
    return ParseXml(content, relations);
}

// Closes the zip file however the read ends.
struct ZipCloser {
    unzFile zip;
    ~ZipCloser() {
        if (zip != nullptr) {
            unzClose(zip);
        }
    }
};

}  // namespace

bool XlsxWorkbookFile::Read(const std::string& path, Workbook& workbook) {
    ZipCloser file{unzOpen(path.c_str())};
    if (file.zip == nullptr) {
        return false;
    }
    std::vector<SheetEntry> entries;
    std::map<std::string, std::string> targets;
    std::vector<std::string> strings;
    if (!ReadSheetList(file.zip, entries, targets) || !ReadSharedStrings(file.zip, strings)) {
        return false;
    }
    Workbook read;
    for (const SheetEntry& entry : entries) {
        auto target = targets.find(entry.relation);
        Sheet sheet;
        sheet.name = entry.name;
        if (target == targets.end() || !ReadSheet(file.zip, target->second, strings, sheet)) {
            return false;
        }
        read.sheets.push_back(std::move(sheet));
    }
    workbook = std::move(read);
    return true;
}

}  // namespace platform::sheets
