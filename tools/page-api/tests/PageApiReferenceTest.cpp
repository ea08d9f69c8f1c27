// The reference lists what the registry holds: overloads in order with their parameter names and
// types, the component of each, the methods that answer later; and the events a source tree sends.
#include "tools/page-api/PageApiReference.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/CComMethod.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;

// These tests fill a method registry by hand, write a small source tree into a run folder, or do
// both, and then look for whole table rows in the Markdown that PageApiReference makes of them.
// The class below only lends its member function signatures: the tests never call them, and the
// parameter names come from the strings given to MakeComMethod beside them. The path of the test
// binary is passed as the host program, which is why the expected rows name the bus as the
// component. The expected rows are literal text, so a change of a column, a type word or a fixed
// phrase in the Markdown has to be made here too.
class CSample {
  public:
    // The expected rows show const char* as text, int as number and bool as boolean, so changing a
    // type here changes a row.
    int Login(const char*, int, bool) { return 0; }
    // Registered under the name Login as well, to give that method a second overload; its double
    // is listed as number, just like an int.
    int LoginWithToken(const char*, double) { return 0; }
    int LoginByName(const char*) { return 0; }
    // This one and OpenText are both registered as Open with a parameter called "what", so only
    // the type tells the two overloads apart.
    bool OpenNumber(int) { return true; }
    bool OpenText(const char*) { return true; }
    bool Version() { return true; }
    // The leading int takes the place of the request's id when the method is registered at
    // kIdInParamsLevel.
    bool Later(int, const char*) { return true; }
};

// Gives the resolved path of the running executable, or an empty string when the link can't be
// read.
std::string ThisProgram() {
    char path[4096] = {};
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure returns -1, which must not reach the cast to an unsigned size.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0);
}

TEST(PageApiReferenceTest, ListsOverloadsInOrderWithNamesAndTypes) {
    // Declared before the registry, so it is destroyed after it: the registered methods are made
    // with its address.
    CSample sample;
    Foundation::MethodRegistry methods;
    // The names pair with the parameters by position: "ip" with const char*, "port" with int,
    // "tls" with bool.
    methods.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::Login, "ip", "port", "tls"));
    // A second registration under the same name adds an overload and leaves the first in place;
    // both rows are expected below, in this order.
    methods.Register("Login", 0,
                     Foundation::MakeComMethod(&sample, &CSample::LoginWithToken, "ip", "weight"));
    // Level 4 is still expected as "at once", so a level other than 0 does not by itself make a
    // method answer later.
    methods.Register("GetVersion", 4, Foundation::MakeComMethod(&sample, &CSample::Version));
    // This level is what turns the row to "later" and puts the remark about the request's id on
    // the first parameter.
    methods.Register("Later", Foundation::kIdInParamsLevel,
                     Foundation::MakeComMethod(&sample, &CSample::Later, "id", "what"));
    PageApiReference reference;
    reference.ReadMethods(methods, ThisProgram());
    const std::string text = reference.Markdown();

    // The methods are expected sorted by name, although Login was registered first, while the two
    // Login overloads keep their registration order. The strings end after the fourth cell, so the
    // meaning is left unchecked here.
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
        // This has to stop the test: npos is the largest size_t, so a missing row would pass the
        // order check below and then make the rows after it fail.
        ASSERT_NE(at, std::string::npos) << row << "\n" << text;
        EXPECT_GT(at, previous) << "out of order: " << row;
        previous = at;
    }
}

TEST(PageApiReferenceTest, FindsEventsSentWithALiteralNameOutsideTests) {
    const platform::RunFolder own("page-api");
    const fs::path& root = own.Path();
    fs::create_directories(root / "media" / "tests");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // scan. It holds a call on one line, one with the name on the next line, one whose name is a
    // variable and so gives no literal to list, and one through the sender that takes an extra
    // argument before the name.
    std::ofstream(root / "media" / "CSender.cpp")
        << "void f() {\n    Foundation::FirePageEvent(&context_, \"PlayEnded\", params);\n"
        << "    Foundation::FirePageEvent(context_,\n        \"SnapDone\", params);\n"
        << "    Foundation::FirePageEvent(context_, name, params);\n"
        << "    FirePageEventWhileAlive(context_, alive_, \"CatchPicture\", params);\n}\n";
    // The same kind of call as above, so only the folder it lies in can keep it out of the list.
    std::ofstream(root / "media" / "tests" / "CSenderTest.cpp")
        << "Foundation::FirePageEvent(&context_, \"OnlyInATest\", params);\n";
    PageApiReference reference;
    reference.ScanPageEvents(root.string());
    const std::string text = reference.Markdown();

    // The source cell holds the path relative to the scanned root, not the run folder's full path.
    EXPECT_NE(text.find("| `PlayEnded` | `media/CSender.cpp` |"), std::string::npos) << text;
    EXPECT_NE(text.find("| `SnapDone` | `media/CSender.cpp` |"), std::string::npos) << text;
    EXPECT_NE(text.find("| `CatchPicture` | `media/CSender.cpp` |"), std::string::npos) << text;
    EXPECT_EQ(text.find("OnlyInATest"), std::string::npos) << text;
}

