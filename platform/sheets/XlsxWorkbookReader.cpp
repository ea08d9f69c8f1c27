// Reading ".xlsx" workbooks: the zip entries through minizip, their XML through expat.
#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sheets/CellReference.h"
#include "platform/sheets/XlsxWorkbookFile.h"

namespace platform::sheets {

namespace {

// The limit is tested before each append, so an entry can exceed it by at most one buffer of 16384
// bytes. That still fits the int length that ParseXml passes to expat.
constexpr std::size_t kMaxEntryBytes = 256u << 20;

// An entry of the zip file; false when it is missing or cannot be read.
bool ReadEntry(unzFile zip, const std::string& name, std::string& content) {
    // This moves the zip's current entry, so ReadEntry must not be called in the middle of a walk
    // over the entries.
    if (unzLocateFile(zip, name.c_str(), 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    content.clear();
    char buffer[16384];
    int count = 0;
    // The count is 0 at the end of the entry and negative on an error, which is why only 0 counts
    // as success below.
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

// The callbacks of one parse, each of which may be left unset. Expat may deliver one run of text
// in several pieces, so `text` has to append to what came before, and a value is complete only
// when its element ends.
struct XmlHandlers {
    std::function<void(const std::string&, const Attributes&)> start;
    std::function<void(const std::string&)> end;
    std::function<void(const std::string&)> text;
};

// Parses a whole document in one call. False means that the XML is malformed, but the handlers
// have by then already run for everything before the error, so callers must discard what was
// collected.
bool ParseXml(const std::string& content, XmlHandlers& handlers) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        return false;
    }
    // Expat takes plain functions, so the lambdas below capture nothing and get the handlers back
    // through this pointer.
    XML_SetUserData(parser, &handlers);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto* h = static_cast<XmlHandlers*>(data);
            Attributes map;
            for (int i = 0; attributes[i] != nullptr; i += 2) {
                // Attributes come as a flat list of name, value, name, value, ended by null. Names
                // keep their prefix here; AttributeOf strips it when it searches.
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
    // The final 1 says that no more input follows, so a document that breaks off early fails
    // instead of waiting for the rest.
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

// Looks an attribute up without regard to its prefix, so that "id" finds "r:id". An absent
// attribute and an empty one both give "", and callers treat them alike.
std::string AttributeOf(const Attributes& attributes, const std::string& local) {
    for (const auto& [name, value] : attributes) {
        if (LocalName(name.c_str()) == local) {
            return value;
        }
    }
    return "";
}

// Collects the texts in file order, because cells refer to them by their index in this list. An
// entry without text still takes its place, or all later indexes would shift.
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
            // An entry may be split into several runs. Two runs "Hel" and "lo" are joined to
            // "Hello", and their fonts are dropped; HasRichText reports such texts.
            strings.back() += text;
        }
    };
    return ParseXml(content, handlers);
}

// XML allows both spellings for a boolean. An absent attribute counts as false.
bool IsTrue(const std::string& value) {
    return value == "1" || value == "true";
}

// Absent means 0 for the ids and amounts tested with this, so only an explicit value other than
// zero makes a style differ from the default.
bool NumberOrZero(const std::string& value) {
    return value.empty() || std::atof(value.c_str()) == 0.0;
}

// What a cell format of the styles part gives its cells, and why the engine would lose it ("" when it
// would not).
struct CellStyle {
    // Holds a single reason: a later finding replaces an earlier one. Uncarried needs just one to
    // report.
    std::string uncarried;
    std::string numberFormat;
    std::optional<int> horizontal;
    std::optional<int> vertical;
};

// The codes of the built-in number formats the writer knows by their text.
const std::map<std::string, std::string>& BuiltInFormats() {
    static const std::map<std::string, std::string> codes{
        {"0", "General"},    {"1", "0"},          {"2", "0.00"},         {"3", "#,##0"},
        {"4", "#,##0.00"},   {"9", "0%"},         {"10", "0.00%"},       {"11", "0.00E+00"},
        {"12", "# ?/?"},     {"13", "# ?\?/?\?"}, {"14", "m/d/yy"},      {"15", "d-mmm-yy"},
        {"16", "d-mmm"},     {"17", "mmm-yy"},    {"18", "h:mm AM/PM"},  {"19", "h:mm:ss AM/PM"},
        {"20", "h:mm"},      {"21", "h:mm:ss"},   {"22", "m/d/yy h:mm"}, {"45", "mm:ss"},
        {"46", "[h]:mm:ss"}, {"47", "mm:ss.0"},   {"48", "##0.0E+0"},    {"49", "@"}};
    return codes;
}

// Takes a copy because it lowers the case in place, so "GENERAL" and "General" are both
// recognised.
bool IsGeneral(std::string code) {
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return code == "general";
}

// The alignment as the engine holds it; false for one it has no constant for.
bool ReadAlignment(const Attributes& attributes, CellStyle& style) {
    static const std::map<std::string, int> kHorizontal{
        {"left", kAlignLeft}, {"center", kAlignCenter}, {"right", kAlignRight}};
    static const std::map<std::string, int> kVertical{
        {"top", kAlignTop}, {"center", kAlignCenter}, {"bottom", kAlignBottom}};
    const std::string horizontal = AttributeOf(attributes, "horizontal");
    const std::string vertical = AttributeOf(attributes, "vertical");
    // These settings have no field in Cell, so one of them is enough to refuse the alignment,
    // before anything is stored in the style.
    if (IsTrue(AttributeOf(attributes, "wrapText")) || IsTrue(AttributeOf(attributes, "shrinkToFit")) ||
        !NumberOrZero(AttributeOf(attributes, "textRotation")) ||
        !NumberOrZero(AttributeOf(attributes, "indent"))) {
        return false;
    }
    if (!horizontal.empty() && horizontal != "general") {
        auto found = kHorizontal.find(horizontal);
        if (found == kHorizontal.end()) {
            return false;
        }
        style.horizontal = found->second;
    }
    // Bottom is the format's default and stays unset, like "general" above. A cell that had
    // kAlignBottom set therefore comes back without a vertical alignment, which looks the same.
    if (!vertical.empty() && vertical != "bottom") {
        auto found = kVertical.find(vertical);
        if (found == kVertical.end()) {
            return false;
        }
        style.vertical = found->second;
    }
    return true;
}

// Fills `styles` in the order of the file's cell formats, since the "s" attribute of a cell is an
// index into that list. ReadSheet takes the formats and alignments from it, UncarriedInSheet the
// reasons.
bool ReadCellStyles(unzFile zip, std::vector<CellStyle>& styles) {
    std::string content;
    if (!ReadEntry(zip, "xl/styles.xml", content)) {
        return true;  // no styles: every cell has the default look
    }
    // A copy, because the file's own codes are added to it and may replace built-in ones.
    std::map<std::string, std::string> codes = BuiltInFormats();
    bool inCellFormats = false;
    XmlHandlers handlers;
    handlers.start = [&](const std::string& name, const Attributes& attributes) {
        if (name == "numFmt") {
            // The format puts these definitions before the cell formats, so a code such as 164 for
            // "0.000" is known by the time an "xf" asks for it.
            codes[AttributeOf(attributes, "numFmtId")] = AttributeOf(attributes, "formatCode");
        } else if (name == "cellXfs") {
            // "xf" elements also occur in the list of named styles. Counting those as well would
            // shift the indexes that the cells use.
            inCellFormats = true;
        } else if (name == "xf" && inCellFormats) {
            CellStyle style;
            const std::string format = AttributeOf(attributes, "numFmtId");
            // A missing id means format 0, "General", which the engine writes as an empty
            // numberFormat.
            auto code = codes.find(format.empty() ? "0" : format);
            if (code == codes.end()) {
                style.uncarried = "a number format the engine does not know";
            } else if (!IsGeneral(code->second)) {
                style.numberFormat = code->second;
            }
            // Entry 0 of the fonts, fills and borders is taken as the plain look; another index
            // counts as styling that the engine would lose.
            if (!NumberOrZero(AttributeOf(attributes, "fontId")) ||
                !NumberOrZero(AttributeOf(attributes, "fillId")) ||
                !NumberOrZero(AttributeOf(attributes, "borderId"))) {
                style.uncarried = "a cell style (font, fill or border)";
            }
            // The alignment is a child element of "xf", so the style must already be in the list
            // when it arrives: the branch below completes styles.back().
            styles.push_back(std::move(style));
        } else if (name == "alignment" && inCellFormats && !styles.empty() &&
                   !ReadAlignment(attributes, styles.back())) {
            styles.back().uncarried = "an alignment the engine does not keep";
        }
    };
    handlers.end = [&](const std::string& name) {
        if (name == "cellXfs") {
            inCellFormats = false;
        }
    };
    return ParseXml(content, handlers);
}

// Fills `sheet` from one worksheet part. A cell's opening tag gives its position, type and style,
// the text inside it builds up `value`, and its closing tag stores the result. Both `strings` and
// `styles` must be complete before the call.
bool ReadSheet(unzFile zip, const std::string& entry, const std::vector<std::string>& strings,
               const std::vector<CellStyle>& styles, Sheet& sheet) {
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
            const std::string style = AttributeOf(attributes, "s");
            // A negative index turns into a huge unsigned number, so the comparison with the size
            // rejects it as well.
            const auto index = static_cast<std::size_t>(std::atol(style.c_str()));
            if (position.first != 0 && !style.empty() && index < styles.size() &&
                (!styles[index].numberFormat.empty() || styles[index].horizontal || styles[index].vertical)) {
                // At creates the cell, so it is called only when there is a format or alignment to
                // keep. A styled cell without a value thus remains as an Empty cell with its look.
                Cell& cell = sheet.At(position.first, position.second);
                cell.numberFormat = styles[index].numberFormat;
                cell.horizontal = styles[index].horizontal;
                cell.vertical = styles[index].vertical;
            }
        } else if (name == "v" || name == "t") {
            inValue = true;
        } else if (name == "col") {
            const long first = std::strtol(AttributeOf(attributes, "min").c_str(), nullptr, 10);
            // One element covers a range of columns: min 2 and max 4 with width 12.5 set columns
            // 2, 3 and 4. Cutting the range at kMaxColumns also bounds the loop when the file
            // names an enormous one.
            const long last =
                std::min<long>(std::strtol(AttributeOf(attributes, "max").c_str(), nullptr, 10), kMaxColumns);
            const std::string width = AttributeOf(attributes, "width");
            for (long c = std::max(first, 1L); !width.empty() && c <= last; ++c) {
                sheet.columnWidths[static_cast<int>(c)] = std::atof(width.c_str());
            }
        } else if (name == "row" && IsTrue(AttributeOf(attributes, "customHeight"))) {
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
        // Position (0, 0) marks a cell whose reference was not understood; its value is dropped
        // and the read goes on.
        if (name != "c" || position.first == 0) {
            return;
        }
        // For this type the value is an index into the shared strings: 3 means the fourth text. An
        // index past the end gives an empty text.
        if (type == "s") {
            const auto index = static_cast<std::size_t>(std::atol(value.c_str()));
            sheet.SetText(position.first, position.second, index < strings.size() ? strings[index] : "");
        } else if (type == "str" || type == "inlineStr" || type == "e") {
            // Here the value is itself the text: a formula's text result, a text held in the cell,
            // or an error such as "#N/A".
            sheet.SetText(position.first, position.second, value);
        } else if (!value.empty()) {
            Cell& cell = sheet.At(position.first, position.second);
            // Only the kind and the number are set, so the format stored at the opening tag stays.
            cell.kind = Cell::Kind::Number;
            cell.number = std::atof(value.c_str());
        }
    };
    return ParseXml(content, handlers);
}

// Ties a sheet's name to the relationship id under which ReadSheetList files the path of its part.
struct SheetEntry {
    std::string name;
    std::string relation;
};

// Reads the sheets in workbook order and, from a second part, the path behind each relationship
// id. The two are joined by the callers, which look up `relation` in `targets`.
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
        // Targets are relative to "xl/" unless they begin with a slash: "worksheets/sheet1.xml"
        // and "/xl/worksheets/sheet1.xml" both become "xl/worksheets/sheet1.xml", the form in
        // which the zip names its entries.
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

// What a part of the package stands for when the engine does not keep it; null for the parts it reads
// or writes itself.
const char* UncarriedPart(const std::string& name) {
    // These are prefixes, so "xl/worksheets/sheet" lets every numbered sheet through. Being listed
    // clears only the part's name; what a sheet contains is examined by UncarriedInSheet.
    static const char* const kKept[] = {"[Content_Types].xml", "_rels/",
                                        "docProps/",           "xl/workbook.xml",
                                        "xl/_rels/",           "xl/styles.xml",
                                        "xl/theme/",           "xl/sharedStrings.xml",
                                        "xl/worksheets/sheet", "xl/worksheets/_rels/",
                                        "xl/printerSettings/"};
    for (const char* kept : kKept) {
        if (name.rfind(kept, 0) == 0) {
            return nullptr;
        }
    }
    static const std::pair<const char*, const char*> kKnown[] = {
        {"xl/calcChain.xml", "a formula"},
        {"xl/comments", "a note"},
        {"xl/threadedComments/", "a note"},
        {"xl/drawings/vmlDrawing", "a note or a form control"},
        {"xl/drawings/", "a picture or drawing"},
        {"xl/media/", "a picture"},
        {"xl/charts/", "a chart"},
        {"xl/externalLinks/", "a link to another workbook"}};
    // The first match wins, so the longer "xl/drawings/vmlDrawing" has to stand before
    // "xl/drawings/", or notes would be reported as pictures.
    for (const auto& [prefix, what] : kKnown) {
        if (name.rfind(prefix, 0) == 0) {
            return what;
        }
    }
    return "a part the engine does not keep";
}

// The first thing of a sheet the engine would lose, with its place; "" when nothing.
std::string UncarriedInSheet(unzFile zip, const std::string& entry, const std::string& sheetName,
                             const std::vector<CellStyle>& styles) {
    std::string content;
    if (!ReadEntry(zip, entry, content)) {
        return "a sheet that cannot be read (sheet \"" + sheetName + "\")";
    }
    std::string found;
    std::string place;
    std::string cell;
    XmlHandlers handlers;
    handlers.start = [&](const std::string& name, const Attributes& attributes) {
        // Expat goes on to the end of the sheet, so this keeps the first finding from being
        // overwritten by later ones.
        if (!found.empty()) {
            return;
        }
        static const std::map<std::string, std::string> kElements{
            {"f", "a formula"},
            {"mergeCell", "a merged range"},
            {"hyperlink", "a link"},
            {"drawing", "a picture or drawing"},
            {"legacyDrawing", "a note or a form control"},
            {"conditionalFormatting", "a conditional format"},
            {"dataValidation", "a validation rule"},
            {"tableParts", "a table"},
            {"oleObjects", "an embedded object"},
            {"r", "a text of several fonts"}};
        if (name == "c") {
            // Remembered for the elements inside the cell: a formula or a text run has no
            // reference of its own and is reported at this one.
            cell = AttributeOf(attributes, "r");
            const std::string type = AttributeOf(attributes, "t");
            const std::string style = AttributeOf(attributes, "s");
            const auto index = static_cast<std::size_t>(std::atol(style.c_str()));
            if (type == "b" || type == "e") {
                found = "a logical or error value";
            } else if (!style.empty() && index < styles.size() && !styles[index].uncarried.empty()) {
                found = styles[index].uncarried;
            }
            place = cell;
            return;
        }
        auto known = kElements.find(name);
        if (known != kElements.end()) {
            found = known->second;
            // Other elements name their range in "ref", if they have it. A "mergeCell" with ref
            // "A1:B2" on the sheet "Data" gives: a merged range (sheet "Data", A1:B2). A drawing
            // has none, and the message then names the sheet alone.
            place = name == "f" || name == "r" ? cell : AttributeOf(attributes, "ref");
        }
    };
    if (!ParseXml(content, handlers)) {
        return "a sheet that cannot be read (sheet \"" + sheetName + "\")";
    }
    if (found.empty()) {
        return "";
    }
    return found + " (sheet \"" + sheetName + "\"" + (place.empty() ? "" : ", " + place) + ")";
}

// Shared texts lie outside the sheets, so UncarriedInSheet cannot see their runs. This check
// covers them, but without a place to report.
bool HasRichText(unzFile zip) {
    std::string content;
    if (!ReadEntry(zip, "xl/sharedStrings.xml", content)) {
        return false;
    }
    bool rich = false;
    XmlHandlers handlers;
    handlers.start = [&](const std::string& name, const Attributes&) { rich = rich || name == "r"; };
    return ParseXml(content, handlers) && rich;
}

}  // namespace

