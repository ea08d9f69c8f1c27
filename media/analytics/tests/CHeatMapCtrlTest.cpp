// The device heat map: the device's heat-map service is a fake answering a grid for the asked span;
// the play library's size query and frame grab are fakes answering a flat grey frame.
#include "media/analytics/CHeatMapCtrl.h"

#include <gtest/gtest.h>

#include "interfaces/tests/DeviceCallsAtOnce.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/tests/PageArgument.h"
#include "media/analytics/HeatMapImage.h"
#include "media/analytics/tests/FlatFrame.h"
#include "media/overlays/tests/OverlayHost.h"
#include "platform/RunFolder.h"

namespace {

using OverlayTesting::OverlayHost;

// Both sizes stay below 256, so the saving test can check the low byte of the width and of the
// height in the bitmap header and leave the higher bytes alone.
constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 48;
constexpr auto FakeQueryInfo = &AnalyticsTesting::FrameSizeQuery<kFrameWidth, kFrameHeight>;
constexpr auto FakeGrab = &AnalyticsTesting::FlatFrameGrab<90>;

// Runs the control against fakes that share this fixture's state. A page call made by Create()
// reaches Transmit and TransmitEx, which log each request in requests_, and the finished picture's
// path reaches Shown. Tests change object_, grid_, sentBytes_, gridReply_ or folder_ before
// Create(), because the fakes read them at the moment they are called.
class HeatMapCtrlTest : public OverlayHost {
  protected:
    void SetUp() override {
        // The resolver in place is copied before the slot is rebound, because Resolve hands it the
        // names it does not answer itself.
        resolve_ = context_.ResolveFunction;
        context_.ResolveFunction.bind(this, &HeatMapCtrlTest::Resolve);
        devices_ = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        devices_->TransmitInfoOf.bind(this, &HeatMapCtrlTest::Transmit);
        devices_->TransmitInfoExOf.bind(this, &HeatMapCtrlTest::TransmitEx);
        worker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(devices_);
        logins_ = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        logins_->GetLastLoginResult.bind(this, &HeatMapCtrlTest::Login);
        shapes_ = RegisterEmpty<Partsdeck::IShapeEleDrawSet>();
        shapes_->DrawImageShape.bind(this, &HeatMapCtrlTest::Shown);
        customer_->GetStoragePath.bind(this, &HeatMapCtrlTest::StoragePath);
        files_->GetRootPath.bind(this, &HeatMapCtrlTest::RootPath);
        files_->DeleteFile.bind(this, &HeatMapCtrlTest::Delete);
        // The folder is only named here, not created. The normal test finds a picture in it, so
        // making it is the control's work.
        folder_ = base_ + "/snaps";
        PermitFolders({base_});
        grid_.assign(16, 0);
        // Only the first two cells of the 4 x 4 grid are hot. The picture therefore has a coloured
        // corner and a plain one to compare, and the grid is not the all-zero one that answers
        // nothing.
        grid_[0] = grid_[1] = 200;
        ctrl_ = std::make_unique<Avcore::CHeatMapCtrl>(&context_);
        StartUp();
    }
    // The control is declared before folder_, grid_ and the recording vectors, so plain member
    // destruction would end those first. Resetting it here ends it while what the bound fakes use
    // still exists.
    void TearDown() override { ctrl_.reset(); }