// Events sent through the other senders a component has, and the descriptions kept beside the code:
// a method's meaning on its first row (its other rows point to it), an event's parameters and meaning,
// and an event listed from its description alone.
TEST(PageApiReferenceTest, OtherSendersAndTheDescriptionsBesideTheCode) {
    const platform::RunFolder own("page-api-notes");
    const fs::path& root = own.Path();
    fs::create_directories(root / "media");
    // FDPictureUrl appears both as an assignment and as a call, to test that it is listed once.
    // RegPicNum is never sent here and has only its note.
    std::ofstream(root / "media" / "CReceiver.cpp")
        << "void f() {\n    SendOnComponentThread(\"PicDownloadProgress\", params);\n"
        << "    message[\"event\"] = \"MotionDetectConfig\";\n"
        << "    event = \"FDPictureUrl\";\n    SendEvent(\"FDPictureUrl\", params);\n}\n"
        // A note wrapped to the line length is read whole, up to the next note or the code.
        << "// Page event \"FDPictureUrl\" {info, url}: a face detected, with\n"
        << "    //   its picture's address.\n"
        << "// Page event \"RegPicNum\" {num}: pictures found for a batch registration.\n"
        << "// Page method \"Login\": logs in; the device ID, or a negative error\n// code.\n"
        << "int g();\n// Not a part of the note.\n";
    CSample sample;
    Foundation::MethodRegistry methods;
    methods.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::Login, "ip", "port", "tls"));
    methods.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::LoginWithToken, "ip", "weight"));
    PageApiReference reference;
    reference.ReadMethods(methods, ThisProgram());
    reference.ScanPageEvents(root.string());
    reference.ReadNotes(root.string());
    const std::string text = reference.Markdown();

    // Wrapped notes are expected joined with single spaces: "with" and "its picture's address."
    // become one sentence. The two events without a note keep their last two cells empty.
    const std::string rows[] = {
        "| `Login` | `ip` text, `port` number, `tls` boolean | Hubline (the bus) | at once | logs in; the device ID, "
        "or a negative error code. |",
        "| `Login` | `ip` text, `weight` number | Hubline (the bus) | at once | the same call as the first "
        "Login row, with these parameters. |",
        "| `PicDownloadProgress` | `media/CReceiver.cpp` |  |  |",
        "| `MotionDetectConfig` | `media/CReceiver.cpp` |  |  |",
        "| `FDPictureUrl` | `media/CReceiver.cpp` | `info`, `url` | a face detected, with its picture's address. |",
        "| `RegPicNum` | `media/CReceiver.cpp` | `num` | pictures found for a batch registration. |",
    };
    for (const std::string& row : rows) {
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    }
    // The second search starts one character past the first hit, so npos means there is no further
    // row. If the row were missing altogether, the loop above would already have failed.
    EXPECT_EQ(text.find("| `FDPictureUrl` |", text.find("| `FDPictureUrl` |") + 1), std::string::npos)
        << "once per file";
}

