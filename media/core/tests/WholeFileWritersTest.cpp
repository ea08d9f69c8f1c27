// Every writer of a whole file on a real small file system filled past its room: the write answers
// false, an earlier file of the name stays byte for byte as it was, a new name leaves nothing, and no
// temporary file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "algorithms/matching/ModuleTable.h"
#include "algorithms/matching/PointMatchRequest.h"
#include "framework/HostFileService.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/core/CxImage.h"
#include "media/core/ReportCanvas.h"
#include "media/core/WholeFileThroughHost.h"
#include "platform/Raster.h"
#include "platform/WholeFile.h"
#include "platform/com/Registry.h"
#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/XlsxWorkbookFile.h"
#include "platform/tests/FullFolderWriters.h"
#include "platform/tests/SmallFolder.h"
#include "sdkshelf/seamweave/SeamweaveFiles.h"
#include "sheets/CFileOperationManager.h"
#include "sheets/CXLSOperator.h"

namespace {

namespace fs = std::filesystem;

// A picture of `side` pixels square with noise, so that compressed forms stay large.
CxImage Noise(int side) {
    // The fixed seed makes the same picture on each run, so a size that fits or fails today does
    // so again. The lowest eight bits of the generator are left out, because they repeat soonest.
    CxImage image;
    image.Create(side, side);
    unsigned seed = 7;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            seed = seed * 1103515245 + 12345;
            image.SetPixel(x, y, seed >> 24, seed >> 16, seed >> 8);
        }
    }
    return image;
}

// A row table of `rows` rows for the report workbook.
std::string RowTable(int rows) {
    // Builds JSON text by hand: the row for r = 61 reads "Time": "08:1" and "Count": 483059. The
    // row keys are the same words as the headers.
    std::string text = R"({"RowHeader": ["Time", "Count"], "RowInfomation": [)";
    for (int r = 0; r < rows; ++r) {
        // The comma goes before each row but the first, so the array has no trailing comma and
        // zero rows still give valid JSON.
        text += (r > 0 ? ", " : "") + std::string(R"({"Time": "08:)") + std::to_string(r % 60) +
                R"(", "Count": )" + std::to_string(r * 7919) + "}";
    }
    return text + "]}";
}

// A cell table of `rows` rows through the spreadsheet program, as the workbook road takes it: made or
// opened, written, saved only when written, closed.
bool ExportCells(const std::string& path, int rows) {
    // Each row carries its cells as an array of strings under "Content", here a time and a number,
    // unlike the keyed rows of RowTable.
    std::string data = R"({"Data": [)";
    for (int r = 0; r < rows; ++r) {
        data += (r > 0 ? ", " : "") + std::string(R"({"Content": ["08:)") + std::to_string(r % 60) +
                R"(", ")" + std::to_string(r * 7919) + R"("]})";
    }
    data += "]}";
    // The manager is one shared instance, so a workbook left open by one call would still be open
    // in the next.
    Sheetio::CFileOperationManager& manager = Sheetio::CFileOperationManager::Instance();
    // A file that is already there is opened and extended, a missing one is created. This is how
    // the same helper serves both the earlier-file and the new-name checks.
    const bool opened = fs::exists(path) ? manager.OpenExcel(path) : manager.CreateExcel(path, "Cars");
    // The chain stops at the first failure, so a workbook whose rows were not taken is never
    // saved.
    const bool written = opened && manager.WriteExcel(path, data) && manager.SaveExcel(path);
    // Closing runs after a failure too, and its outcome does not count towards the answer.
    manager.CloseExcel(path);
    return written;
}

// The entries are all alike, because only their number matters: 20000 of them make the written
// text long, 2 keep it short.
std::vector<Seamweave::PlacedPicture> Layout(bool big) {
    return std::vector<Seamweave::PlacedPicture>(big ? 20000 : 2, Seamweave::PlacedPicture{640, 480, 1, 640});
}

// Builds one sheet with a text cell per row under the key {r, 0}. The factor 7919 makes each text
// different, so a format that stores equal strings once cannot shrink the book; row 0 alone is
// already 45 characters.
platform::sheets::Workbook Sheet(int rows) {
    platform::sheets::Workbook book;
    book.sheets.emplace_back();
    book.sheets[0].name = "Sheet1";
    for (int r = 0; r < rows; ++r) {
        platform::sheets::Cell cell;
        cell.kind = platform::sheets::Cell::Kind::Text;
        cell.text = "row " + std::to_string(r * 7919) + std::string(40, 'x');
        book.sheets[0].cells[{r, 0}] = cell;
    }
    return book;
}

