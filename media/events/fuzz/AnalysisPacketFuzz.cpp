// Fuzz target: the analysis packets the play library hands to a player's consumers inside stream
// frames, as each consumer reads them: the analysis overlay (rule texts, tracks, alarms, JSON
// overlays), the elevator door line, the text overlay, the motion grid and the track capture. The
// input is
//   byte 0        the packet's type,
//   bytes 1..4    its second length (B, little-endian int32), which may say more than the packet holds
//                 (-1 with no bytes after the header: no packet at all),
//   bytes 5..13   the geometry of the decoded frame the track capture keeps (width, height and pitch
//                 of its three planes, a byte each),
//   the rest      the packet, in a buffer of exactly its length (A).
// No consumer may read past the packet, nor the capture past the frame it copied.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ModuleManager.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IIVSFrameAnalyCtrlSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/events/CElevatorAccessControl.h"
#include "media/events/CIVSFrameAnalysis.h"
#include "media/events/CIntelligentDrawInforPublisherMgr.h"
#include "media/events/CTrackObjectsExtractorMgr.h"
#include "media/overlays/CMultiSuperGridSel.h"
#include "media/overlays/COSDPlus.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "media/players/PlayLibrary.h"
#include "platform/RunFolder.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

namespace {

constexpr int kNode = 3;
constexpr int kPlayer = 7;
constexpr size_t kHeaderBytes = 14;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// The player manager, display and facts the consumers ask: one player on a real play port, a
// 640 x 480 window, every rule enabled, and a capture folder.
struct Facts {
    int port = 0;
    std::string folder;
    int GetPlayPort(int player) { return player == kPlayer ? port : -1; }
    int GetPlayChannel(int) { return 1; }
    int GetActivePlayer(int node) { return node == kNode ? kPlayer : 0; }
    wpRect Root() { return wpRect{0, 0, 640, 480}; }
    wpRect Rect(int) { return Root(); }
    bool RuleEnabled(int) { return true; }
    const char* Product() { return "Other"; }
    const char* StoragePath(const char*) { return folder.c_str(); }
};

class Host {
  public:
    Host() : registries_(Foundation::CPageCallDispatcher::TextSink(this, &Host::OnPageText)) {
        modules_.SetHostFolder(PP_FUZZ_HOST_DIR);
        registries_.FillContext(context_, &modules_);
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        signals_.RegisterIn(registries_.Signals());
        Check(Avcore::Reel::GetFreePort(&context_, &facts_.port) == 1);
        facts_.folder = platform::RunFolder::OfTheProcess("analysis-packet-fuzz").string();
        RegisterSets();
        ivs_ = std::make_unique<Avcore::CIVSFrameAnalysis>(kNode, nullptr, kPlayer, &context_);
        door_ = std::make_unique<Avcore::CElevatorAccessControl>(&context_);
        osd_ = std::make_unique<Avcore::COSDPlus>(&context_, kNode);
        grid_ = std::make_unique<Avcore::CMultiSuperGridSel>(&context_, kNode, kPlayer);
        capture_ = std::make_unique<Avcore::CTrackObjectsExtractorMgr>(&context_);
        capture_->SetCaptureFilter(Avcore::CTrackObjectsExtractorMgr::CaptureFilter(this, &Host::Capture));
        signals_.implComLoaded.Emit();
        Check(ivs_->SetDrawEnable(true));
        // The producers ask for their publishers first: a consumer subscribes only to a player's
        // publisher that was asked for.
        frames_->GetPublisher(kPlayer, &framePublisher_);
        analysis_->GetPublisher(kPlayer, &analysisPublisher_);
        Check(capture_->Start(kNode, kPlayer, facts_.port));
        Check(analysis_->HasSubscribers(kPlayer) && frames_->HasSubscribers(kPlayer));
    }

    void Feed(const uint8_t* data, size_t size) {
        const long type = data[0];
        int32_t lengthB = 0;
        std::memcpy(&lengthB, data + 1, 4);
        FeedFrame(data + 5);
        const size_t length = size - kHeaderBytes;
        // Exactly the packet's bytes, so that a read past them is seen.
        auto packet = std::make_unique<char[]>(length);
        std::memcpy(packet.get(), data + kHeaderBytes, length);
        // No packet at all only when it has no bytes and its second length is -1.
        char* buffer = length == 0 && lengthB == -1 ? nullptr : packet.get();
        const long a = static_cast<long>(length);
        Avcore::StreamTextRecord record{};
        ivs_->OnAnalysisData(kPlayer, buffer, type, a, lengthB, nullptr);
        ivs_->OnOverlayDraw(kNode, facts_.port, nullptr);
        door_->OnAnalysisData(kPlayer, buffer, type, a, lengthB, nullptr);
        door_->OnOverlayDraw(kNode, facts_.port, nullptr);
        osd_->OnAnalysisData(kPlayer, buffer, type, a, lengthB, &record);
        grid_->OnAnalysisData(kPlayer, buffer, type, a, lengthB, nullptr);
        analysisPublisher_(static_cast<int>(type), buffer, static_cast<int>(length));
    }