    void* Resolve(const char* module, const char* name) {
        // A null name becomes an empty string, since building a std::string from a null pointer is
        // undefined.
        const std::string n = name == nullptr ? "" : name;
        if (n == "REEL_QueryInfo") {
            return reinterpret_cast<void*>(FakeQueryInfo);
        }
        if (n == "REEL_GetPicBMPEx") {
            return reinterpret_cast<void*>(FakeGrab);
        }
        return resolve_(module, name);
    }
    int Login() { return 77; }
    // Plays the plain requests. The instance request is answered with object_ as its result, and
    // other methods are answered with true. The login must be the 77 that Login() hands out.
    bool Transmit(int login, const char* request, char* reply, int size, int) {
        Json::Value root;
        Foundation::ParseJson(request, root);
        requests_.push_back(root);
        EXPECT_EQ(login, 77);
        const std::string method = root["method"].asString();
        const std::string answer =
            method == "HeatMap.factory.instance" ? "{\"result\": " + std::to_string(object_) + "}" : "{\"result\": true}";
        // snprintf keeps within the caller's buffer and ends the text with a zero, cutting an
        // answer that is too long.
        std::snprintf(reply, static_cast<std::size_t>(size), "%s", answer.c_str());
        return true;
    }
    // Plays the request that returns the grid: the JSON answer goes to reply and the cells go to
    // the binary buffer. The two are set separately, so a test can announce 16 cells in gridReply_
    // and deliver fewer through sentBytes_.
    bool TransmitEx(int, const char* request, char* reply, int size, const void*, int,
                    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary* binary, int) {
        Json::Value root;
        Foundation::ParseJson(request, root);
        requests_.push_back(root);
        const std::string& answer = gridReply_;
        std::snprintf(reply, static_cast<std::size_t>(size), "%s", answer.c_str());
        // On entry binary->size is the room in the buffer, and on return it is the number of bytes
        // written. sentBytes_ must not exceed grid_.size(), because the copy below reads that many
        // cells.
        const int n = std::min<int>(sentBytes_, binary->size);
        std::memcpy(binary->buffer, grid_.data(), static_cast<std::size_t>(n));
        binary->size = n;
        return true;
    }
    void Shown(const char* path, int) {
        shown_.push_back(path);
        // The size is taken during the call because the file is deleted once shown. A missing file
        // is recorded as 0.
        shownSize_.push_back(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0);
    }
    const char* StoragePath(const char*) { return folder_.c_str(); }
    const char* RootPath() { return "/"; }
    // Really removes the file, so a test can check on disk that the shown picture is gone.
    int Delete(const char* path) { return std::remove(path) == 0 ? 0 : -1; }

    Json::Value Create(const std::string& begin = "2023-05-01 10:00:00", const std::string& end = "2023-05-01 11:00:00") {
        Json::Value params;
        params["beginTime"] = begin;
        params["endTime"] = end;
        params["type"] = 2;
        params["channel"] = 1;
        return Call("CreateHeatMap", params);
    }
    // Goes through the page's call table, unlike the tests that call SaveHeatMap on the object.
    // When no save is registered the reply is not a bool, which a direct call could not show.
    Json::Value Save(const std::string& path) {
        Json::Value params;
        params["filePath"] = path;
        return Call("SaveHeatMap", params);
    }
    std::vector<std::string> Methods() {
        std::vector<std::string> out;
        for (const Json::Value& r : requests_) {
            out.push_back(r["method"].asString());
        }
        return out;
    }