// An overload described by its own note shows it on its row, the first one included; a note that
// names a type fits only the overload of that type; one without a note of its own is the same call
// as the first row; a note whose parameters fit no overload shows nowhere; and a method without any
// note keeps its cells empty.
TEST(PageApiReferenceTest, OverloadsWithAndWithoutTheirOwnNotes) {
    const platform::RunFolder own("page-api-overloads");
    const fs::path& root = own.Path();
    fs::create_directories(root / "media");
    // The note for (ip, port) must match no overload, although both names begin the
    // three-parameter one: the whole list of names has to agree. The plain Open note goes to the
    // first Open row, and the typed one to the text overload only.
    std::ofstream(root / "media" / "CLogin.cpp")
        << "// Page method \"Login\": logs in; the device ID, or a negative error code.\n"
        << "// Page method \"Login\" (ip, weight): logs in with a weight instead of a port.\n"
        << "// Page method \"Login\" (ip, port): never registered.\n"
        << "// Page method \"Login\" (ip, port, tls): logs in over tls when it is true.\n"
        << "// Page method \"Later\" (id, what): answers later.\n"
        << "// Page method \"Open\": opens the one numbered what.\n"
        << "// Page method \"Open\" (what text): opens the one named what.\n";
    CSample sample;
    Foundation::MethodRegistry methods;
    methods.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::Login, "ip", "port", "tls"));
    methods.Register("Login", 0,
                     Foundation::MakeComMethod(&sample, &CSample::LoginWithToken, "ip", "weight"));
    // Has no note for its single parameter and is not the first Login row, so it gets the pointer
    // to that row.
    methods.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::LoginByName, "ip"));
    methods.Register("GetVersion", 0, Foundation::MakeComMethod(&sample, &CSample::Version));
    methods.Register("Later", Foundation::kIdInParamsLevel,
                     Foundation::MakeComMethod(&sample, &CSample::Later, "id", "what"));
    // Registered before the text overload, because a method's plain note is shown on its first
    // row.
    methods.Register("Open", 0, Foundation::MakeComMethod(&sample, &CSample::OpenNumber, "what"));
    methods.Register("Open", 0, Foundation::MakeComMethod(&sample, &CSample::OpenText, "what"));
    PageApiReference reference;
    reference.ReadMethods(methods, ThisProgram());
    reference.ReadNotes(root.string());
    const std::string text = reference.Markdown();

    const std::string rows[] = {
        "| `GetVersion` | (none) | Hubline (the bus) | at once |  |",
        "| `Later` | `id` number (the request's id, put in by the bus), `what` text | Hubline (the bus) | "
        "later | answers later. |",
        "| `Login` | `ip` text, `port` number, `tls` boolean | Hubline (the bus) | at once | logs in over "
        "tls when it is true. |",
        "| `Login` | `ip` text, `weight` number | Hubline (the bus) | at once | logs in with a weight "
        "instead of a port. |",
        "| `Login` | `ip` text | Hubline (the bus) | at once | the same call as the first Login row, with "
        "these parameters. |",
        "| `Open` | `what` number | Hubline (the bus) | at once | opens the one numbered what. |",
        "| `Open` | `what` text | Hubline (the bus) | at once | opens the one named what. |",
    };
    for (const std::string& row : rows) {
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    }
    EXPECT_EQ(text.find("never registered"), std::string::npos) << text;
}

}  // namespace

// A method the older page adds takes its meaning from its own kind of note, so a new method of the
// same name keeps its own description.
TEST(PageApiReferenceTest, OlderPageMethodsHaveTheirOwnDescriptions) {
    const platform::RunFolder own("page-api-older");
    const fs::path& root = own.Path();
    fs::create_directories(root / "adaptor");
    std::ofstream(root / "adaptor" / "CBridge.cpp")
        << "// Page method \"Login\": logs in; the device ID.\n"
        << "// Older page method \"Login\": logs in and hides the buttons; 0 on success.\n"
        << "// Older page method \"Snap\": a snapshot of the selected window; true when taken.\n"
        << "// Older page method \"Snap\" (path): a snapshot of the selected window into path.\n";
    CSample sample;
    Foundation::MethodRegistry current;
    current.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::Login, "ip", "port", "tls"));
    // Stands for the registry after the page declared the older interface, so it repeats the
    // current Login overload beside the added ones.
    Foundation::MethodRegistry older;
    older.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::Login, "ip", "port", "tls"));
    older.Register("Login", 0, Foundation::MakeComMethod(&sample, &CSample::LoginWithToken, "ip", "weight"));
    older.Register("Snap", 0, Foundation::MakeComMethod(&sample, &CSample::Version));
    older.Register("Snap", 0, Foundation::MakeComMethod(&sample, &CSample::LoginByName, "path"));
    PageApiReference reference;
    reference.ReadMethods(current, ThisProgram());
    // Must follow ReadMethods, since the added overloads are found by comparing with what that
    // call read.
    reference.ReadOlderPageMethods(older, ThisProgram());
    reference.ReadNotes(root.string());
    const std::string text = reference.Markdown();

    // The searches for older rows start at this heading, so a match in the table of current
    // methods can't satisfy them.
    const std::size_t olderTable = text.find("## Methods of a page of the older interface");
    ASSERT_NE(olderTable, std::string::npos) << text;
    EXPECT_NE(text.find("| `Login` | `ip` text, `port` number, `tls` boolean | Hubline (the bus) | at once | "
                        "logs in; the device ID. |"),
              std::string::npos)
        << text;
    // This overload is second in the registry but the only Login added, so it heads the Login rows
    // of the older table and shows the older note itself, not a pointer to another row.
    EXPECT_NE(text.find("| `Login` | `ip` text, `weight` number | Hubline (the bus) | at once | logs in and "
                        "hides the buttons; 0 on success. |",
                        olderTable),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("| `Snap` | (none) | Hubline (the bus) | at once | a snapshot of the selected window; "
                        "true when taken. |",
                        olderTable),
              std::string::npos)
        << text;
    // The note that names (path) wins over the plain Snap note, as it does for current methods.
    EXPECT_NE(
        text.find("| `Snap` | `path` text | Hubline (the bus) | at once | a snapshot of the selected window "
                  "into path. |",
                  olderTable),
        std::string::npos)
        << text;
}