  private:
    // A decoded frame of that geometry, each plane exactly pitch x height bytes.
    void FeedFrame(const uint8_t* geometry) {
        ReelcastApi::DecodedFrame decode{};
        decode.size = sizeof(decode);
        decode.frameType = 3;
        std::vector<std::vector<uint8_t>> planes(3);
        for (int plane = 0; plane < 3; ++plane) {
            decode.widths[plane] = geometry[plane * 3];
            decode.heights[plane] = geometry[plane * 3 + 1];
            decode.pitches[plane] = std::max<int>(geometry[plane * 3 + 2], decode.widths[plane]);
            planes[plane].assign(static_cast<size_t>(decode.pitches[plane]) * decode.heights[plane], 0x80);
            decode.planes[plane] = planes[plane].empty() ? nullptr : planes[plane].data();
        }
        ReelcastApi::FrameInfoEx info{};
        info.size = sizeof(info);
        info.year = 2026;
        info.month = 12;
        info.day = 19;
        framePublisher_(facts_.port, &decode, &info);
    }

    void RegisterSets() {
        auto players = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries_);
        players->GetPlayPort.bind(&facts_, &Facts::GetPlayPort);
        players->GetPlayChannel.bind(&facts_, &Facts::GetPlayChannel);
        players->GetActivePlayer.bind(&facts_, &Facts::GetActivePlayer);
        auto display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries_);
        display->GetRootRect.bind(&facts_, &Facts::Root);
        display->GetWindowDisplayRect.bind(&facts_, &Facts::Rect);
        display->GetWindowClientRect.bind(&facts_, &Facts::Rect);
        auto customer = HostTesting::RegisterEmptySet<Partsdeck::ICustomerInfoSet>(registries_);
        customer->GetProductType.bind(&facts_, &Facts::Product);
        customer->GetStoragePath.bind(&facts_, &Facts::StoragePath);
        auto analysis = HostTesting::RegisterEmptySet<Partsdeck::IIVSFrameAnalyCtrlSet>(registries_);
        analysis->IsRuleEnabled.bind(&facts_, &Facts::RuleEnabled);
        analysis_ = Share<Avcore::CIntelligentDrawInforPublisherMgr>();
        frames_ = Share<Avcore::CVisibleDecodeDataPublisherMgr>();
    }

    template <class Manager>
    Foundation::CSharedPtr<Manager> Share() {
        Foundation::CSharedPtr<Manager> manager(new Manager(&context_));
        Foundation::Any holder(manager);
        registries_.Interfaces().RegisterInterface("", Foundation::TypeNameKey<Manager>(), &holder);
        return manager;
    }

    bool Capture(int, const void*, int, const ReelcastApi::FrameInfoEx*) { return true; }
    void OnPageText(const char*) {}

    ModuleManager modules_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CHostSignals signals_;
    Facts facts_;
    Foundation::CSharedPtr<Avcore::CIntelligentDrawInforPublisherMgr> analysis_;
    Foundation::CSharedPtr<Avcore::CVisibleDecodeDataPublisherMgr> frames_;
    Avcore::CIntelligentDrawInforPublisherMgr::Publisher analysisPublisher_;
    Avcore::CVisibleDecodeDataPublisherMgr::Publisher framePublisher_;
    std::unique_ptr<Avcore::CIVSFrameAnalysis> ivs_;
    std::unique_ptr<Avcore::CElevatorAccessControl> door_;
    std::unique_ptr<Avcore::COSDPlus> osd_;
    std::unique_ptr<Avcore::CMultiSuperGridSel> grid_;
    std::unique_ptr<Avcore::CTrackObjectsExtractorMgr> capture_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes) {
        return 0;
    }
    // One host for the whole run: the play library and drawer stand-ins keep their ports.
    static Host* host = new Host;
    host->Feed(data, size);
    return 0;
}
