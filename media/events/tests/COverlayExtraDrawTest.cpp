// The extra marks an open overlay draws from the buffers the drawer hands it while it paints.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "media/events/CIVSFrameAnalyCtrl.h"
#include "media/events/tests/AnalysisHost.h"

namespace {

using namespace AnalysisTesting;
using Buffer = std::vector<unsigned char>;

// Copies bytes instead of writing through a cast pointer, so any offset works whatever the
// alignment of T. The callers name T because it sets how many bytes are written. There is no
// bounds check: at + sizeof(T) must lie within the buffer.
template <class T>
void Put(Buffer& buffer, size_t at, T value) {
    std::memcpy(buffer.data() + at, &value, sizeof(T));
}

// One object in plain numbers, which Objects packs into a record. The point x, y is the centre and
// w, h are half sizes: 100, 100, 10, 20 is drawn as the rectangle {90,120,110,80}.
struct Object {
    int id;
    int kind;
    int x, y, w, h;
    uint32_t flags = 0;
    int shownByte = 0;  // offset 784
    int number = 0;     // offset 788
    int distance = 0, speed = 0, radar = 0;
};

Buffer Objects(const std::vector<Object>& objects) {
    // Zero-filled, so bytes that no field below covers read as 0. Records follow each other
    // without gaps, at multiples of the record size.
    Buffer buffer(objects.size() * SketchlayApi::kExtraObjectSize, 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        const size_t at = i * SketchlayApi::kExtraObjectSize;
        const Object& o = objects[i];
        Put<int32_t>(buffer, at, o.id);
        buffer[at + 4] = static_cast<unsigned char>(o.kind);
        Put<int16_t>(buffer, at + 6, static_cast<int16_t>(o.x));
        Put<int16_t>(buffer, at + 8, static_cast<int16_t>(o.y));
        Put<int16_t>(buffer, at + 10, static_cast<int16_t>(o.w));
        Put<int16_t>(buffer, at + 12, static_cast<int16_t>(o.h));
        Put<uint32_t>(buffer, at + 52, o.flags);
        Put<uint16_t>(buffer, at + 744, static_cast<uint16_t>(o.distance));
        Put<uint16_t>(buffer, at + 748, static_cast<uint16_t>(o.speed));
        Put<uint16_t>(buffer, at + 752, static_cast<uint16_t>(o.radar));
        buffer[at + 784] = static_cast<unsigned char>(o.shownByte);
        Put<int32_t>(buffer, at + 788, o.number);
    }
    return buffer;
}

// One region of four corner points at `at`, with no further points.
void Region(Buffer& buffer, size_t at, int selector) {
    buffer[at + 1] = static_cast<unsigned char>(selector);
    // The corners are stored row by row, upper pair and then lower pair. The drawing swaps the
    // last two and repeats the first to get a closed ring. 8191 is the full extent: it becomes 640
    // across and 480 down.
    const int16_t corners[8] = {0, 0, 8191, 0, 0, 8191, 8191, 8191};
    std::memcpy(buffer.data() + at + 2, corners, sizeof(corners));
}

class COverlayExtraDrawTest : public AnalysisHost {
  protected:
    // The control is built and enabled before a frame is fed for the player, and the publisher is
    // subscribed last. The drawer log is then cleared so that setup calls stay out of the results.
    void SetUp() override {
        AnalysisHost::SetUp();
        ctrl_ = std::make_unique<Avcore::CIVSFrameAnalyCtrl>(&context_);
        signals_.interfaceInstantiation.Emit();
        signals_.implComLoaded.Emit();
        Json::Value on;
        on["enable"] = true;
        Call("SetIVSEnable", on);
        ASSERT_TRUE(analysisSet_->FeedIvsFrame(kNode, nullptr, kPlayer));
        ASSERT_TRUE(publishers_->Subscribe(kPlayer, Avcore::CIntelligentDrawInforPublisherMgr::Handler(
                                                        this, &COverlayExtraDrawTest::OnPublished)));
        ClearDrawerLog();
    }
    void TearDown() override {
        // The control was built on context_, so it is destroyed before the host takes its own
        // parts down.
        ctrl_.reset();
        AnalysisHost::TearDown();
    }
    // Keeps the type and length but not the pointer, whose buffer may not outlive the call.
    void OnPublished(int type, void*, int length) { published_.push_back({type, length}); }
    void Settings(const char* attribute, int mask, int radarSwitch = 0) {
        Json::Value text;
        text["szivsatr"] = attribute;
        Call("SetIVSattribute", text);
        Json::Value shape;
        shape["nSpecialShape"] = mask;
        shape["nIsDrawRadarObjID"] = radarSwitch;
        Call("SetSpecialShape", shape);
    }
    // Paints once with the buffer queued and answers the extra drawing calls made.
    std::vector<std::string> Draw(int type, const Buffer& buffer) {
        // Clearing first limits the answer to this one paint, and the prefix below leaves out the
        // ordinary drawing calls.
        ClearDrawerLog();
        QueueExtra(type, buffer);
        Paint();
        std::vector<std::string> drawn = DrawerCalls("SKETCH_Extra");
        return drawn;
    }