// Returns the first loss it meets, going from the names of the parts to the defined names, the
// shared texts and finally the sheets one by one. A file that cannot be examined also gives a
// message, so an empty result means that the whole search was completed.
std::string XlsxWorkbookFile::Uncarried(const std::string& path) {
    ZipCloser file{unzOpen(path.c_str())};
    if (file.zip == nullptr) {
        return "no workbook package the engine reads";
    }
    // Walks the zip's directory by its current entry. No part is read inside the loop, because
    // ReadEntry would move that entry.
    for (int at = unzGoToFirstFile(file.zip); at == UNZ_OK; at = unzGoToNextFile(file.zip)) {
        char name[1024] = {};
        unz_file_info info{};
        // One byte less than the buffer is offered, so the name ends in a zero even when it fills
        // the space and is cut.
        if (unzGetCurrentFileInfo(file.zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return "a package entry that cannot be read";
        }
        if (const char* what = UncarriedPart(name)) {
            return std::string(what) + " (part \"" + name + "\")";
        }
    }
    std::string workbookXml;
    bool names = false;
    XmlHandlers definedNames;
    definedNames.start = [&](const std::string& name, const Attributes&) {
        names = names || name == "definedName";
    };
    if (ReadEntry(file.zip, "xl/workbook.xml", workbookXml) && ParseXml(workbookXml, definedNames) && names) {
        return "a defined name";
    }
    std::vector<SheetEntry> entries;
    std::map<std::string, std::string> targets;
    std::vector<CellStyle> styles;
    // The styles are needed before the sheets, where the cells refer to them by index.
    if (!ReadSheetList(file.zip, entries, targets) || !ReadCellStyles(file.zip, styles)) {
        return "no workbook package the engine reads";
    }
    if (HasRichText(file.zip)) {
        return "a text of several fonts";
    }
    for (const SheetEntry& entry : entries) {
        auto target = targets.find(entry.relation);
        if (target == targets.end()) {
            return "a sheet without its part (sheet \"" + entry.name + "\")";
        }
        const std::string found = UncarriedInSheet(file.zip, target->second, entry.name, styles);
        if (!found.empty()) {
            return found;
        }
    }
    return "";
}

// Gathers the sheet list, shared strings and styles first and then reads the sheets, whose cells
// point into the last two. One unreadable sheet fails the whole read.
bool XlsxWorkbookFile::Read(const std::string& path, Workbook& workbook) {
    ZipCloser file{unzOpen(path.c_str())};
    if (file.zip == nullptr) {
        return false;
    }
    std::vector<SheetEntry> entries;
    std::map<std::string, std::string> targets;
    std::vector<std::string> strings;
    std::vector<CellStyle> styles;
    if (!ReadSheetList(file.zip, entries, targets) || !ReadSharedStrings(file.zip, strings) ||
        !ReadCellStyles(file.zip, styles)) {
        return false;
    }
    // The result is built aside and moved over at the end, so the caller's workbook stays
    // unchanged on a failure.
    Workbook read;
    for (const SheetEntry& entry : entries) {
        auto target = targets.find(entry.relation);
        Sheet sheet;
        sheet.name = entry.name;
        if (target == targets.end() || !ReadSheet(file.zip, target->second, strings, styles, sheet)) {
            return false;
        }
        read.sheets.push_back(std::move(sheet));
    }
    workbook = std::move(read);
    return true;
}

}  // namespace platform::sheets
