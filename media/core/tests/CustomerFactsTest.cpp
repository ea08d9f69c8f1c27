// Customer facts through the page methods and ICustomerInfoSet.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/tests/ScopedPageFileFolders.h"
#include "media/core/CCustomerInfor.h"
#include "media/core/tests/MediaHost.h"
#include "platform/RunFolder.h"
#include "platform/Shell.h"
#include "platform/process/Adapters.h"
#include "platform/tests/BytesWritten.h"

namespace {

using FoundationTesting::ScopedPageFileFolders;
using MediaTesting::MediaHost;

class CustomerFactsTest : public MediaHost {
  protected:
    void SetUp() override {
        MediaHost::SetUp();
        StartUp();
        // The shell's log is shared by the whole process. Tests here expect it empty or holding an
        // exact number of entries, so whatever earlier tests left must go.
        platform::Shell::reset();
        PermitTempDir();
    }

    static Json::Value Params(std::initializer_list<std::pair<const char*, Json::Value>> members) {
        // Starts as an object, so an empty list still gives {} and not null. Of two members with
        // the same name the later one stays.
        Json::Value params(Json::objectValue);
        for (const auto& [name, value] : members) {
            params[name] = value;
        }
        return params;
    }

    // A login of the fake device client's device at ip; its device ID.
    int Login(const char* ip) {
        // Goes through the page's own LoginDevice method with the password the fake devices
        // accept. The tests rely on the IDs being above 0 and on a later login having a higher
        // one.
        const Json::Value params = Params({{"ip", ip},
                                           {"svrPort", 37777},
                                           {"userName", "admin"},
                                           {"password", devices_.goodPassword},
                                           {"rtspPort", 554},
                                           {"protocol", "Protocol2"}});
        return Result("LoginDevice", params).asInt();
    }