// Gives each test its own small disk and a host interface whose three file calls lead to a real
// service. The bindings hold a pointer to service_, so service_ is declared before host_ and is
// destroyed after it.
class WholeFileWritersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Where the small file system cannot be mounted the test is skipped with the reason, not
        // failed. The skip also returns from SetUp, so the bindings below are not made and the
        // test body does not run.
        if (!disk_.Mounted()) {
            GTEST_SKIP() << disk_.Why();
        }
        // The helpers that write through the host get only host_, so the open, write and close
        // calls they need must be bound before a case runs.
        host_.OpenFile.bind(&service_, &Foundation::HostFileService::OpenFileWithRoot);
        host_.WriteFile.bind(&service_, &Foundation::HostFileService::WriteFile);
        host_.CloseFile.bind(&service_, &Foundation::HostFileService::CloseFile);
    }

    // 2u << 20 is 2,097,152 bytes. The big sizes in the cases are chosen against this number, so a
    // larger folder here would need larger cases.
    PlatformTesting::SmallFolder disk_{2u << 20};
    Foundation::HostFileService service_;
    Partsdeck::ILocalFileSystemSet host_{};
};

TEST_F(WholeFileWritersTest, AFullFolderKeepsTheEarlierFileAndLeavesNoEmptyOrTemporaryFile) {
    // Two lambdas below capture this string by reference, so it has to outlive both the case table
    // and the loop over it.
    const std::string source = (disk_.Path() / "source.bin").string();
    // Each case has a label for messages, a file name and a writer that answers whether the whole
    // file was written. The flag `big` chooses between content meant to exceed the free room and
    // content that fits easily.
    const PlatformTesting::FolderWriterCase cases[] = {
        {"picture as BMP", "a.bmp",
         [](const std::string& path, bool big) {
             // 1200 by 1200 pixels at three bytes each are 4,320,000 bytes, about twice the
             // folder.
             return Noise(big ? 1200 : 40).Save(path.c_str(), CXIMAGE_FORMAT_BMP);
         }},
        {"picture as JPEG", "a.jpg",
         [](const std::string& path, bool big) {
             // The noise matters most here: a flat picture of the same size would compress to a
             // file that fits.
             return Noise(big ? 1200 : 40).Save(path.c_str(), CXIMAGE_FORMAT_JPG);
         }},
        {"report canvas", "report.bmp",
         [](const std::string& path, bool big) {
             // A canvas that could not be made counts as a failed write, and the save is then not
             // tried.
             Avcore::ReportCanvas canvas;
             return Avcore::CreateCanvasDC(canvas, big ? 3000 : 100) != nullptr &&
                    Avcore::SaveCanvasAsBmp(path.c_str(), canvas);
         }},
        {"raster as PNG", "a.png",
         [](const std::string& path, bool big) {
             // 1000 by 1000 pixels with 24 random bits each are about 3,000,000 bytes before
             // compression, and noise leaves PNG little to remove.
             const int side = big ? 1000 : 20;
             platform::Raster raster(side, side);
             unsigned seed = 3;
             for (int y = 0; y < side; ++y) {
                 for (int x = 0; x < side; ++x) {
                     seed = seed * 1103515245 + 12345;
                     raster.setPixel(x, y, seed >> 8);
                 }
             }
             return raster.savePng(path);
         }},
        {"binary workbook", "table.xls",
         [](const std::string& path, bool big) {
             // 30000 rows stay below the 65536 that a sheet of the binary format can hold, so the
             // big case is not refused for its row count.
             return platform::sheets::BiffWorkbookFile::Write(path, Sheet(big ? 30000 : 5));
         }},
        {"open workbook", "table.xlsx",
         [](const std::string& path, bool big) {
             return platform::sheets::XlsxWorkbookFile::Write(path, Sheet(big ? 30000 : 5));
         }},
        {"registry", "registry.json",
         [](const std::string& path, bool big) {
             platform::com::Registry registry;
             // With `big` each of the two values is 3,145,728 characters long, so even one of them
             // is more than the folder holds.
             for (int k = 0; k < 2; ++k) {
                 registry.SetValue("Software\\Pushport", "value" + std::to_string(k),
                                   std::string(big ? (3u << 20) : 40u, 'v'));
             }
             return registry.Save(path);
         }},
        {"copy of a file", "copy.bin",
         [&source](const std::string& path, bool big) {
             // Both sources are prepared by the callback in the loop below. The big one takes
             // 614,400 bytes itself, so it fits beside other files while the folder has room, and
             // its copy needs as much again.
             return platform::CopyWholeFile(big ? source : source + ".small", path);
         }},
        {"bytes through the host's file service", "host.bin",
         [this](const std::string& path, bool big) {
             // 3 MiB is more than the whole folder, so this write cannot succeed however much of
             // the folder is free.
             const std::string bytes(big ? (3u << 20) : 100u, 'h');
             return Avcore::WriteBytesWholeThroughHost(host_, path, bytes.data(), bytes.size());
         }},
        {"appended through the host's file service", "log.txt",
         [this](const std::string& path, bool big) {
             const std::string bytes(big ? (3u << 20) : 100u, 'l');
             // The callback reports the bytes it wrote, or -1 when the count falls short: 60
             // written out of 100 gives -1, not 60. A result of zero or more is therefore read as
             // success.
             return Avcore::WriteWholeThroughHost(host_, path, "a", [&](FILE* file) {
                        return host_.WriteFile(file, bytes.data(), 1, static_cast<int>(bytes.size())) ==
                                       static_cast<int>(bytes.size())
                                   ? static_cast<int>(bytes.size())
                                   : -1;
                    }) >= 0;
         }},
    };
    for (const PlatformTesting::FolderWriterCase& c : cases) {
        // The callback puts back the files a writer reads, which are not its output. Only the copy
        // case needs them, but they are made for each case alike.
        PlatformTesting::ExpectWholeOrAbsent(disk_, c, [&source] {
            // The unnamed stream is closed at the end of its statement, so the bytes are on the
            // disk before the next step.
            std::ofstream(source + ".small", std::ios::binary) << std::string(100, 's');
            // The big source of the copy, written while there is room.
            std::ofstream(source, std::ios::binary) << std::string(600u << 10, 'c');
        });
    }
}

