// Every writer of a whole file on a real small file system filled past its room: the write answers
// false, an earlier file of the name stays byte for byte as it was, a new name leaves nothing, and no
// temporary file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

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
#include "platform/tests/SmallFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture of `side` pixels square with noise, so that compressed forms stay large.
CxImage Noise(int side) {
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

// A writer of the file at `path`: `big` false writes a small file, true one larger than the folder.
using Writer = std::function<bool(const std::string& path, bool big)>;

struct WriterCase {
    const char* name;
    const char* file;
    Writer write;
};

class WholeFileWritersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!disk_.Mounted()) {
            GTEST_SKIP() << disk_.Why();
        }
        host_.OpenFile.bind(&service_, &Foundation::HostFileService::OpenFileWithRoot);
        host_.WriteFile.bind(&service_, &Foundation::HostFileService::WriteFile);
        host_.CloseFile.bind(&service_, &Foundation::HostFileService::CloseFile);
    }

    PlatformTesting::SmallFolder disk_{2u << 20};
    Foundation::HostFileService service_;
    Partsdeck::ILocalFileSystemSet host_{};
};

TEST_F(WholeFileWritersTest, AFullFolderKeepsTheEarlierFileAndLeavesNoEmptyOrTemporaryFile) {
    const std::string source = (disk_.Path() / "source.bin").string();
    const WriterCase cases[] = {
        {"picture as BMP", "a.bmp",
         [](const std::string& path, bool big) {
             return Noise(big ? 1200 : 40).Save(path.c_str(), CXIMAGE_FORMAT_BMP);
         }},
        {"picture as JPEG", "a.jpg",
         [](const std::string& path, bool big) {
             return Noise(big ? 1200 : 40).Save(path.c_str(), CXIMAGE_FORMAT_JPG);
         }},
        {"report canvas", "report.bmp",
         [](const std::string& path, bool big) {
             Avcore::ReportCanvas canvas;
             return Avcore::CreateCanvasDC(canvas, big ? 3000 : 100) != nullptr &&
                    Avcore::SaveCanvasAsBmp(path.c_str(), canvas);
         }},
        {"raster as PNG", "a.png",
         [](const std::string& path, bool big) {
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
             return platform::sheets::BiffWorkbookFile::Write(path, Sheet(big ? 30000 : 5));
         }},
        {"open workbook", "table.xlsx",
         [](const std::string& path, bool big) {
             return platform::sheets::XlsxWorkbookFile::Write(path, Sheet(big ? 30000 : 5));
         }},
        {"registry", "registry.json",
         [](const std::string& path, bool big) {
             platform::com::Registry registry;
             for (int k = 0; k < 2; ++k) {
                 registry.SetValue("Software\\Pushport", "value" + std::to_string(k),
                                   std::string(big ? (3u << 20) : 40u, 'v'));
             }
             return registry.Save(path);
         }},
        {"copy of a file", "copy.bin",
         [&source](const std::string& path, bool big) {
             return platform::CopyWholeFile(big ? source : source + ".small", path);
         }},
        {"bytes through the host's file service", "host.bin",
         [this](const std::string& path, bool big) {
             const std::string bytes(big ? (3u << 20) : 100u, 'h');
             return Avcore::WriteBytesWholeThroughHost(host_, path, bytes.data(), bytes.size());
         }},
        {"appended through the host's file service", "log.txt",
         [this](const std::string& path, bool big) {
             const std::string bytes(big ? (3u << 20) : 100u, 'l');
             return Avcore::WriteWholeThroughHost(host_, path, "a", [&](FILE* file) {
                        return host_.WriteFile(file, bytes.data(), 1, static_cast<int>(bytes.size())) ==
                                       static_cast<int>(bytes.size())
                                   ? static_cast<int>(bytes.size())
                                   : -1;
                    }) >= 0;
         }},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        disk_.Empty();
        for (const auto& [name, size] : disk_.Files()) {
            fs::remove(disk_.Path() / name);
        }
        { std::ofstream(source + ".small", std::ios::binary) << std::string(100, 's'); }
        const fs::path target = disk_.Path() / c.file;
        ASSERT_TRUE(c.write(target.string(), false)) << "a small file fits";
        const std::string first = Read(target);
        ASSERT_FALSE(first.empty());
        {
            // The big source of the copy: written before the folder is filled, taken back after.
            std::ofstream(source, std::ios::binary) << std::string(600u << 10, 'c');
        }
        disk_.Fill();
        EXPECT_FALSE(c.write(target.string(), true)) << "into the full folder";
        EXPECT_EQ(Read(target), first) << "the earlier file byte for byte";
        EXPECT_FALSE(c.write((disk_.Path() / ("new-" + std::string(c.file))).string(), true));
        const auto files = disk_.Files();
        std::set<std::string> names;
        for (const auto& [name, size] : files) {
            names.insert(name);
        }
        EXPECT_EQ(names, (std::set<std::string>{c.file, "source.bin", "source.bin.small"}))
            << "no new, empty or temporary file";
    }
}

}  // namespace