    std::string ReadAll(const std::string& path) {
        // A file that can't be opened reads as an empty string. Comparing the result with known
        // text therefore also notices that the file has been removed.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// One page call and the result it must give, in order: later rows see the state earlier rows made.
struct PageCase {
    const char* method;
    const char* params;  // JSON object text
    const char* result;  // JSON text of the expected result
};

// Runs the rows on one set of customer facts and then looks at what they left behind through
// ICustomerInfoSet. Order matters: the first SetWebType succeeds and the second is refused, so the
// web type must still be "a" at the end. A new row that changes a fact can upset the checks after
// the loop.
TEST_F(CustomerFactsTest, PageMethodTable) {
    const std::vector<PageCase> cases = {
        {"SetNetProtocolType", R"({"protocol": "Protocol2"})", "true"},
        {"SetWebType", R"({"info": "a"})", "true"},
        {"SetWebType", R"({"info": "b"})", "false"},
        {"SetStoragePath", R"({"pathKey": "LiveSnapshot", "path": "@/snap"})", "true"},
        {"SetStoragePath", R"({"pathKey": "", "path": "@/x"})", "false"},
        {"SetStoragePath", R"({"type": 2, "path": "@/rec"})", "true"},
        {"SetStoragePath", R"({"type": 8, "path": "@/none"})", "false"},
        {"SetStoragePath", R"({"type": 2, "path": "/data/rec"})", "false"},  // outside the page folders
        {"GetStoragePath", R"({"pathKey": "LiveSnapshot"})", R"("@/snap")"},
        {"GetStoragePath", R"({"type": 2})", R"("@/rec")"},
        {"GetStoragePath", R"({"type": 8})", R"("")"},
        {"GetStoragePath", R"({"pathKey": "Nothing"})", R"("")"},
        {"SetProductField", R"({"field": "ZORA"})", "true"},
        {"SetCustomerInfo", R"({"info": "{broken"})", "false"},
        {"SetCustomerInfo", R"({"info": "{\"info\": {\"StreamEncrypted\": true, \"rtspPort\": 8554}}"})",
         "true"},
        {"SetDeviceInfo", R"({"info": "{\"info\": {\"audios\": 2}, \"Tunnel\": {\"Enable\": true}}"})",
         "true"},
        {"SetAuthorityInfo", R"({"deviceID": 7, "info": "[\"a\", \"b\"]"})", "true"},
        {"SetAuthorityInfo", R"({"info": "[\"a\"]"})", "false"},  // no login yet
        {"SetKmsEncryped", R"({"bKmsEncryped": true})", "true"},
        {"SetRtspType", R"({"rtspType": "rtsps", "salt": "pepper"})", "true"},
        {"SelectOpenFile", R"({"filter": "*.jpg"})", "false"},  // the host left the dialog slot empty
        {"ReadFile", R"({"fileName": "/nonexistent/file.txt"})", R"("")"},
        {"OpenFolder", R"({"directory": "/nonexistent/folder"})", "false"},
        {"OpenProcess", R"({"szProcessName": "/bin/sh", "szParam": "-c reboot"})", "false"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.params);
        Json::Value params;
        Json::Value expected;
        // "@" stands for the test's folder, which the page may use.
        const auto withFolder = [this](std::string text) {
            // The search goes on behind the inserted folder name, so an "@" inside that name is
            // not replaced again and the loop ends.
            for (auto at = text.find('@'); at != std::string::npos;
                 at = text.find('@', at + tempDir_.size())) {
                text.replace(at, 1, tempDir_);
            }
            return text;
        };
        // The placeholder is replaced in the JSON text before parsing, in the parameters and in
        // the expected result alike, so a path that was stored and read back can be compared
        // whole.
        ASSERT_TRUE(Foundation::ParseJson(withFolder(c.params), params));
        ASSERT_TRUE(Foundation::ParseJson(withFolder(c.result), expected));
        EXPECT_EQ(Result(c.method, params), expected);
    }
    EXPECT_STREQ(customerInfo_->GetNetProtocolType(), "Protocol2");
    EXPECT_STREQ(customerInfo_->GetWebType(), "a");
    EXPECT_TRUE(customerInfo_->IsSecureStream());
    // The port comes from JSON text carried inside a string member: the page sends "info" as a
    // string, whose own "info" object holds rtspPort 8554.
    EXPECT_EQ(customerInfo_->GetSecurePort(), 8554);
    EXPECT_EQ(customerInfo_->GetAudioChannelCount(), 2);
    EXPECT_TRUE(customerInfo_->GetTunnelEnable());
    EXPECT_EQ(customerInfo_->GetTlsType(), 3);
    // The stored list for device 7 is ["a", "b"], so "b" is granted and "c" is not. A device
    // without a list is not restricted.
    EXPECT_TRUE(customerInfo_->HasDeviceAuthority(7, "b"));
    EXPECT_FALSE(customerInfo_->HasDeviceAuthority(7, "c"));
    EXPECT_TRUE(customerInfo_->HasDeviceAuthority(8, "c"));  // no list stored
    EXPECT_TRUE(customerInfo_->IsKmsEncrypted());
    EXPECT_STREQ(customerInfo_->GetRtspSalt(), "pepper");
    EXPECT_STREQ(customerInfo_->GetProductField(), "ZORA");
    EXPECT_TRUE(platform::Shell::log().empty());  // nothing was opened
}

// Reads the facts before any page call has set them, so the expected texts are the defaults; a
// change to a default has to be made here too.
TEST_F(CustomerFactsTest, DefaultsAndSlots) {
    EXPECT_STREQ(customerInfo_->GetNetProtocolType(), "Protocol3");
    EXPECT_STREQ(customerInfo_->GetProductField(), "IPC");
    EXPECT_STREQ(customerInfo_->GetRtspType(), "rtsp");
    // Storage type 7 has the key "pic", while 8 and -1 lie outside the known types and answer an
    // empty text rather than null.
    EXPECT_STREQ(customerInfo_->GetStoragePathKey(8), "");
    EXPECT_STREQ(customerInfo_->GetStoragePathKey(-1), "");
    EXPECT_STREQ(customerInfo_->GetStoragePathKey(7), "pic");
    EXPECT_TRUE(customerInfo_->Slot17.empty());
    EXPECT_TRUE(customerInfo_->SetChannelAttribute(3, 1, 2));
    // The second set also answers true but does not replace the first: attribute 1 of channel 3
    // stays 2. Attribute 2 was never set and reads as 1.
    EXPECT_TRUE(customerInfo_->SetChannelAttribute(3, 1, 5));
    EXPECT_EQ(customerInfo_->GetChannelAttribute(3, 1), 2);
    EXPECT_EQ(customerInfo_->GetChannelAttribute(3, 2), 1);
    EXPECT_TRUE(customerInfo_->HasChannelAttributes());
    // An unset handle value reads as 1 as well, but here a later set does replace what is stored.
    EXPECT_EQ(customerInfo_->GetHandleValue(4), 1);
    customerInfo_->SetHandleValue(4, 9);
    EXPECT_EQ(customerInfo_->GetHandleValue(4), 9);
    EXPECT_FALSE(customerInfo_->HasStoragePath(nullptr));
    EXPECT_FALSE(customerInfo_->HasIvsClass("Face"));
}

// Each row is applied on top of the one before, so it also shows that old settings give way: after
// the secure stream on 8554, the second row must bring back an unencrypted one on port 80. The
// port sent as the text "443" does not make the stream secure, while the number 4443 does.
TEST_F(CustomerFactsTest, SecureStreamSettings) {
    struct Case {
        const char* method;
        const char* text;
        bool secure;
        int port;
    };
    const std::vector<Case> cases = {
        {"SetCustomerInfo", R"({"info": {"StreamEncrypted": true, "rtspPort": 8554}})", true, 8554},
        {"SetCustomerInfo", R"({"info": {"httpsEnable": true, "httpsPort": "443"}})", false, 80},
        {"SetCustomerInfo", R"({"info": {"httpsEnable": true, "httpsPort": 4443}})", true, 4443},
        {"SetDeviceConfig",
         R"({"https": {"enable": false, "port": 443}, "rtspOverTls": {"enable": true, "port": 9554}})", true,
         9554},
        {"SetDeviceConfig", R"({"https": {"enable": true}})", false, 554},
        {"SetDeviceConfig", R"({"https": {"enable": true, "port": 8443}})", true, 8443},
    };
    // The SetDeviceConfig rows name a device, so one has to be logged in before the loop starts.
    const int device = Login("10.1.0.5");
    ASSERT_GT(device, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Json::Value params;
        // The two methods take their JSON text under different names: "info" for the customer info
        // and "config" for the device configuration, which also needs the device's ID.
        params[std::string(c.method) == "SetCustomerInfo" ? "info" : "config"] = c.text;
        if (std::string(c.method) == "SetDeviceConfig") {
            params["deviceID"] = device;
        }
        EXPECT_TRUE(Result(c.method, params).asBool());
        EXPECT_EQ(customerInfo_->IsSecureStream(), c.secure);
        EXPECT_EQ(customerInfo_->GetSecurePort(), c.port);
    }
    // Comes after the loop so that this customer info cannot disturb the stream rows. Only classes
    // in the list are reported: "Plate" is there, "Car" is not.
    Json::Value ivs;
    ivs["info"] = R"({"info": {"ivs": {"Class": ["Face", "Plate"]}}})";
    Result("SetCustomerInfo", ivs);
    EXPECT_TRUE(customerInfo_->HasIvsClass("Plate"));
    EXPECT_FALSE(customerInfo_->HasIvsClass("Car"));
}

// Two devices are logged in and only one is configured at a time, which separates the settings of
// a device from those of the page. The stream questions without a device ID follow the latest
// login, here the second device.
TEST_F(CustomerFactsTest, DeviceConfigHoldsForTheDeviceItNames) {
    const int first = Login("10.1.0.5");
    const int second = Login("10.1.0.6");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    const char* tls =
        R"({"https": {"enable": false, "port": 443}, "rtspOverTls": {"enable": true, "port": 9554}})";
    EXPECT_TRUE(Result("SetDeviceConfig", Params({{"deviceID", first}, {"config", tls}})).asBool());
    int port = 0;
    EXPECT_TRUE(customerInfo_->GetDeviceSecureStream(first, &port));
    EXPECT_EQ(port, 9554);
    EXPECT_FALSE(customerInfo_->GetDeviceSecureStream(second, &port)) << "the other device keeps the page's";
    // The port still held 9554 from the first device, so 80 shows that the call fills it in even
    // when it answers false.
    EXPECT_EQ(port, 80);
    EXPECT_FALSE(customerInfo_->IsSecureStream()) << "the latest login is the second";

    // 0 names the latest login; a device not logged in changes nothing.
    const char* https = R"({"https": {"enable": true, "port": 8443}})";
    EXPECT_TRUE(Result("SetDeviceConfig", Params({{"deviceID", 0}, {"config", https}})).asBool());
    EXPECT_TRUE(customerInfo_->GetDeviceSecureStream(second, &port));
    EXPECT_EQ(port, 8443);
    EXPECT_EQ(customerInfo_->GetSecurePort(), 8443);
    EXPECT_FALSE(Result("SetDeviceConfig", Params({{"deviceID", 99}, {"config", ""}})).asBool());
    // The first device keeps its 9554 although the second was configured and an unknown device was
    // named in between.
    EXPECT_TRUE(customerInfo_->GetDeviceSecureStream(first, &port));
    EXPECT_EQ(port, 9554);

    // The page's customer info is its latest word for every device.
    EXPECT_TRUE(Result("SetCustomerInfo", Params({{"info", ""}})).asBool());
    EXPECT_FALSE(customerInfo_->GetDeviceSecureStream(first, &port));
    EXPECT_FALSE(customerInfo_->GetDeviceSecureStream(second, &port));
}

TEST_F(CustomerFactsTest, FileNamesOfTheCustomerFacts) {
    // Month, day, hour, minute and second have one digit each, so the expected names also check
    // the padding to two: 3 and 5 become 0305, and 7, 8, 9 become 070809.
    const FileNameTime time{2024, 3, 5, 7, 8, 9};
    EXPECT_EQ(customerInfo_->MakeFileName(0, 0, &time, "jpg"), "20240305_070809.jpg");
    Result("SetProductField", Params({{"field", "Camera"}}));
    // The product field chooses the pattern of the name. With the same arguments "Camera" leaves
    // the front empty and puts a dash between date and time, while "ZORA" opens with its own name,
    // adds "main" after the channel and runs date and time together.
    EXPECT_EQ(customerInfo_->MakeChannelFileName(0, 3, &time, "dav"), "-channel1-20240305-070809.dav");
    Result("SetProductField", Params({{"field", "ZORA"}}));
    EXPECT_EQ(customerInfo_->MakeChannelFileName(0, 3, &time, "dav"), "ZORA-channel1main-20240305070809.dav");
}

TEST_F(CustomerFactsTest, FilesThroughTheHostFileService) {
    const std::string path = tempDir_ + "/plates.csv";
    Json::Value params = Params({{"fileName", path}, {"data", "plate"}, {"mode", "ab"}, {"encode", ""}});
    EXPECT_EQ(Result("WritePlateLibFile", params).asInt(), 5);
    // The same call again appends, as the mode is "ab". Each call answers 5, the length of
    // "plate", so the three bytes of the mark are not counted; the file ends up with 3 + 5 + 5 =
    // 13 bytes.
    EXPECT_EQ(Result("WritePlateLibFile", params).asInt(), 5);
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBFplateplate");  // one byte-order mark only

    const std::string text = tempDir_ + "/a.txt";
    EXPECT_EQ(Result("WriteFile", Params({{"fileName", text}, {"data", "hello"}, {"mode", "wb"}})).asInt(),
              5);
    EXPECT_EQ(Result("ReadFile", Params({{"fileName", text}})).asString(), "hello");
    EXPECT_EQ(Result("GetFileEncoding", Params({{"fileName", text}})).asString(), "UTF-8");
    {
        // The inner block closes the stream, which puts the bytes into the file before the
        // encoding is asked for.
        std::ofstream gb(tempDir_ + "/gb.txt", std::ios::binary);
        gb << "\xC4\xE3\xBA\xC3";  // two characters of code page 936, not UTF-8
    }
    EXPECT_EQ(Result("GetFileEncoding", Params({{"fileName", tempDir_ + "/gb.txt"}})).asString(), "GB2312");
    // The name of 261 characters is one over the limit of the page methods, and the refusal shows
    // as a count of 0.
    EXPECT_EQ(
        Result("WriteFile", Params({{"fileName", std::string(261, 'x')}, {"data", "d"}, {"mode", "wb"}}))
            .asInt(),
        0);
    EXPECT_TRUE(Result("RemoveFile", Params({{"fileName", text}})).asBool());
    struct stat info {};
    // Asks the file system itself, so a method that merely answered true would not pass.
    EXPECT_NE(::stat(text.c_str(), &info), 0);
}

// A few bytes appended through the page to a long file go to the file itself: no copy of it is
// written (the file of 100 MiB is sparse, but a copy would write every byte of it).
TEST_F(CustomerFactsTest, AnAppendThroughThePageWritesOnlyItsBytes) {
    const std::string text = tempDir_ + "/long.log";
    const std::string data = tempDir_ + "/long.bin";
    // 100 << 20 is 104857600 bytes. Each file is created empty and then extended, which sets its
    // length without writing the content.
    const std::uintmax_t size = 100u << 20;
    for (const std::string& path : {text, data}) {
        std::ofstream{path};
        std::filesystem::resize_file(path, size);
    }
    // The counter covers the whole process, so only the difference around one call says anything;
    // it is read anew before the second append.
    std::uintmax_t written = PlatformTesting::BytesWrittenByProcess();
    EXPECT_EQ(
        Result("WriteFile", Params({{"fileName", text}, {"data", "9 bytes.\n"}, {"mode", "ab"}})).asInt(), 9);
    // The bound of 1 MiB lies far above the 9 bytes appended and far below the 100 MiB of a copy,
    // so a few other writes of the process do no harm.
    EXPECT_LT(PlatformTesting::BytesWrittenByProcess() - written, 1u << 20) << "no copy of the file";
    EXPECT_EQ(std::filesystem::file_size(text), size + 9);
    written = PlatformTesting::BytesWrittenByProcess();
    // Twelve base64 characters without padding carry nine bytes, hence the same growth of 9 as for
    // the text file.
    EXPECT_TRUE(Result("WriteBase64Data", Params({{"path", data}, {"data", "OSBieXRlcy4K"}, {"mode", "ab"}}))
                    .asBool());
    EXPECT_LT(PlatformTesting::BytesWrittenByProcess() - written, 1u << 20) << "no copy of the file";
    EXPECT_EQ(std::filesystem::file_size(data), size + 9);
}

// A folder of its own right below the system's temporary root with a short name, so that the path
// of a name of 250 bytes in it stays within the 260 characters of the page methods.
class ShortFolder {
  public:
    const std::string& Path() const { return path_; }

