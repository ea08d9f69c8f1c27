// Fuzz target: the device's replies to the media component's configuration and query calls, as each
// reads them: the people-flow search (statistics object, find token and count, its pages), the
// device's name and serial number for the reception folder, the face library's room, the privacy
// mask's real rectangle behind the grid overlay, the thermal camera's raw frame, the temperature at a
// clicked point, the device clock, the work-suit library's room, the sample library's room and its
// answer to an uploaded sample. The input is
//   byte 0    which reader (modulo their count),
//   the rest  the device's answers, split at lines "--", one to each request in turn (see
//             ScriptedDevice).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/CHumanFlowQueryServer.h"
#include "framework/tests/PageArgument.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "media/core/WinEventKey.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/CLocalServerCtrl.h"
#include "media/fuzz/ReplyFuzzHost.h"
#include "media/overlays/CGridShapeDisplay.h"
#include "media/overlays/CPictureFromNUC.h"
#include "media/ptz/CRandomPointTemper.h"
#include "media/ptz/CVideoWidgetConfig.h"
#include "media/ptz/CWorkSuitCompare.h"
#include "media/ptz/ClibrarySamplesMgr.h"

namespace {

using MediaFuzzing::kLogin;
using MediaFuzzing::kWindow;

// A folder the page may name, holding one small picture.
std::string MakePictureFolder(const std::string& base) {
    const std::string folder = base + "/pictures";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/worker.jpg", std::ios::binary) << std::string(3000, 'j');
    return folder;
}

class Readers {
  public:
    Readers()
        : pictures_(MakePictureFolder(host_.Folder())),
          pageFolders_(host_.Folder() + "/settings.json", {pictures_}) {
        host_.RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        host_.RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        host_.RegisterEmpty<Partsdeck::IEventConcurrencyMgrSet>();
        humanFlow_ = std::make_unique<Avcore::CHumanFlowQueryServer>(host_.Context());
        localServer_ = std::make_unique<Avcore::CLocalServerCtrl>(host_.Context());
        grid_ = std::make_unique<Avcore::CGridShapeDisplay>(host_.Context());
        temper_ = std::make_unique<Avcore::CRandomPointTemper>(host_.Context());
        clock_ = std::make_unique<Avcore::CVideoWidgetConfig>(host_.Context());
        workSuits_ = std::make_unique<Avcore::CWorkSuitCompare>(host_.Context());
        samples_ = std::make_unique<Avcore::ClibrarySamplesMgr>(host_.Context());
        host_.Loaded();
        nuc_ = std::make_unique<Avcore::CPictureFromNUC>(host_.Context(), kWindow, kLogin, 1);
        MediaFuzzing::Check(workSuits_->SetWorkSuitDBToken(3));
    }

    void Run(const uint8_t* data, size_t size) {
        host_.Device().Load(data + 1, size - 1);
        switch (data[0] % 10) {
            case 0:
                SearchPeopleFlow();
                break;
            case 1:
                localServer_->GetDeviceNameAndSerial();
                break;
            case 2: {
                int64_t freeCount = 0;
                int64_t freeSize = 0;
                localServer_->Receiver()->GetFaceGroupSpaceInfo(kLogin, freeCount, freeSize);
                break;
            }
            case 3:
                // A press on the grid overlay asks the mask's real size first, whatever it hits.
                grid_->OnLButtonDown(nullptr, 0);
                break;
            case 4: {
                int width = 0;
                int height = 0;
                nuc_->Fetch((host_.Folder() + "/nuc.bmp").c_str(), width, height);
                break;
            }
            case 5:
                ClickTemperature();
                break;
            case 6:
                clock_->SetSystemTime(2026, 12, 19, 12, 0, 0);
                break;
            case 7:
                CountWorkSuits();
                break;
            case 8:
                samples_->StatisticsSampleLibrarySpaceInfo("ExperienceRegistry", FoundationTesting::PageArgument<Foundation::FolderPath>(pictures_));
                samples_->StopAll();
                break;
            default:
                UploadSample();
                break;
        }
    }

  private:
    void SearchPeopleFlow() {
        const unsigned token = humanFlow_->StartTrafficDataQuery(kLogin, 1, "2026-12-01 00:00:00",
                                                                 "2026-12-02 00:00:00", 0, 1, 0);
        humanFlow_->GetTrafficDataTotalCount(token);
        humanFlow_->QueryTrafficData(token, 0, 20);
        humanFlow_->StopTrafficDataQuery(token);
    }

    void ClickTemperature() {
        temper_->EnableCheck(true);
        WinEventArgs event{};
        event.windowKey = Avcore::WinEventKeyOf(nullptr, kWindow);
        event.x = 320;
        event.y = 240;
        temper_->OnLButtonUp(&event, 0);
        temper_->EnableCheck(false);
    }

    // The count runs on the object's own worker: the input ends with that thread (the job is marked
    // done before its event, so the thread is joined as well).
    void CountWorkSuits() {
        if (!workSuits_->GetWorkSuitPicFileNum(FoundationTesting::PageArgument<Foundation::FolderPath>(pictures_))) {
            return;
        }
        while (workSuits_->JobRunning()) {
            std::this_thread::yield();
        }
        workSuits_->StopJob();
    }

    // The folder's one picture goes up on the object's own worker, which tells the page how it went:
    // the input ends with that event.
    void UploadSample() {
        const int before = host_.PageTexts();
        if (!samples_->UploadLibrarySamples("ExperienceRegistry", FoundationTesting::PageArgument<Foundation::FolderPath>(pictures_), 7,
                                            R"({"GroupID": "g1", "GroupName": "samples"})")) {
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (host_.PageTexts() == before && std::chrono::steady_clock::now() < end) {
            std::this_thread::yield();
        }
        samples_->StopAll();
    }

    MediaFuzzing::ReplyFuzzHost host_{"device-config-reply-fuzz"};
    std::string pictures_;
    FoundationTesting::ScopedPageFileFolders pageFolders_;
    std::unique_ptr<Avcore::CHumanFlowQueryServer> humanFlow_;
    std::unique_ptr<Avcore::CLocalServerCtrl> localServer_;
    std::unique_ptr<Avcore::CGridShapeDisplay> grid_;
    std::unique_ptr<Avcore::CRandomPointTemper> temper_;
    std::unique_ptr<Avcore::CVideoWidgetConfig> clock_;
    std::unique_ptr<Avcore::CWorkSuitCompare> workSuits_;
    std::unique_ptr<Avcore::ClibrarySamplesMgr> samples_;
    std::unique_ptr<Avcore::CPictureFromNUC> nuc_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return MediaFuzzing::FeedReaders<Readers>(data, size);
}
