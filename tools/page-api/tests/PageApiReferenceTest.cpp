// The reference lists what the registry holds: overloads in order with their parameter names and
// types, the component of each, the methods that answer later; and the events a source tree sends.
#include "tools/page-api/PageApiReference.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/CComMethod.h"

namespace {

namespace fs = std::filesystem;

class CSample {
  public:
    int Login(const char*, int, bool) { return 0; }
    int LoginWithToken(const char*, double) { return 0; }
    bool Version() { return true; }
    bool Later(int, const char*) { return true; }
};

std::string ThisProgram() {
    char path[4096] = {};
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0);
}

TEST(PageApiReferenceTest, ListsOverloadsInOrderWithNamesAndTypes) {
    CSample sample;
    Foundation::MethodRegistry methods;
    methods.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::Login, "ip", "port", "tls"));
    methods.Register("Login", 0,
                     Foundation::MakeComMethod(&sample, &CSample::LoginWithToken, "ip", "weight"));
    methods.Register("GetVersion", 4, Foundation::MakeComMethod(&sample, &CSample::Version));
    methods.Register("Later", Foundation::kIdInParamsLevel,
                     Foundation::MakeComMethod(&sample, &CSample::Later, "id", "what"));
    PageApiReference reference;
    reference.ReadMethods(methods, ThisProgram());
    const std::string text = reference.Markdown();

    const std::string rows[] = {
        "| `GetVersion` | (none) | Hubline (the bus) | at once |",
        "| `Later` | `id` number (the request's id, put in by the bus), `what` text | Hubline (the bus) | "
        "later |",
        "| `Login` | `ip` text, `port` number, `tls` boolean | Hubline (the bus) | at once |",
        "| `Login` | `ip` text, `weight` number | Hubline (the bus) | at once |",
    };
    std::size_t previous = 0;
    for (const std::string& row : rows) {
        std::size_t at = text.find(row);
        ASSERT_NE(at, std::string::npos) << row << "\n" << text;
        EXPECT_GT(at, previous) << "out of order: " << row;
        previous = at;
    }
}

TEST(PageApiReferenceTest, FindsEventsSentWithALiteralNameOutsideTests) {
    const fs::path root = fs::temp_directory_path() / ("page-api-" + std::to_string(::getpid()));
    fs::create_directories(root / "media" / "tests");
    std::ofstream(root / "media" / "CSender.cpp")
        << "void f() {\n    Foundation::FirePageEvent(&context_, \"PlayEnded\", params);\n"
        << "    Foundation::FirePageEvent(context_,\n        \"SnapDone\", params);\n"
        << "    Foundation::FirePageEvent(context_, name, params);\n"
        << "    FirePageEventWhileAlive(context_, alive_, \"CatchPicture\", params);\n}\n";
    std::ofstream(root / "media" / "tests" / "CSenderTest.cpp")
        << "Foundation::FirePageEvent(&context_, \"OnlyInATest\", params);\n";
    PageApiReference reference;
    reference.ScanPageEvents(root.string());
    const std::string text = reference.Markdown();
    fs::remove_all(root);

    EXPECT_NE(text.find("| `PlayEnded` | `media/CSender.cpp` |"), std::string::npos) << text;
    EXPECT_NE(text.find("| `SnapDone` | `media/CSender.cpp` |"), std::string::npos) << text;
    EXPECT_NE(text.find("| `CatchPicture` | `media/CSender.cpp` |"), std::string::npos) << text;
    EXPECT_EQ(text.find("OnlyInATest"), std::string::npos) << text;
}

}  // namespace
