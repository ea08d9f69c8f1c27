// Every reader of a path's extension or stem that is reachable from outside its file, on paths whose
// folders hold dots (a folder mktemp made, "~/.local", "my.project"): each reads the file's own name.
// The readers kept inside their files share the one helper (platform/FileNameParts.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/HostDialogEvents.h"
#include "media/analytics/CTrafficSubscribeDataStore.h"
#include "media/calibration/CTIFFCalibrateHandler.h"
#include "media/core/utils/PathParts.h"
#include "media/events/EventPictureRules.h"
#include "media/recording/CHttpFileDownloader.h"
#include "sheets/CFileOperationManager.h"
#include "sheets/CSheetDescriptionWriter.h"

namespace {

// One table runs readers of different signatures over paths and compares their answers as text.
// The std::function member lets lambdas, a wrapper and a plain function share the table, and
// numbers and flags are turned into strings first. Each reader gets two paths, one whose file name
// has no dot and one whose name has an extension, both below a folder with a dot.
struct ReaderCase {
    const char* reader;
    std::function<std::string(const std::string&)> read;
    std::string path;
    std::string expected;
};

// Gives yes-or-no readers a text result that fits ReaderCase.
std::string Truth(bool value) {
    return value ? "true" : "false";
}

// Takes the path by value because the reader is handed a writable buffer. The result becomes a
// std::string before that copy is destroyed, so it may point into it.
std::string ExtensionPart(std::string path) {
    return GetFileExtensionPart(path.data());
}

TEST(PathReadersTest, ReadTheNameNeverItsFolders) {
    using namespace Avcore;
    const auto accepts = [](const std::string& p) { return Foundation::AcceptsOf(p); };
    // The numbers 1 and 2 end up in the new name, as in img_1_2.png; folder and extension stay.
    const auto renamed = [](const std::string& p) { return Sheetio::RenamedPicturePath(p, 1, 2); };
    const auto supported = [](const std::string& p) {
        return Sheetio::CFileOperationManager::Instance().SupportedExtension(p);
    };
    const auto extension = [](const std::string& p) { return FileExtensionOf(p.c_str()); };
    const auto title = [](const std::string& p) { return FileTitleOf(p.c_str()); };
    const auto pictureType = [](const std::string& p) { return std::to_string(PictureTypeOfPath(p)); };
    const auto mapPicture = [](const std::string& p) { return Truth(IsMapPicture(p)); };
    const auto packager = [](const std::string& p) { return CHttpFileDownloader::PackagerNameFor(p, "dav"); };
    const auto pictureName = [](const std::string& p) {
        // The suffix goes before the extension: pano.jpg becomes pano_1.jpg, while pano becomes
        // pano_1.
        return CTrafficSubscribeDataStore::PictureName(p, "_1");
    };
    // A search for the last dot of the whole path would read "/a.b/noext" as having the extension
    // "b/noext". The answers for a missing extension differ by reader and must stay so: AcceptsOf
    // returns the whole path, GetFileExtensionPart the name, FileExtensionOf an empty text. The
    // dot is also part of some results (".csv", ".txt") and not of others ("jpg").
    const std::vector<ReaderCase> cases = {
        {"AcceptsOf", accepts, "/a.b/noext", "/a.b/noext"},
        {"AcceptsOf", accepts, "/a.b/c.jpg", "jpg"},
        {"RenamedPicturePath", renamed, "/home/u/.local/share/p/noext", "/home/u/.local/share/p/img_1_2"},
        {"RenamedPicturePath", renamed, "/home/u/tmp.x3Yz/p.png", "/home/u/tmp.x3Yz/img_1_2.png"},
        {"SupportedExtension", supported, "/r.csv/noext", ""},
        {"SupportedExtension", supported, "/r.b/t.csv", ".csv"},
        {"FileExtensionOf", extension, "/home/u/tmp.x3Yz/noext", ""},
        {"FileExtensionOf", extension, "/home/u/tmp.x3Yz/p.jpg", "jpg"},
        {"FileTitleOf", title, "/my.project/noext", "noext"},
        {"FileTitleOf", title, "/my.project/x.y.jpg", "x.y"},
        {"PictureTypeOfPath", pictureType, "/p.jpg/noext", "0"},
        {"PictureTypeOfPath", pictureType, "/p.b/q.png", "4"},
        {"IsMapPicture", mapPicture, "/m.tif/noext", "false"},
        {"IsMapPicture", mapPicture, "/m.b/map.TIFF", "true"},
        {"JpegPathOfMap", JpegPathOfMap, "/m.b/map", "/m.b/map.JPEG"},
        {"JpegPathOfMap", JpegPathOfMap, "/m.b/map.tif", "/m.b/map.JPEG"},
        {"GetFileExtensionPart", ExtensionPart, "/a.b/noext", "noext"},
        {"GetFileExtensionPart", ExtensionPart, "/a.b/c.txt", ".txt"},
        {"PackagerNameFor", packager, "/rec.dav/x", "dav"},
        {"PackagerNameFor", packager, "/rec.b/x.dav", "none"},
        {"PictureName", pictureName, "/p.jpg.d/pano", "/p.jpg.d/pano_1"},
        {"PictureName", pictureName, "/p.jpg.d/pano.jpg", "/p.jpg.d/pano_1.jpg"},
    };
    for (const ReaderCase& c : cases) {
        // The reader and path are in the message because all the cases fail on this same line.
        EXPECT_EQ(c.read(c.path), c.expected) << c.reader << "(" << c.path << ")";
    }
}

}  // namespace
