/*
 * Joins two callback streams of one player: decoded frames replace a single stored frame, and
 * analysis blocks take that frame, ask the capture filter, scale the object's box and write the
 * picture. Start makes the folder and subscribes; Stop undoes the subscriptions and drops the
 * frame, and Finish reports the folder before it calls Stop. Stop also runs on a closed player, on
 * the host's exit signal and in the destructor. The stored frame and pictureFolder_ are shared
 * under frameMutex_, so a change to either needs that lock.
 */
#include "media/events/CTrackObjectsExtractorMgr.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "framework/CClosureTask.h"
#include "framework/ComponentHelpers.h"
#include "media/core/CxImage.h"
#include "media/core/utils/CStopwatch.h"
#include "media/players/PlayLibrary.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr const char* kFolderKey = "LiveSnapshot";
constexpr int kStatusFileEnd = 3;
constexpr int kStatusClosed = 4;
constexpr size_t kMaxNameLength = 99;

// The object's box of a kind-1 record: ID at byte 0, centre and half sizes from byte 6.
struct ObjectRecord {
    uint32_t id = 0;
    int16_t values[4] = {};  // centre x, centre y, half width, half height
};

bool ReadObjectRecord(const void* data, int length, ObjectRecord& record) {
    // 14 bytes are the 6 before the box plus four 16-bit values; bytes 4 and 5 are not read. The
    // fields are copied out with memcpy because the block need not be aligned for them.
    if (data == nullptr || length < 14) {
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    std::memcpy(&record.id, bytes, sizeof(record.id));
    std::memcpy(record.values, bytes + 6, sizeof(record.values));
    return true;
}

// The bytes of a planar YUV 4:2:0 picture: the luma plane and two chroma planes of half size,
// rounded up.
size_t I420Bytes(int width, int height) {
    // A picture of 5 by 3 takes 15 luma bytes and two chroma planes of 3 by 2, so 15 + 2 * 6 = 27.
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    return static_cast<size_t>(width) * static_cast<size_t>(height) + 2 * chroma;
}

bool SaveJpeg(const CxImage& image, const std::string& path) {
    return image.Save(path.c_str(), CXIMAGE_FORMAT_JPG);
}

}  // namespace

CTrackObjectsExtractorMgr::CTrackObjectsExtractorMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CTrackObjectsExtractorMgr;
    // The three handlers are bound once and kept as members, so that Stop can hand back the same
    // delegates that Start subscribed.
    analysisHandler_.bind(this, &C::OnAnalysisData);
    frameHandler_.bind(this, &C::OnDecodedFrame);
    statusHandler_.bind(this, &C::OnPlayerStatus);
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("commonComExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnCommonComExit));
}

CTrackObjectsExtractorMgr::~CTrackObjectsExtractorMgr() {
    bindings_.Release();
    Stop();
}

// The interfaces are looked up here and nowhere else. Until this signal has come, customer_ is
// empty, no storage path is found and Start returns false.
void CTrackObjectsExtractorMgr::OnImplComLoaded() {
    analysisPublisher_ = Foundation::QueryInterfaceSetOf<CIntelligentDrawInforPublisherMgr>(&context_, "");
    framePublisher_ = Foundation::QueryInterfaceSetOf<CVisibleDecodeDataPublisherMgr>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
}

void CTrackObjectsExtractorMgr::OnCommonComExit() {
    Stop();
}

bool CTrackObjectsExtractorMgr::Start(int node, unsigned int playerId, int port) {
    // A running capture is stopped, not finished: its folder is not reported. It is also gone if
    // one of the checks below then fails.
    if (capturing_) {
        Stop();
    }
    if (playerId == 0) {
        return false;
    }
    // A missing customer interface, an unset path function and a null or empty path all end the
    // same way: no capture starts.
    const char* base = customer_ && !customer_->GetStoragePath.empty() ? customer_->GetStoragePath(kFolderKey) : "";
    if (base == nullptr || *base == '\0') {
        return false;
    }
    // A folder per capture, named after the clock in 100 ns steps since 1582, as the device names them.
    const uint64_t stamp = (static_cast<uint64_t>(CStopwatch::NowMicroseconds()) + 12219292800000000ULL) * 10U;
    // A clock reading of 1000000 microseconds gives the name 122192928010000000. A signed 64-bit
    // number needs at most 20 characters and the closing null, so it fits.
    char name[32];
    std::snprintf(name, sizeof(name), "%" PRId64, static_cast<int64_t>(stamp));
    const std::string folder = std::string(base) + "/" + name;
    if (!MakeDirectoryPath(folder.c_str())) {
        return false;
    }
    // State changes once the folder exists, and the folder, node and player ID are in place before
    // the first Subscribe, since the handlers may be called from another thread as soon as they
    // are subscribed.
    capturing_ = true;
    folder_ = folder;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        pictureFolder_ = folder;
    }
    port_ = port;
    node_ = node;
    playerId_ = playerId;
    const int player = static_cast<int>(playerId);
    // An interface that was not found is skipped and Start still returns true.
    if (analysisPublisher_) {
        analysisPublisher_->Subscribe(player, analysisHandler_);
    }
    if (framePublisher_) {
        framePublisher_->Subscribe(player, frameHandler_);
    }
    if (players_ && !players_->ConnectPlayerStatus.empty()) {
        players_->ConnectPlayerStatus(player, statusHandler_);
    }
    return true;
}