  private:
    // Has to be declared before path_: members are initialised in the order of their declaration,
    // and path_ reads the folder's path.
    const platform::RunFolder folder_{"s", platform::RunFolder::ShortRoot()};
    const std::string path_ = folder_.Path().string();
};

// A name of some 250 bytes (as long as the page methods' 260 characters allow in the short folder),
// written anew and appended to, through both page writers: the helper's temporary beside it fits the
// file system's limit as the name itself does.
TEST_F(CustomerFactsTest, LongNamesAreWrittenThroughThePageWriters) {
    ShortFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The JSON file named here lies in tempDir_, not in the short folder, so it does not appear in
    // the listing at the end of the test.
    ScopedPageFileFolders folders(tempDir_ + "/short.json", {folder.Path()});
    // From the 260 characters the folder, one slash and four for the extension are taken off. A
    // folder path of 12 characters leaves 243; one of up to 9 gives the full 246, which with the
    // extension is a name of 250 bytes.
    const std::size_t stem = std::min<std::size_t>(246, 260 - folder.Path().size() - 1 - 4);
    // Holds for folder paths of up to 15 characters (260 - 15 - 5 = 240). With a longer one the
    // names would be too short to test the limit, so the test stops instead of passing without
    // meaning.
    ASSERT_GE(stem, 240u) << folder.Path();
    const std::string text = folder.Path() + "/" + std::string(stem, 't') + ".txt";
    const std::string data = folder.Path() + "/" + std::string(stem, 'd') + ".bin";
    ASSERT_LE(text.size(), 260u);
    EXPECT_EQ(Result("WriteFile", Params({{"fileName", text}, {"data", "first"}, {"mode", "wb"}})).asInt(),
              5);
    EXPECT_EQ(Result("WriteFile", Params({{"fileName", text}, {"data", "+next"}, {"mode", "ab"}})).asInt(),
              5);
    EXPECT_EQ(ReadAll(text), "first+next");
    EXPECT_TRUE(
        Result("WriteBase64Data", Params({{"path", data}, {"data", "YWI="}, {"mode", "wb"}})).asBool());
    // Each piece is complete base64 with its own padding and carries two bytes. The result "abcd"
    // shows that the decoded bytes are appended, not the encoded text.
    EXPECT_TRUE(
        Result("WriteBase64Data", Params({{"path", data}, {"data", "Y2Q="}, {"mode", "ab"}})).asBool());
    EXPECT_EQ(ReadAll(data), "abcd");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        left.push_back(entry.path().string());
    }
    // One text file and one data file are all that may be in the folder after four writes; a
    // temporary that stayed behind would make it three.
    EXPECT_EQ(left.size(), 2u) << "no temporary left";
}

// A file outside the folders a page may use is neither read, written nor removed, whichever way the
// path leads there, and a storage folder the page sets does not widen them.
TEST_F(CustomerFactsTest, FilesOutsideThePageFoldersAreRefused) {
    const std::string inside = tempDir_ + "/inside";
    const std::string outside = tempDir_ + "/outside";
    ::mkdir(inside.c_str(), 0700);
    ::mkdir(outside.c_str(), 0700);
    // Narrows the page to one subfolder, so that a sibling folder of the same test can serve as
    // the forbidden place. The object has to live until the end of the test, as the checks rely on
    // the narrowed list.
    ScopedPageFileFolders folders(tempDir_ + "/narrow.json", {inside});
    const std::string target = outside + "/kept.txt";
    std::ofstream(target) << "kept";
    // Through this link a path can begin with the permitted folder and still end outside it, so
    // comparing the beginning of the text would not be enough to refuse it.
    ASSERT_EQ(::symlink(outside.c_str(), (inside + "/link").c_str()), 0);
    // The answers of these two calls are not checked; what counts is that the loop below is still
    // refused after them.
    Result("SetStoragePath", Params({{"pathKey", "LiveSnapshot"}, {"path", outside}}));
    Result("SetStoragePath", Params({{"pathKey", "pic"}, {"path", "/"}}));
    struct Refusal {
        const char* method;
        Json::Value result;
    };
    // Each method reports a refusal in its own type: the writers a count of 0, the readers an
    // empty text, the removal false.
    const std::vector<Refusal> refusals = {{"WriteFile", 0},
                                           {"WritePlateLibFile", 0},
                                           {"ReadFile", ""},
                                           {"GetFileEncoding", ""},
                                           {"RemoveFile", false}};
    // The same file is reached in three ways: by its plain path, by stepping up with "..", and
    // through the link.
    for (const std::string& path : {target, inside + "/../outside/kept.txt", inside + "/link/kept.txt"}) {
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(std::string(refusal.method) + " " + path);
            Json::Value params = Params({{"fileName", path}});
            const std::string method = refusal.method;
            if (method == "WriteFile" || method == "WritePlateLibFile") {
                params["data"] = "new";
                // Mode "wb" would replace the content if the call got through, so the comparison
                // with "kept" would notice it.
                params["mode"] = "wb";
            }
            if (method == "WritePlateLibFile") {
                params["encode"] = "";
            }
            EXPECT_EQ(Result(refusal.method, params), refusal.result);
            // Checked after every call, not once at the end, so that the trace names the method
            // and the path that changed the file.
            EXPECT_EQ(ReadAll(target), "kept");
        }
    }
    EXPECT_EQ(Result("ReadFile", Params({{"fileName", "/etc/passwd"}})).asString(), "");
    // A camera's plate list answers its own failure value.
    Result("SetProductField", Params({{"field", "Camera"}}));
    EXPECT_EQ(Result("WritePlateLibFile",
                     Params({{"fileName", target}, {"data", "new"}, {"mode", "wb"}, {"encode", ""}}))
                  .asInt(),
              -1);
    EXPECT_EQ(ReadAll(target), "kept");
    // Inside, the same calls work.
    const std::string own = inside + "/own.txt";
    // The counterpart to the loop: methods that refused every path would pass the checks above but
    // fail here.
    EXPECT_EQ(Result("WriteFile", Params({{"fileName", own}, {"data", "mine"}, {"mode", "wb"}})).asInt(), 4);
    EXPECT_EQ(Result("ReadFile", Params({{"fileName", own}})).asString(), "mine");
    EXPECT_TRUE(Result("RemoveFile", Params({{"fileName", own}})).asBool());
}