    Foundation::ResolveFunctionSlot resolve_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> logins_;
    Foundation::CSharedPtr<Partsdeck::IShapeEleDrawSet> shapes_;
    std::unique_ptr<Avcore::CHeatMapCtrl> ctrl_;
    const platform::RunFolder own_{"heatctrl"};
    // Must stay below own_: members are initialised in declaration order, and this one reads the
    // run folder's path.
    const std::string base_ = own_.Path().string();
    std::string folder_;
    std::vector<std::uint8_t> grid_;
    int sentBytes_ = 16;
    std::string gridReply_ = "{\"result\": true, \"params\": {\"width\": 4, \"height\": 4}}";
    int object_ = 4321;
    std::vector<Json::Value> requests_;
    std::vector<std::string> shown_;
    std::vector<std::uintmax_t> shownSize_;
};

TEST_F(HeatMapCtrlTest, ASpanAnswersItsFileNameShowsThePictureAndDestroysTheDeviceObject) {
    // The name is the two times with their dashes, spaces and colons removed, joined by "~":
    // "2023-05-01 10:00:00" becomes 20230501100000.
    EXPECT_EQ(Create(), "20230501100000~20230501110000.bmp");
    EXPECT_EQ(Methods(), (std::vector<std::string>{"HeatMap.factory.instance", "HeatMap.getPicByTime", "HeatMap.destroy"}));
    const Json::Value& info = requests_[1]["params"]["info"];
    // The id from the instance answer has to come back in the grid request and again in the
    // destroy request, or the device could not tell which object is meant.
    EXPECT_EQ(requests_[1]["object"].asInt(), 4321);
    EXPECT_EQ(info["StartTime"].asString(), "2023-05-01 10:00:00");
    EXPECT_EQ(info["PlanId"].asInt(), 2);
    EXPECT_EQ(info["PtzPresetId"].asInt(), 2);
    EXPECT_EQ(requests_[2]["object"].asInt(), 4321);
    EXPECT_EQ(requests_[0]["params"]["channel"].asInt(), 1);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], folder_ + "/20230501100000~20230501110000.bmp");
    // The file holds the 24-bit header and the whole kept buffer of w x h x 4 bytes; it is gone
    // once shown.
    EXPECT_EQ(shownSize_[0], 54u + kFrameWidth * kFrameHeight * 4u);
    EXPECT_FALSE(std::filesystem::exists(shown_[0]));
}

TEST_F(HeatMapCtrlTest, SavingWritesTheKeptPictureWhichDecodesAsABitmap) {
    const std::string saved = base_ + "/saved.bmp";
    ASSERT_EQ(Create(), "20230501100000~20230501110000.bmp");
    ASSERT_EQ(Save(saved), true);
    std::ifstream file(saved, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 24-bit pixels need 54 + 64 x 3 x 48 = 9270 bytes. The check is a lower bound because the
    // kept buffer has room for four bytes a pixel and may be written whole.
    ASSERT_GE(bytes.size(), 54u + kFrameWidth * 3u * kFrameHeight);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[18], kFrameWidth);
    EXPECT_EQ(bytes[22], kFrameHeight);
    EXPECT_EQ(bytes[28], 24);
    // The grid's hot top-left cells are coloured; the bottom-right shows the frame's grey.
    const int stride = Avcore::HeatMapImage::BitmapStride(kFrameWidth, 24);
    // Rows are stored bottom first, as the positive height says. With a stride of 192, file row 28
    // is picture row 19 from the top, and the pixel is the one in column 4. Index 2 is its red
    // byte, since bitmap pixels are stored blue, green, red.
    const unsigned char* top = &bytes[54 + static_cast<std::size_t>((kFrameHeight - 20) * stride + 4 * 3)];
    EXPECT_NE(top[2], 90);
    // File row 2 is picture row 45, near the bottom edge, and column 60 is near the right one. The
    // grid is zero there, so the grabbed grey must come through unchanged.
    const unsigned char* corner = &bytes[54 + static_cast<std::size_t>(2 * stride + 60 * 3)];
    EXPECT_EQ(corner[0], 90);
}

TEST_F(HeatMapCtrlTest, SaveBeforeAnyPictureIsFalse) {
    // This control was never started, while ctrl_ was started by SetUp. Neither has composed a
    // picture, and both must refuse.
    Avcore::CHeatMapCtrl fresh(&context_);
    EXPECT_FALSE(fresh.SaveHeatMap(FoundationTesting::PageArgument<Foundation::WritePath>(base_ + "/x.bmp")));
    EXPECT_FALSE(ctrl_->SaveHeatMap(FoundationTesting::PageArgument<Foundation::WritePath>(base_ + "/x.bmp")));
}