// The report workbook, the stitching stand-in's files and the point-matching program's result. The
// result is always named "result.txt" beside its request: the new name is a request in a folder of
// its own ("new-result.txt.d"), written while there was room.
TEST_F(WholeFileWritersTest, TheReportWorkbookAndTheHelperProgramsFilesKeepTheEarlierFile) {
    // Same form as the table above, for writers that belong to the report and to the helper
    // programs.
    const PlatformTesting::FolderWriterCase cases[] = {
        {"workbook through the spreadsheet driver", "table.xls",
         [](const std::string& path, bool big) {
             return Sheetio::WriteXls(path, "Flow", RowTable(big ? 20000 : 3));
         }},
        {"workbook through the spreadsheet program", "cells.xlsx",
         [](const std::string& path, bool big) { return ExportCells(path, big ? 20000 : 3); }},
        {"stitching picture", "pano.bmp",
         [](const std::string& path, bool big) {
             // The buffer has one byte a pixel: 1600 by 1600 gives 2,560,000 bytes, above the
             // folder's 2,097,152, while 16 by 16 gives 256.
             const int side = big ? 1600 : 16;
             return Seamweave::WriteGreyBmp(path, std::vector<std::uint8_t>(side * side, 0x5a), side, side);
         }},
        {"stitching project", "Zor_Pano.pto",
         [](const std::string& path, bool big) {
             return Seamweave::WriteProjectFile(path, Layout(big), 1280, 480);
         }},
        {"stitching configuration", "Zor_Pano_Config.dat",
         [](const std::string& path, bool big) {
             return Seamweave::WriteConfigFile(path, Layout(big), 1280, 480);
         }},
        {"point-matching result", "result.txt",
         [this](const std::string& path, bool) {
             // The program is given a request, not a target, so the request is worked out from the
             // path. "result.txt" leads to "request.txt" beside it, and "new-result.txt" to
             // "new-result.txt.d/request.txt". The size flag is ignored, since the result follows
             // from the request.
             const fs::path request = fs::path(path).filename() == Matching::kResultFileName
                                          ? fs::path(path).parent_path() / "request.txt"
                                          : fs::path(path + ".d") / "request.txt";
             // The module table is made anew for each call, so nothing loaded for one request
             // carries over to the next.
             Matching::ModuleTable modules(disk_.Path().string());
             const Json::Value reply = Matching::ProcessRequestFile(request.string(), modules);
             // The program answers with JSON instead of a bool; a reply object with the member
             // "dir" is taken as success.
             return reply.isObject() && reply.isMember("dir");
         }},
    };
    for (const PlatformTesting::FolderWriterCase& c : cases) {
        PlatformTesting::ExpectWholeOrAbsent(disk_, c, [this] {
            // The folder must exist first, because an output stream does not create missing
            // folders.
            fs::create_directories(disk_.Path() / "new-result.txt.d");
            for (const fs::path& request :
                 {disk_.Path() / "request.txt", disk_.Path() / "new-result.txt.d/request.txt"}) {
                std::ofstream(request) << R"({"info": [{"params": [{"sensorNum": 1}]}]})";
            }
        });
    }
}