// Opening goes by what the path is: an existing picture or folder is passed to the shell, while a
// script, or a file named where a folder is expected, is refused. The shell's log shows what was
// really handed over.
TEST_F(CustomerFactsTest, OnlyExistingPicturesAndFoldersAreOpened) {
    const std::string picture = tempDir_ + "/shot.jpg";
    std::ofstream(picture) << "x";
    const std::string program = tempDir_ + "/tool.sh";
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0755);
    // With this program name it is the parameter that gets opened, as a file, and the log must
    // name the picture instead of the program.
    EXPECT_TRUE(
        Result("OpenProcess", Params({{"szProcessName", "rundll32.exe"}, {"szParam", picture}})).asBool());
    // A folder given as the program name is opened as a folder, and the text in szParam is
    // dropped.
    EXPECT_TRUE(
        Result("OpenProcess", Params({{"szProcessName", tempDir_}, {"szParam", "--anything"}})).asBool());
    EXPECT_FALSE(Result("OpenProcess", Params({{"szProcessName", program}, {"szParam", ""}})).asBool());
    // The script is refused here too, so the rule holds for a path in the parameter just as for
    // one in the program name.
    EXPECT_FALSE(
        Result("OpenProcess", Params({{"szProcessName", "rundll32.exe"}, {"szParam", program}})).asBool());
    EXPECT_TRUE(Result("OpenFolder", Params({{"directory", tempDir_}})).asBool());
    EXPECT_FALSE(Result("OpenFolder", Params({{"directory", picture}})).asBool());
    const auto log = platform::Shell::log();
    // The three entries are the two accepted OpenProcess calls and the accepted OpenFolder call; a
    // refused call leaves none.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].file, picture);
    EXPECT_EQ(log[0].parameters, "");  // no page text reaches a command line
    EXPECT_EQ(log[1].file, tempDir_);
    EXPECT_EQ(log[1].parameters, "");
}