// May be called at any time, also twice: with playerId_ at 0 there is nothing to unsubscribe and
// the rest only resets. folder_ is left as it is, so Folder() still names the last capture.
bool CTrackObjectsExtractorMgr::Stop() {
    const int player = static_cast<int>(playerId_);
    if (playerId_ != 0) {
        if (analysisPublisher_) {
            analysisPublisher_->Unsubscribe(player, analysisHandler_);
        }
        if (framePublisher_) {
            framePublisher_->Unsubscribe(player, frameHandler_);
        }
        if (players_ && !players_->DisconnectPlayerStatus.empty()) {
            players_->DisconnectPlayerStatus(player, statusHandler_);
        }
    }
    capturing_ = false;
    node_ = port_ = 0;
    playerId_ = 0;
    // Dropped after the unsubscribing, and needed so that the next capture cannot cut an object
    // out of a frame from the previous player.
    DropFrame();
    return true;
}

bool CTrackObjectsExtractorMgr::Finish() {
    if (!capturing_) {
        return false;
    }
    Json::Value params;
    // The key is sent exactly as spelled here, so changing it changes what the page receives.
    params["materialPah"] = folder_;
    // Page event "MisreportMaterialCaptured" {materialPah}: the false-alarm material is captured, in that folder.
    Foundation::FirePageEvent(&context_, "MisreportMaterialCaptured", params);
    Stop();
    return true;
}

bool CTrackObjectsExtractorMgr::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                               Partsdeck::IPlayerMgrSet::PlayingSubState) {
    // Another player's status, or one that comes when no player is set, is ignored but still
    // answered with true.
    if (playerId_ == 0 || static_cast<unsigned int>(playerId) != playerId_) {
        return true;
    }
    if (status == kStatusFileEnd) {
        // Finish disconnects the very status handler that is running now, so it is handed to the
        // host's task runner if there is one and run in place otherwise. The end of the file
        // reports the material; a closed player below just stops.
        auto task = [this] { Finish(); };
        if (!context_.RunAndReleaseTask.empty()) {
            context_.RunAndReleaseTask(Foundation::MakeClosureTask(task));
        } else {
            task();
        }
    } else if (status == kStatusClosed) {
        Stop();
    }
    return true;
}

// --- the stored frame ---

void CTrackObjectsExtractorMgr::DropFrame() {
    std::lock_guard<std::mutex> lock(frameMutex_);
    frame_.reset();
}

std::shared_ptr<const CTrackObjectsExtractorMgr::StoredFrame> CTrackObjectsExtractorMgr::LatestFrame(
    std::string& folder) {
    // The lock covers no more than the copy of a string and a pointer. The JPEG work happens after
    // it is released, so it does not hold up the frame handler.
    std::lock_guard<std::mutex> lock(frameMutex_);
    folder = pictureFolder_;
    return frame_;
}

void CTrackObjectsExtractorMgr::OnDecodedFrame(long, const ReelcastApi::DecodedFrame* decode,
                                               const ReelcastApi::FrameInfoEx* frame) {
    if (decode == nullptr || frame == nullptr) {
        // Without picture or frame facts the old frame is dropped too, so analysis blocks write
        // nothing until the next whole frame arrives.
        DropFrame();
        return;
    }
    // The copy is made aside and swapped in whole: a picture is never written from half a frame,
    // and one being written keeps its own copy alive.
    auto stored = std::make_shared<StoredFrame>();
    // Takes 16 bytes from year onwards as eight 16-bit values, so this relies on the time fields
    // lying next to each other in FrameInfoEx. PictureName and the copy back in OnAnalysisData
    // depend on the same order.
    std::memcpy(stored->frameTime, &frame->year, sizeof(stored->frameTime));
    stored->pictureWidth = decode->widths[0];
    stored->pictureHeight = decode->heights[0];
    // Without a display the two sizes stay 0; ScaleObjectBox then returns an empty box and no
    // picture is written.
    if (display_ && !display_->GetWindowDisplayRect.empty()) {
        const wpRect rect = display_->GetWindowDisplayRect(node_);
        stored->displayWidth = static_cast<int>(rect.right - rect.left);
        stored->displayHeight = static_cast<int>(rect.bottom - rect.top);
    }
    // The first pass sums the plane sizes so that the buffer is allocated once; the second copies
    // into it row by row.
    size_t total = 0;
    for (int plane = 0; plane < 3; ++plane) {
        if (decode->widths[plane] > 0 && decode->heights[plane] > 0) {
            total += static_cast<size_t>(decode->widths[plane]) * static_cast<size_t>(decode->heights[plane]);
        }
    }
    stored->planes.resize(total);
    char* out = stored->planes.data();
    for (int plane = 0; plane < 3; ++plane) {
        const uint8_t* row = decode->planes[plane];
        const int width = decode->widths[plane];
        for (int y = 0; row != nullptr && width > 0 && y < decode->heights[plane]; ++y) {
            // Copies the width but steps the source by the pitch, which drops the padding: with
            // width 1920 and pitch 2048, 128 bytes are skipped after each row. The planes end up
            // back to back, as the JPEG conversion is given them.
            std::memcpy(out, row, static_cast<size_t>(width));
            out += width;
            row += decode->pitches[plane];
        }
    }
    std::lock_guard<std::mutex> lock(frameMutex_);
    frame_ = std::move(stored);
}