// A new workbook into a folder with room for an empty one but not for its rows: the driver makes no
// file before its commit, and the commit that cannot be written leaves none.
TEST_F(WholeFileWritersTest, ANewWorkbookThatCannotBeFilledIsRemoved) {
    disk_.Fill();
    // Cutting 65,536 bytes off the filler opens a gap of about that size, enough to start a small
    // file but not for 20000 rows.
    const fs::path filler = disk_.Path() / PlatformTesting::SmallFolder::kFiller;
    fs::resize_file(filler, fs::file_size(filler) - (64u << 10));
    const fs::path target = disk_.Path() / "report.xls";
    EXPECT_FALSE(Sheetio::WriteXls(target.string(), "Flow", RowTable(20000)));
    // The filler is still in the folder at this point, so the list is expected to leave it out.
    EXPECT_TRUE(disk_.Files().empty()) << "no empty workbook and no temporary";
    // The same target in the same gap now succeeds, which shows that the failed attempt kept none
    // of the room.
    EXPECT_TRUE(Sheetio::WriteXls(target.string(), "Flow", RowTable(3))) << "a table that fits is written";
}

// An existing workbook and a folder with less room than the grown workbook needs: each export
// answers false and leaves the workbook byte for byte, and with room it is written.
TEST_F(WholeFileWritersTest, AnExportThatDoesNotFitLeavesTheUsersWorkbook) {
    // Both exports get one signature, so the loop can treat them alike. exports[i] belongs to
    // names[i], and the loop count of 2 must follow both arrays.
    const std::function<bool(const std::string&, int)> exports[] = {
        [](const std::string& path, int rows) { return Sheetio::WriteXls(path, "Flow", RowTable(rows)); },
        [](const std::string& path, int rows) { return ExportCells(path, rows); },
    };
    const char* names[] = {"mine.xls", "mine.xlsx"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        disk_.Empty();
        // The first round ends with a workbook of 20000 rows. It is removed so that the second
        // round starts with the whole folder free.
        for (const auto& entry : fs::directory_iterator(disk_.Path())) {
            fs::remove_all(entry.path());
        }
        const std::string target = (disk_.Path() / names[i]).string();
        // The remaining steps need an earlier workbook to protect, so the test stops here if it
        // cannot be made.
        ASSERT_TRUE(exports[i](target, 3));
        // The snapshot is taken before the folder is filled, while the small workbook is the state
        // to keep.
        const auto before = PlatformTesting::FolderContents(disk_);
        disk_.Fill();
        const fs::path filler = disk_.Path() / PlatformTesting::SmallFolder::kFiller;
        fs::resize_file(filler, fs::file_size(filler) - (64u << 10));
        EXPECT_FALSE(exports[i](target, 20000)) << "less room than the grown workbook needs";
        PlatformTesting::ExpectSameFiles(PlatformTesting::FolderContents(disk_), before);
        // The same export is repeated on the same file, so the earlier failure is shown to come
        // from the missing room and to have left a workbook that can still be extended.
        disk_.Empty();
        EXPECT_TRUE(exports[i](target, 20000)) << "with room";
    }
}

}  // namespace