TEST_F(HeatMapCtrlTest, AnAllZeroGridOrAShortGridAnswersNothingAndKeepsTheDeviceObject) {
    grid_.assign(16, 0);
    EXPECT_EQ(Create(), "");
    // One cell is made hot so that the missing byte alone can be the reason for the second empty
    // answer.
    grid_[3] = 9;
    sentBytes_ = 15;  // fewer bytes than the announced 4 x 4
    EXPECT_EQ(Create(), "");
    // No destroy request follows a grid that gives no picture, and the second Create() asks for a
    // new instance instead of using the first one again.
    EXPECT_EQ(Methods(), (std::vector<std::string>{"HeatMap.factory.instance", "HeatMap.getPicByTime",
                                                   "HeatMap.factory.instance", "HeatMap.getPicByTime"}));
    EXPECT_TRUE(shown_.empty());
    EXPECT_FALSE(ctrl_->SaveHeatMap(FoundationTesting::PageArgument<Foundation::WritePath>(base_ + "/x.bmp")));
}

TEST_F(HeatMapCtrlTest, AGridSizePastSixtyFourBitsAnswersNothing) {
    // The width is 2^64 - 1, the largest unsigned 64-bit number. Multiplied by the height of 4 it
    // wraps, so a cell count taken without a range check would be meaningless.
    gridReply_ = "{\"result\": true, \"params\": {\"width\": 18446744073709551615, \"height\": 4}}";
    EXPECT_EQ(Create(), "");
}

TEST_F(HeatMapCtrlTest, NoDeviceObjectAnswersNothing) {
    // The instance request now answers 0, which counts as no object: the control stops there and
    // sends neither a grid nor a destroy request.
    object_ = 0;
    EXPECT_EQ(Create(), "");
    EXPECT_EQ(Methods(), std::vector<std::string>{"HeatMap.factory.instance"});
}

TEST_F(HeatMapCtrlTest, AFolderThatCannotBeMadeAnswersNothingAndRegistersNoSave) {
    // A regular file stands where a parent folder is needed, so no folder can be created below it.
    // The temporary stream closes at the end of the statement, which puts the file on disk before
    // Create() runs.
    std::ofstream(base_ + "/blocker") << "x";
    folder_ = base_ + "/blocker/snaps";
    EXPECT_EQ(Create(), "");
    const Json::Value reply = Save(base_ + "/x.bmp");
    // A reply that is not a bool shows that the page has no SaveHeatMap to call, as opposed to one
    // that ran and returned false.
    EXPECT_FALSE(reply.isBool()) << reply;
    // The composed picture was kept all the same.
    EXPECT_TRUE(ctrl_->SaveHeatMap(FoundationTesting::PageArgument<Foundation::WritePath>(base_ + "/x.bmp")));
}

TEST_F(HeatMapCtrlTest, TimesThatWouldLeaveTheFolderAnswerNothing) {
    // The times become part of a file name, so a time containing "../" could lead the picture out
    // of the storage folder. It is refused before anything is shown.
    EXPECT_EQ(Create("../../etc/x", "y"), "");
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(Avcore::CHeatMapCtrl::FileNameOf("2023-05-01 10:00:00", "2023-05-01 11:00:00"),
              "20230501100000~20230501110000.bmp");
}

}  // namespace

// The login ended while the device's worker fetched the grid: the page hears "" and nothing is
// shown or kept to save.
TEST_F(HeatMapCtrlTest, AHeatMapWhoseLoginEndedWhileItWaitedAnswersNothing) {
    // Must be set before Create(), since the device call is carried out within it.
    worker_->SetLoginHeld(false);
    EXPECT_EQ(Create(), "");
    // Three requests are the full sequence of instance, grid and destroy. The empty answer
    // therefore comes from the ended login, not from a device call that failed.
    EXPECT_EQ(requests_.size(), 3u) << "the device's part ran";
    EXPECT_TRUE(shown_.empty());
    // Compared with true instead of expecting false, because a save that was never registered
    // gives a reply that is not a bool.
    EXPECT_NE(Save(base_ + "/kept.bmp"), true);
}