// --- pictures ---

ObjectBox CTrackObjectsExtractorMgr::ScaleObjectBox(int16_t cx, int16_t cy, int16_t hw, int16_t hh, int pictureWidth,
                                                    int pictureHeight, int displayWidth, int displayHeight) {
    ObjectBox box;
    // Guards the divisions below; the empty box makes the caller skip the object.
    if (displayWidth == 0 || displayHeight == 0) {
        return box;
    }
    // For a 1920x1080 picture on a 960x540 display, centre (100, 50) and half sizes (20, 10)
    // become (200, 100) and (40, 20), so the box is left 160, top 80, width 80, height 40. Halves
    // are cut to whole pixels before they are doubled: a half width of 1 scaled from 704 to 352
    // becomes 0, and so does the width.
    const auto scaleX = [&](int v) { return static_cast<int16_t>(v * pictureWidth / displayWidth); };
    const auto scaleY = [&](int v) { return static_cast<int16_t>(v * pictureHeight / displayHeight); };
    const int16_t x = scaleX(cx);
    const int16_t y = scaleY(cy);
    const int16_t halfWidth = scaleX(hw);
    const int16_t halfHeight = scaleY(hh);
    box.left = x - halfWidth;
    box.top = y - halfHeight;
    box.width = 2 * halfWidth;
    box.height = 2 * halfHeight;
    return box;
}

std::string CTrackObjectsExtractorMgr::PictureName(const int16_t frameTime[8], uint32_t objectId) {
    char name[160];
    // frameTime[2] is left out of the name. The same object in the same frame time gives the same
    // name, so its later picture goes to the same path.
    std::snprintf(name, sizeof(name), "%d%02d%02d_%02d%02d%02d_%d_%d", frameTime[0], frameTime[1], frameTime[3],
                  frameTime[4], frameTime[5], frameTime[6], frameTime[7], static_cast<int>(objectId));
    std::string text(name);
    // Cut before the extension is added, so a shortened name still ends in ".jpg".
    if (text.size() > kMaxNameLength) {
        text.resize(kMaxNameLength);
    }
    return text + ".jpg";
}

void CTrackObjectsExtractorMgr::OnAnalysisData(int kind, void* data, int length) {
    // No filter means no captures at all; the filter decides which objects are due.
    if (captureFilter_.empty()) {
        return;
    }
    std::string folder;
    const std::shared_ptr<const StoredFrame> frame = LatestFrame(folder);
    ReelcastApi::FrameInfoEx info{};
    info.size = sizeof(info);
    if (frame) {
        std::memcpy(&info.year, frame->frameTime, sizeof(frame->frameTime));
    }
    // The filter is called first, so it sees blocks of other kinds and blocks that come before any
    // frame, then with zero times in info. Its yes counts only for a kind-1 block with a frame at
    // hand.
    if (!captureFilter_(kind, data, length, &info) || !frame || kind != 1) {
        return;
    }
    ObjectRecord record;
    if (frame->pictureWidth == 0 || !ReadObjectRecord(data, length, record)) {
        return;
    }
    const ObjectBox box = ScaleObjectBox(record.values[0], record.values[1], record.values[2], record.values[3],
                                         frame->pictureWidth, frame->pictureHeight, frame->displayWidth,
                                         frame->displayHeight);
    if (box.width == 0 || box.height == 0) {
        return;
    }
    WritePicture(*frame, folder, record.id, box);
}

void CTrackObjectsExtractorMgr::WritePicture(const StoredFrame& frame, const std::string& folder, uint32_t objectId,
                                             const ObjectBox& box) {
    if (frame.planes.size() < I420Bytes(frame.pictureWidth, frame.pictureHeight)) {
        return;  // planes that do not make a whole picture of its size are not read as one
    }
    const std::string path = folder + "/" + PictureName(frame.frameTime, objectId);
    // The whole frame goes to the object's own path first, and the crop below is read from that
    // file and saved over it. A result of 0 means that there is no file to crop.
    if (Reel::ConvertToJpegFile(&context_, frame.planes.data(), frame.pictureWidth, frame.pictureHeight,
                                ReelcastApi::kPictureI420, 100, path.c_str()) == 0) {
        return;  // skipped; the capture goes on
    }
    CxImage image;
    if (!image.Load(path.c_str(), CXIMAGE_FORMAT_UNKNOWN) ||
        !image.Crop(box.left, box.top, box.left + box.width, box.top + box.height)) {
        return;  // the whole frame stays
    }
    SaveJpeg(image, path);
}

}  // namespace Avcore