TEST_F(CustomerFactsTest, LastQualifyingAdapterIsReported) {
    auto adapter = [](const char* name, int type, std::vector<uint8_t> mac, const char* ip) {
        platform::AdapterInfo info;
        // Name and description get the same text, so it makes no difference which of them a check
        // of the adapter looks at.
        info.name = name;
        info.description = name;
        info.type = type;
        info.hardwareAddress = std::move(mac);
        info.ipAddress = ip;
        return info;
    };
    platform::Adapters::setListForTesting(std::vector<platform::AdapterInfo>{
        adapter("eth0", 6, {0, 1, 2, 3, 4, 5}, "10.0.0.1"),
        adapter("eth1", 6, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, "10.0.0.2"),
        adapter("Loopback lo", 6, {1, 1, 1, 1, 1, 1}, "127.0.0.1"),
        adapter("wlan0", 71, {2, 2, 2, 2, 2, 2}, "10.0.0.3"),
        adapter("eth2", 6, {3, 3, 3, 3, 3, 3}, "0.0.0.0"),
    });
    // The adapter list of this program's platform layer: an object of the class made here.
    Avcore::CCustomerInfor facts(&context_);
    Json::Value info;
    ASSERT_TRUE(Foundation::ParseJson(facts.GetClientNetAdapterInfo(), info));
    // The answer is already parsed into info, so the made-up list can be withdrawn before the
    // checks.
    platform::Adapters::setListForTesting(std::nullopt);
    EXPECT_EQ(info["Adapter"]["IP"], "10.0.0.2");
    EXPECT_EQ(info["Adapter"]["MAC"], "AA:BB:CC:DD:EE:FF");
}

}  // namespace