    std::unique_ptr<Avcore::CIVSFrameAnalyCtrl> ctrl_;
    std::vector<std::pair<int, int>> published_;
};

TEST_F(COverlayExtraDrawTest, DotsNeedWholeRecordsAndOnlyTheseArePublished) {
    // A dot record is 32 bytes, so 40 bytes are no whole number of them and the buffer is dropped,
    // neither drawn nor published. The valid dot at 100, 50 becomes an ellipse reaching 5 to each
    // side: {95,45,105,55}.
    EXPECT_TRUE(Draw(0, Buffer(40, 0)).empty());
    EXPECT_TRUE(published_.empty());
    Buffer dot(32, 0);
    Put<int32_t>(dot, 4, 100);
    Put<int32_t>(dot, 8, 50);
    Put<int32_t>(dot, 12, 0x123456);
    EXPECT_EQ(Draw(0, dot),
              std::vector<std::string>{"SKETCH_ExtraEllipse(" + P() + ",{95,45,105,55},0x123456)"});
    EXPECT_EQ(published_, (std::vector<std::pair<int, int>>{{0, 32}}));
}

TEST_F(COverlayExtraDrawTest, TheRegionAttributeDrawsRegionsInsteadOfObjects) {
    Settings("IVS_attribute95", 2);
    EXPECT_TRUE(Draw(1, Objects({{1, 2, 100, 100, 10, 10}})).empty());
    Buffer regions(SketchlayApi::kExtraRegionsSize, 0);
    // Byte 1 counts the groups. The first group starts at 168 with its number of regions, and the
    // first region follows two bytes later, at 170.
    regions[1] = 1;
    regions[168] = 1;
    Region(regions, 170, 0);
    const std::vector<std::string> drawn = Draw(2, regions);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0],
              "SKETCH_ExtraPolyLine(" + P() + ",[(0,0) (640,0) (640,480) (0,480) (0,0)],5,0x00FFFF,2)");
}

TEST_F(COverlayExtraDrawTest, WithMaskThreeTheFirstVehicleEndsTheBuffer) {
    Settings("", 3);
    // Kind 1 is passed over, then the kind 5 object has a shown byte of 0 and ends the buffer. The
    // third object is never reached, although its own shown byte is 1.
    EXPECT_TRUE(
        Draw(1, Objects({{1, 1, 50, 50, 5, 5}, {2, 5, 100, 100, 10, 10}, {3, 2, 200, 200, 10, 10, 0, 1, 9}}))
            .empty())
        << "the first vehicle is not to be shown, and nothing after it is drawn";
    // This time the first vehicle has its shown byte set, so it gets its rectangle and the number
    // 42. It still ends the buffer: the object at 300, 300 with number 9 leaves no trace.
    const std::vector<std::string> drawn =
        Draw(1, Objects({{2, 6, 100, 100, 10, 20, 0, 1, 42}, {3, 2, 300, 300, 5, 5, 0, 1, 9}}));
    const std::vector<std::string> expected = {
        "SKETCH_ExtraRectangle(" + P() + ",{90,120,110,80},0x00FF00,2)",
        "SKETCH_ExtraText(" + P() + ",\"42\",{90,80,110,80},0x0000FF,16,0,0,0)",
    };
    EXPECT_EQ(drawn, expected);
}

TEST_F(COverlayExtraDrawTest, ARadarObjectShowsItsDistanceAndSpeed) {
    Settings("", 1);
    // Bit 20 of the flags turns the object into a radar one: a line from x - w to x + w, here 180
    // to 220, replaces the rectangle. The text shows the radar number 77, not the id 8. Distance
    // and speed are held in hundredths, so 1234 reads "12.34m" and 5000 reads "50.00km/h".
    Object radar{8, 2, 200, 100, 20, 10, 1u << 20};
    radar.distance = 1234;
    radar.speed = 5000;
    radar.radar = 77;
    const std::vector<std::string> drawn = Draw(1, Objects({radar}));
    const std::vector<std::string> expected = {
        "SKETCH_ExtraPolyLine(" + P() + ",[(180,100) (220,100)],2,0x00FF00,2)",
        "SKETCH_ExtraText(" + P() + ",\"77\",{200,84,220,84},0x00FF00,13,0,0,0)",
        "SKETCH_ExtraText(" + P() + ",\"12.34m\",{188,100,220,100},0x00FF00,13,0,0,0)",
        "SKETCH_ExtraText(" + P() + ",\"50.00km/h\",{180,113,220,113},0x00FF00,13,0,0,0)",
    };
    EXPECT_EQ(drawn, expected);
}

TEST_F(COverlayExtraDrawTest, LanesOnlyWithTheMaskExactlyTen) {
    Buffer lanes(SketchlayApi::kExtraLanesSize, 0);
    lanes[1] = 1;
    lanes[6] = 2;  // two points of the first line
    const int16_t points[4] = {0, 0, 8191, 8191};
    std::memcpy(lanes.data() + 8, points, sizeof(points));
    // 11 contains every bit of 10, so an empty result here proves that the mask is compared as a
    // whole and not tested bit by bit.
    Settings("", 11);
    EXPECT_TRUE(Draw(3, lanes).empty());
    Settings("", 10);
    const std::vector<std::string> drawn = Draw(3, lanes);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], "SKETCH_ExtraPolyLine(" + P() + ",[(0,0) (640,480)],2,0xFF0000,2)");
}

TEST_F(COverlayExtraDrawTest, AGroupCountBeyondTheBufferDrawsOnlyWhatFits) {
    Settings("IVS_attribute95", 0);
    Buffer regions(SketchlayApi::kExtraRegionsSize, 0);
    // The count claims 200 groups, but they lie 1434 bytes apart from 168 on, so the eighth
    // already starts at 10206. The buffer's size has to end the walk. Trusting the count would
    // read far past its end.
    regions[1] = 200;
    for (int g = 0; 168 + 1434 * g < SketchlayApi::kExtraRegionsSize; ++g) {
        regions[168 + 1434 * g] = 1;
        Region(regions, 170 + 1434 * g, 1);
    }
    const std::vector<std::string> drawn = Draw(2, regions);
    EXPECT_EQ(drawn.size(), 8u);
    for (const std::string& line : drawn) {
        EXPECT_NE(line.find(",5,0x0000FF,2)"), std::string::npos) << line;
    }
}

}  // namespace
